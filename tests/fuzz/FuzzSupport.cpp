// Shared support of the fuzz targets.
#include "tests/fuzz/FuzzSupport.h"

#include "archive/TevFile.h"
#include "core/memory/MemoryMgr.h"
#include "platform/TestHooks.h"
#include "platform/Win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Compares two 0-terminated TevChar strings up to and including their terminators: the loop stops
// at the first difference or at the 0 of p1, and the last test then tells them apart, so "ab"
// against "abc" stops with 0 against 'c' and gives false.
bool sameValue(const TevChar* p1, const TevChar* p2) {
    while (*p1 != 0 && *p1 == *p2) {
        ++p1;
        ++p2;
    }
    return *p1 == *p2;
}

std::string s_sScratch;  // the process's scratch folder
std::string s_sWork;     // s_sScratch/work: emptied for every input
std::string s_sDeepest;  // s_sWork/w1/w2

// Reports that the program raises on purpose for damaged data: the archive header's character
// size check. Answered Continue. Any other report reached from an input is a broken invariant:
// a finding.
const char* const s_apszExpectedReports[] = {
    "Expression:\n   nCharSize == sizeof(TevChar) * 8\n",
};

// Installed as the platform's message box hook by FuzzInit; a null text or caption is read as
// empty, and FuzzFail never returns, so no answer follows the loop.
int answerReport(const char* pszText, const char* pszCaption, UINT) {
    const char* pszSafeText = pszText ? pszText : "";
    for (const char* pszExpected : s_apszExpectedReports) {
        if (strstr(pszSafeText, pszExpected)) {
            return IDCONTINUE;
        }
    }
    FuzzFail("unexpected report %s:\n%s", pszCaption ? pszCaption : "", pszSafeText);
}

// Declared ahead because removeTree and emptyFolder call each other to walk a folder tree.
void removeTree(const std::string& sPath);

// Returns the entry names without "." and ".."; a folder that cannot be opened gives an empty
// list, so checkOnly then passes and emptyFolder removes nothing.
std::vector<std::string> folderEntries(const std::string& sPath) {
    std::vector<std::string> aNames;
    if (DIR* pDir = opendir(sPath.c_str())) {
        while (dirent* pEntry = readdir(pDir)) {
            if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
                aNames.push_back(pEntry->d_name);
            }
        }
        closedir(pDir);
    }
    return aNames;
}

// Ends the run when the folder holds an entry other than those named.
void checkOnly(const std::string& sPath, const char* const* apszAllowed) {
    for (const std::string& sName : folderEntries(sPath)) {
        bool bAllowed = false;
        // Walks the null-terminated list until it ends or the name matches one entry exactly.
        for (const char* const* ppsz = apszAllowed; *ppsz && !bAllowed; ++ppsz) {
            bAllowed = sName == *ppsz;
        }
        if (!bAllowed) {
            FuzzFail("'%s' was written into '%s'", sName.c_str(), sPath.c_str());
        }
    }
}

// Removes whatever a folder holds except the entry named pszKeep (null keeps nothing).
void emptyFolder(const std::string& sPath, const char* pszKeep) {
    for (const std::string& sName : folderEntries(sPath)) {
        // Only an exact match to pszKeep is spared; a null pszKeep spares nothing.
        if (!(pszKeep && sName == pszKeep)) {
            removeTree(sPath + "/" + sName);
        }
    }
}

void removeTree(const std::string& sPath) {
    struct stat info;
    // lstat rather than stat, so a symbolic link is unlinked itself and never followed into what
    // it points at; a path that no longer exists is left quietly.
    if (lstat(sPath.c_str(), &info) != 0) {
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        // The folder is emptied first because rmdir removes only an empty folder.
        emptyFolder(sPath, nullptr);
        rmdir(sPath.c_str());
    } else {
        unlink(sPath.c_str());
    }
}

void makeFolder(const std::string& sPath) {
    // mkdir also fails when the folder already exists, which is why FuzzFreshWorkDir removes the
    // work area before making it again.
    if (mkdir(sPath.c_str(), 0700) != 0) {
        FuzzFail("cannot create the folder '%s'", sPath.c_str());
    }
}

void onExit() {
    // Run at process exit through atexit; s_sScratch is empty if FuzzInit never got past mkdtemp's
    // failure, and then nothing is removed.
    CMemoryMgr::Shutdown();
    if (!s_sScratch.empty()) {
        removeTree(s_sScratch);
    }
}

}  // namespace

void FuzzFail(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    fputs("FUZZ FINDING: ", stderr);
    vfprintf(stderr, pszFormat, args);
    fputs("\n", stderr);
    va_end(args);
    abort();
}

void FuzzInit() {
    // Later calls return at once, so the hook, the memory manager and the scratch folder are set
    // up only once.
    static bool s_bStarted = false;
    if (s_bStarted) {
        return;
    }
    s_bStarted = true;
    g_PlatformHooks.pfnMessageBox = &answerReport;
    CMemoryMgr::Init();
    // Every input writes files: a folder in memory (/dev/shm) keeps that cheap.
    const char* pszTmp = getenv("TMPDIR");
    struct stat info;
    const bool bShm = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) &&
                      access("/dev/shm", W_OK) == 0;
    // TMPDIR wins when set and not empty; otherwise /dev/shm when it is a writable folder, else
    // /tmp, with the six X's that mkdtemp replaces.
    std::string sTemplate = std::string(pszTmp && *pszTmp ? pszTmp : bShm ? "/dev/shm" : "/tmp") +
                            "/tevfuzz.XXXXXX";
    // mkdtemp rewrites the template in place, so it needs a writable copy with its own terminator.
    std::vector<char> aName(sTemplate.begin(), sTemplate.end());
    aName.push_back('\0');
    if (!mkdtemp(aName.data())) {
        FuzzFail("cannot create a scratch folder from '%s'", sTemplate.c_str());
    }
    s_sScratch = aName.data();
    s_sWork = s_sScratch + "/work";
    s_sDeepest = s_sWork + "/w1/w2";
    atexit(&onExit);
}

const std::string& FuzzFreshWorkDir() {
    struct stat info;
    // When w1/w2 is missing (the first call, or a run removed part of the tree) the whole area is
    // rebuilt; otherwise each level is emptied but keeps the next, so the folders are not made
    // again for each input.
    if (stat(s_sDeepest.c_str(), &info) != 0) {
        removeTree(s_sWork);
        makeFolder(s_sWork);
        makeFolder(s_sWork + "/w1");
        makeFolder(s_sDeepest);
        return s_sDeepest;
    }
    emptyFolder(s_sWork, "w1");
    emptyFolder(s_sWork + "/w1", "w2");
    emptyFolder(s_sDeepest, nullptr);
    return s_sDeepest;
}

void FuzzCheckWorkArea(const char* const* apszAllowed) {
    const char* const apszFirst[] = {"w1", nullptr};
    const char* const apszSecond[] = {"w2", nullptr};
    // Each level is checked, so a name from data that climbs one or two folders up is caught in w1
    // or work.
    checkOnly(s_sWork, apszFirst);
    checkOnly(s_sWork + "/w1", apszSecond);
    checkOnly(s_sDeepest, apszAllowed);
}

void FuzzWriteFile(const std::string& sPath, const uint8_t* pData, size_t nSize) {
    FILE* pFile = fopen(sPath.c_str(), "wb");
    // With nSize 0 no write is tried and the file is left empty.
    if (!pFile || (nSize > 0 && fwrite(pData, 1, nSize, pFile) != nSize) || fclose(pFile) != 0) {
        FuzzFail("cannot write '%s'", sPath.c_str());
    }
}

std::string FuzzReadFile(const std::string& sPath) {
    std::string sContent;
    FILE* pFile = fopen(sPath.c_str(), "rb");
    if (!pFile) {
        FuzzFail("cannot read '%s'", sPath.c_str());
    }
    char aBuffer[4096];
    size_t nRead = 0;
    // Reads in blocks of 4096 bytes until fread gives nothing more; the content may hold 0 bytes,
    // as std::string keeps them.
    while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0) {
        sContent.append(aBuffer, nRead);
    }
    fclose(pFile);
    return sContent;
}

void FuzzCheckSameArchive(const TevFile& written, const TevFile& loaded) {
    // The table counts are compared first, so getTable(i) on loaded stays within its tables.
    if (written.getTableCount() != loaded.getTableCount()) {
        FuzzFail("%d tables written, %d loaded", written.getTableCount(),
                 loaded.getTableCount());
    }
    for (int i = 0; i < written.getTableCount(); ++i) {
        const char* pszName = written.getTable(i)->_szName;
        // Compared within TEV_TABLE_NAME_SIZE characters, so a name that fills its field without a
        // 0 is not read past.
        if (strncmp(pszName, loaded.getTable(i)->_szName, TEV_TABLE_NAME_SIZE) != 0) {
            FuzzFail("table %d written as '%.8s', loaded as '%.8s'", i, pszName,
                     loaded.getTable(i)->_szName);
        }
        const CKeyArray* pWrittenKeys = written.getKeys(i);
        const CKeyArray* pLoadedKeys = loaded.getKeys(i);
        // Equal key counts let the loop below index loaded's keys with the same k.
        if (pWrittenKeys->_nCount != pLoadedKeys->_nCount) {
            FuzzFail("table '%.8s': %u keys written, %u loaded", pszName, pWrittenKeys->_nCount,
                     pLoadedKeys->_nCount);
        }
        if (written.getData(i)->_nCount != loaded.getData(i)->_nCount) {
            FuzzFail("table '%.8s': %u characters written, %u loaded", pszName,
                     written.getData(i)->_nCount, loaded.getData(i)->_nCount);
        }
        // Keys are compared by position, so the same keys in another order are a finding too.
        for (UInt32 k = 0; k < pWrittenKeys->_nCount; ++k) {
            const KeyEntry& writtenKey = pWrittenKeys->_pKeys[k];
            const KeyEntry& loadedKey = pLoadedKeys->_pKeys[k];
            if (writtenKey._nHash != loadedKey._nHash) {
                FuzzFail("table '%.8s' key %u: 0x%08X written, 0x%08X loaded", pszName, k,
                         writtenKey._nHash, loadedKey._nHash);
            }
            if (!sameValue(writtenKey._pValue, loadedKey._pValue)) {
                FuzzFail("table '%.8s' key 0x%08X: the value changed", pszName,
                         writtenKey._nHash);
            }
        }
    }
}
