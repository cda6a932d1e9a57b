// tevtool: compiles a source file or a folder of sources into a .tev archive, or decompiles an
// archive into sources. main owns start-up, the option scan, the three modes and the exit.
#include "app/ExtraOptions.h"
#include "app/RunFiles.h"
#include "app/TableList.h"
#include "app/WarningCount.h"
#include "core/SourceEncoding.h"
#include "archive/ArchiveCompare.h"
#include "archive/TevFile.h"
#include "archive/Version.h"
#include "names/KeyDatabase.h"
#include "archive/MissionNames.h"
#include "core/AsciiText.h"
#include "core/FileAccess.h"
#include "core/FolderListing.h"
#include "core/Log.h"
#include "core/memory/MemoryMgr.h"
#include "core/ProblemLines.h"
#include "core/Report.h"
#include "platform/Interrupt.h"
#include "platform/Win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int PATH_SIZE = 260;  // every path buffer: 259 characters and a NUL
const int NAME_SIZE = 256;  // the decompilation's output name

const char* const s_apszUsage[] = {
    "Usage:\n",
    " - single file mode:\n",
    "   > tevtool AMERICAN.TXT\n",
    "   produces american.tev in program working folder.\n",
    " - multifile mode:\n",
    "   > tevtool AMERICAN/\n",
    "   produces american.tev in program working folder.\n",
    " - decompilation:\n",
    "   > tevtool --decompile AMERICAN.TEV\n",
    "   produces american/*.txt files in program working folder.\n",
    " - additional stuff:\n",
    "   --keys KEYLIST.TXT\n",
    "     file with key list\n",
    "   --writekeys KEYLIST.TXT\n",
    "     write parsed key list to file\n",
    "   --out AMERICAN.TEV\n",
    "     force target TEV file name\n",
    "   --tabl\n",
    "     force writing TABL section (for single table TEVs)\n",
};

// Exit status: 0 the job was done, 1 an input could not be read or an output not written.
const int EXIT_JOB_DONE = 0;
const int EXIT_JOB_FAILED = 1;

// Lines gather in the stream's buffer and go out in large writes, line by line on a
// terminal; under a debugger each line goes out at once, beside the debugger's copy on
// standard error. Report boxes, the exit and the Cancel path flush what is gathered.
void writeConsole(const char* pszText) {
    fwrite(pszText, 1, strlen(pszText), stdout);
    if (IsDebuggerPresent()) {
        fflush(stdout);
    }
}

void printUsage() {
    for (const char* pszLine : s_apszUsage) {
        ConsolePrint("%s", pszLine);
    }
    printExtraUsage();
}

void onExit() {
    CMemoryMgr::Shutdown();
    CLog::CloseAll();
}

// Copies pszSource into a buffer of nSize bytes; a text that does not fit is refused with an
// error print naming it, and the buffer is left as it was.
bool copyPath(char* pszTarget, int nSize, const char* pszSource) {
    const size_t nLength = strlen(pszSource);
    if (nLength >= static_cast<size_t>(nSize)) {
        ConsoleLog.PrintError("Path '%s' is too long (at most %d characters)!\n", pszSource,
                              nSize - 1);
        return false;
    }
    memcpy(pszTarget, pszSource, nLength + 1);
    return true;
}

// Formats a path into a buffer of PATH_SIZE bytes; a path that does not fit is refused.
bool composePath(char* pszTarget, const char* pszFormat, ...) TEV_PRINTF_FORMAT(2, 3);
bool composePath(char* pszTarget, const char* pszFormat, ...) {
    char szComposed[2 * PATH_SIZE + 16];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szComposed, sizeof(szComposed), pszFormat, args);
    va_end(args);
    return copyPath(pszTarget, PATH_SIZE, szComposed);
}

bool isMissing(UInt32 nError) {
    return nError == ERROR_FILE_NOT_FOUND || nError == ERROR_PATH_NOT_FOUND;
}

// Looks at an input list before it is read: 0 when it can be opened (its size in *pnBytes),
// the open's error code otherwise. A list that exists but cannot be opened, or whose size
// cannot be read, is printed as a failed read with its reason.
UInt32 probeInput(const char* pszName, UInt32* pnBytes) {
    *pnBytes = 0;
    HANDLE hFile = _INVALID_HANDLE;
    UInt32 nError = openFileHandle(&hFile, pszName, FILE_MODE_READ);
    if (nError == 0 && hFile != _INVALID_HANDLE) {
        DWORD nSizeHigh = 0;
        *pnBytes = GetFileSize(hFile, &nSizeHigh);
        if ((*pnBytes == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || nSizeHigh != 0) {
            nError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
        }
        CloseHandle(hFile);
    } else if (nError == 0) {
        nError = ERROR_GEN_FAILURE;
    }
    if (nError != 0 && !isMissing(nError)) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszName);
        PrintReason(nError);
    }
    return nError;
}

// Takes the input path; one trailing separator names the folder itself.
bool takeInputPath(char* szFile, const char* pszArg) {
    if (!copyPath(szFile, PATH_SIZE, pszArg)) {
        return false;
    }
    const size_t nLength = strlen(szFile);
    if (nLength > 0 && (szFile[nLength - 1] == '\\' || szFile[nLength - 1] == '/')) {
        szFile[nLength - 1] = '\0';
    }
    return true;
}

bool hasTevExtension(const char* pszFile) {
    const char* pszDot = strrchr(pszFile, '.');
    return pszDot && EqualsNoCase(pszDot, ".tev");
}

// The decompilation's output name: the archive's name without its extension. A dot that
// starts the name or follows another dot (".\AMERICAN", "..\AMERICAN") is no extension.
void cutExtension(char* pszName) {
    char* pszDot = strrchr(pszName, '.');
    if (pszDot && pszDot != pszName && pszDot[-1] != '.') {
        *pszDot = '\0';
    }
}

// The archive name made from the input: its extension replaced by ".tev". Only a dot inside
// the last path element, not at its start, begins an extension, so "..\mods\AMERICAN" gives
// "..\mods\AMERICAN.tev" rather than a name made of dots.
bool makeArchiveName(char* pszOut, const char* pszFile) {
    char szBase[PATH_SIZE];
    memcpy(szBase, pszFile, strlen(pszFile) + 1);
    char* pszElement = szBase;
    for (char* p = szBase; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            pszElement = p + 1;
        }
    }
    char* pszDot = strrchr(pszElement, '.');
    if (pszDot && pszDot != pszElement) {
        *pszDot = '\0';
    }
    return composePath(pszOut, "%s%s", szBase, ".tev");
}

// Opens one source file and compiles it as a table; a file that cannot be opened is an error
// print with its reason, and no table is made of it. pszLocation names the file in warnings.
// False when the file was not read whole.
bool compileFile(TevFile* pFile, const char* pszPath, const char* pszTable,
                 const char* pszLocation) {
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nError = openFileHandle(&hFile, pszPath, FILE_MODE_READ);
    if (nError != 0 || hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszLocation);
        PrintReason(nError);
        return false;
    }
    pFile->setSourcePath(pszLocation);
    const bool bRead = pFile->readTableSource(hFile, pszTable);
    CloseHandle(hFile);
    return bRead;
}

// Multifile mode, after the main table: every other text file of the folder is a table named
// after the file, in the order of the folder listing, which is the same on every system.
// False when the folder could not be listed, a file is an output of the run, or a file was
// not read whole: the run is then incomplete and writes nothing.
bool compileFolderTables(TevFile* pFile, const char* pszFolder, CRunFiles* pFiles) {
    char szPattern[PATH_SIZE];
    if (!composePath(szPattern, "%s\\%s", pszFolder, "*.txt")) {
        return false;
    }
    if (!setCurrentDir(pszFolder)) {
        ConsoleLog.PrintError("Folder name '%s' is too long!\n", pszFolder);
        setCurrentDir("");
        return false;
    }
    CFolderListing listing;
    const UInt32 nListError = listing.List(szPattern, ".txt");
    bool bAllRead = nListError == 0;
    if (!bAllRead) {
        ConsoleLog.PrintError("Failed to list the folder '%s'!\n", pszFolder);
        PrintReason(nListError);
    }
    for (UInt32 i = 0; i < listing.GetCount() && bAllRead; ++i) {
        const char* pszName = listing.GetName(i);
        char szTable[PATH_SIZE];
        memcpy(szTable, pszName, strlen(pszName) + 1);
        char* pszDot = strrchr(szTable, '.');
        if (pszDot) {
            *pszDot = '\0';
        }
        if (EqualsNoCase(szTable, "MAIN")) {
            continue;
        }
        char szLocation[2 * PATH_SIZE];
        snprintf(szLocation, sizeof(szLocation), "%s/%s", pszFolder, pszName);
        bAllRead = pFiles->AddInput(szLocation, false) &&
                   compileFile(pFile, pszName, szTable, szLocation);
    }
    setCurrentDir("");
    return bAllRead;
}

// The sources that a decompilation into szName writes, entered as outputs of the run.
bool addSourceOutputs(TevFile* pFile, const char* szName, CRunFiles* pFiles) {
    pFile->planSourceFiles(szName);
    const bool bFolder = pFile->getTableCount() > 1;
    for (int i = 0; i < pFile->getTableCount(); ++i) {
        const char* pszFile = pFile->getSourceFile(i);
        char szPath[PATH_SIZE];
        if (pszFile[0] == '\0') {
            continue;
        }
        const bool bComposed = bFolder ? composePath(szPath, "%s\\%s", szName, pszFile)
                                       : composePath(szPath, "%s", pszFile);
        if (!bComposed || !pFiles->AddOutput(szPath, false, nullptr)) {
            return false;
        }
    }
    return true;
}

// Whether pszPath names a folder (as the folder listing sees it).
bool isFolder(const char* pszPath) {
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszPath, &entry);
    if (hFind == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(hFind);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The reason line for an input that is neither a readable file nor a folder with MAIN.txt.
void printInputReason(const char* pszFile, UInt32 nError) {
    if (isFolder(pszFile)) {
        PrintReasonText("the folder holds no MAIN.txt");
    } else {
        PrintReason(nError);
    }
}

// The folder's main source as warnings name it: the folder, a slash, and the file's name as
// the folder holds it (main.txt, say, where MAIN.txt was asked for).
void setMainSourcePath(TevFile* pFile, const char* pszFolder, const char* pszMain) {
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszMain, &entry);
    const bool bFound = hFind != INVALID_HANDLE_VALUE;
    if (bFound) {
        FindClose(hFind);
    }
    char szLocation[2 * PATH_SIZE];
    snprintf(szLocation, sizeof(szLocation), "%s/%s", pszFolder,
             bFound ? entry.cFileName : "MAIN.txt");
    pFile->setSourcePath(szLocation);
}

// The archive name of a compilation: --out, or the input's name with ".tev".
bool takeArchiveName(char* szOut, const char* szFile) {
    return szOut[0] != '\0' || makeArchiveName(szOut, szFile);
}

}  // namespace

// The check sites stand here, in main, so that each report names its expression as written.
int main(int iArgC, char** ppszArgV) {
    CMemoryMgr::Init();
    CLog::OpenLogFile();
    ConsoleLog.SetEcho(&writeConsole);
    atexit(&onExit);
    InstallInterruptHandler();
    ConsolePrint("%s (%s %s)\n\n", TEV_VERSION_TEXT, __DATE__, __TIME__);

    if (iArgC < 2 || EqualsNoCase(ppszArgV[1], "-h") || EqualsNoCase(ppszArgV[1], "--help")) {
        printUsage();
        return EXIT_JOB_DONE;
    }

    char szFile[PATH_SIZE] = "";
    char szKeys[PATH_SIZE] = "keys.txt";
    char szMissions[PATH_SIZE] = "missions.txt";
    char szOut[PATH_SIZE] = "";
    char szWriteKeys[PATH_SIZE] = "";
    char szReference[PATH_SIZE] = "";
    bool bDecompile = false;
    bool bCompare = false;  // --compare REF TRANS: the translation is the input
    bool bUpdate = false;   // --update REF TRANS: the same, decompiled with the new texts
    bool bTabl = false;
    bool bArgumentsFit = true;
    ExtraOptions extra = {};
    for (int i = 1; i < iArgC; ++i) {
        const char* pszArg = ppszArgV[i];
        if (EqualsNoCase(pszArg, "--decompile")) {
            bDecompile = true;
        } else if (EqualsNoCase(pszArg, "--tabl")) {
            bTabl = true;
        } else if (EqualsNoCase(pszArg, "--keys")) {
            ASSERT(i + 1 < iArgC);
            if (i + 1 < iArgC) {
                bArgumentsFit = copyPath(szKeys, PATH_SIZE, ppszArgV[++i]) && bArgumentsFit;
            }
        } else if (EqualsNoCase(pszArg, "--out")) {
            ASSERT(i + 1 < iArgC);
            if (i + 1 < iArgC) {
                bArgumentsFit = copyPath(szOut, PATH_SIZE, ppszArgV[++i]) && bArgumentsFit;
            }
        } else if (EqualsNoCase(pszArg, "--writekeys")) {
            ASSERT(i + 1 < iArgC);
            if (i + 1 < iArgC) {
                bArgumentsFit = copyPath(szWriteKeys, PATH_SIZE, ppszArgV[++i]) && bArgumentsFit;
            }
        } else if (EqualsNoCase(pszArg, "--compare") || EqualsNoCase(pszArg, "--update")) {
            if (i + 2 >= iArgC) {
                ConsoleLog.PrintError("'%s' needs two archives: the reference and the "
                                      "translation!\n", pszArg);
                return EXIT_JOB_FAILED;
            }
            bCompare = EqualsNoCase(pszArg, "--compare");
            bUpdate = !bCompare;
            bArgumentsFit = copyPath(szReference, PATH_SIZE, ppszArgV[i + 1]) &&
                            takeInputPath(szFile, ppszArgV[i + 2]) && bArgumentsFit;
            i += 2;
        } else {
            const OptionKind eKind = takeExtraOption(pszArg, &extra);
            if (eKind == OPTION_UNKNOWN) {
                ConsolePrint("Unknown option '%s'\n", pszArg);
                printUsage();
                return EXIT_JOB_FAILED;
            }
            if (eKind == OPTION_NONE) {
                bArgumentsFit = takeInputPath(szFile, pszArg) && bArgumentsFit;
            }
        }
    }
    if (!bArgumentsFit) {
        return EXIT_JOB_FAILED;
    }
    if (extra.bVersion) {
        ConsolePrint("%s\n", TEV_VERSION_TEXT);
        return EXIT_JOB_DONE;
    }
    setUtf8Text(extra.bUtf8);
    if (extra.bCheck) {
        startWarningCount(&writeConsole);
    }
    // --list and --check read and compile as usual but write nothing.
    if (szReference[0] != '\0' && (!hasTevExtension(szReference) || !hasTevExtension(szFile))) {
        ConsoleLog.PrintError("'%s' and '%s' must both be archives (.tev)!\n", szReference,
                              szFile);
        return EXIT_JOB_FAILED;
    }
    // --compare writes nothing either; --update writes what a decompilation writes.
    const bool bWrite = !extra.bList && !extra.bCheck && !bCompare;
    bDecompile = bDecompile || bUpdate;

    ConsolePrint("Opening '%s'\n", szFile);
    bool bDone = true;
    // Every input was read whole and no output would replace an input: only then is
    // anything written.
    bool bInputWhole = true;
    CRunFiles files;
    TevFile* pFile = new TevFile;

    if (hasTevExtension(szFile)) {
        bInputWhole = files.AddInput(szFile, true) && bInputWhole;
        // A job that writes nothing creates no file either, whatever the answer to a report.
        const bool bOpened =
            bWrite ? VERIFY(pFile->openFile(szFile)) : pFile->openFileToRead(szFile);
        bInputWhole = bOpened && pFile->wasReadWhole() && bInputWhole;
    }
    TevFile* pReference = nullptr;
    if (szReference[0] != '\0') {
        pReference = new TevFile;
        ConsolePrint("Opening '%s'\n", szReference);
        bInputWhole = files.AddInput(szReference, true) && bInputWhole;
        bInputWhole = pReference->openFileToRead(szReference) && pReference->wasReadWhole() &&
                      bInputWhole;
    }
    UInt32 nKeyBytes = 0;
    const UInt32 nKeysError = probeInput(szKeys, &nKeyBytes);
    bool bKeysRead = false;
    if (nKeysError == 0) {
        // An empty list loads nothing; any other list that does not load was not read.
        bKeysRead = pFile->loadKeys(szKeys) || nKeyBytes == 0;
        bInputWhole = bKeysRead && files.AddInput(szKeys, true) && bInputWhole;
    } else if (!isMissing(nKeysError)) {
        bInputWhole = false;
    }
    UInt32 nMissionBytes = 0;
    const UInt32 nMissionsError = probeInput(szMissions, &nMissionBytes);
    if (nMissionsError == 0) {
        bInputWhole = VERIFY(MissionNames::loadNames(szMissions)) &&
                      files.AddInput(szMissions, true) && bInputWhole;
    } else if (!isMissing(nMissionsError)) {
        bInputWhole = false;
    }
    if (bWrite && szWriteKeys[0] != '\0') {
        bInputWhole = files.AddOutput(szWriteKeys, true, bKeysRead ? szKeys : nullptr) &&
                      bInputWhole;
    }

    if (pReference && bInputWhole) {
        if (bCompare) {
            bDone = compareArchives(pReference, szReference, pFile, szFile,
                                    pFile->getKeyDatabase()) &&
                    bDone;
        } else {
            // The update is decompiled in place of the translation, named by the same list.
            TevFile* pUpdate = new TevFile;
            buildUpdate(pUpdate, pReference, szReference, pFile, szFile);
            pUpdate->swapKeyDatabase(pFile);
            delete pFile;
            pFile = pUpdate;
        }
    }
    delete pReference;

    if (bCompare) {
        // Compared above: nothing is compiled or written.
        bDone = bInputWhole && bDone;
    } else if (extra.bList && hasTevExtension(szFile)) {
        // The archive is listed as loaded, not compiled as a source.
        bDone = bInputWhole && bDone;
    } else if (bDecompile) {
        if (szOut[0] == '\0') {
            memcpy(szOut, szFile, sizeof(szOut));
        }
        char szName[NAME_SIZE];
        if (!hasTevExtension(szFile)) {
            ConsoleLog.PrintError("'%s' is no archive (.tev), nothing to decompile!\n", szFile);
            bDone = false;
        } else if (!bInputWhole) {
            ConsoleLog.PrintError("No source is written!\n");
            bDone = false;
        } else if (pFile->getTableCount() < 1) {
            ConsoleLog.PrintError("'%s' holds no table, no source is written!\n", szFile);
            bDone = false;
        } else if (!bWrite) {
            // --check: the archive was loaded and checked; no source is written.
        } else if (copyPath(szName, NAME_SIZE, szOut)) {
            cutExtension(szName);
            if (addSourceOutputs(pFile, szName, &files)) {
                if (pFile->getTableCount() > 1) {
                    CreateDirectoryA(szName, nullptr);
                }
                bDone = VERIFY(pFile->writeSource(szName)) && bDone;
            } else {
                bInputWhole = false;
                bDone = false;
            }
        } else {
            bDone = false;
        }
    } else if (!bInputWhole || (bWrite && (!takeArchiveName(szOut, szFile) ||
                                           !files.AddOutput(szOut, true, nullptr)))) {
        ConsoleLog.PrintError("No archive is written!\n");
        bInputWhole = false;
        bDone = false;
    } else {
        HANDLE hFile = _INVALID_HANDLE;
        char szMain[PATH_SIZE];
        const UInt32 nError = openFileHandle(&hFile, szFile, FILE_MODE_READ);
        if (nError == 0 && hFile != _INVALID_HANDLE) {
            if (files.AddInput(szFile, false)) {
                pFile->setSourcePath(szFile);
                bInputWhole = VERIFY(pFile->readTableSource(hFile, "MAIN")) && bInputWhole;
            } else {
                bInputWhole = false;
            }
            CloseHandle(hFile);
        } else if (composePath(szMain, "%s\\%s.txt", szFile, "MAIN") &&
                   openFileHandle(&hFile, szMain, FILE_MODE_READ) == 0 &&
                   hFile != _INVALID_HANDLE) {
            if (files.AddInput(szMain, false)) {
                setMainSourcePath(pFile, szFile, szMain);
                bInputWhole = VERIFY(pFile->readTableSource(hFile, "MAIN")) && bInputWhole;
            } else {
                bInputWhole = false;
            }
            CloseHandle(hFile);
            bInputWhole = bInputWhole && compileFolderTables(pFile, szFile, &files);
        } else {
            ConsoleLog.PrintError("Failed to read '%s'!\n", szFile);
            printInputReason(szFile, nError);
            bDone = false;
        }
        if (!bInputWhole) {
            ConsoleLog.PrintError("No archive is written!\n");
            bDone = false;
        } else if (!bWrite) {
            // --list and --check compile but write nothing.
        } else if (pFile->getTableCount() >= 1) {
            bDone = pFile->writeBinaryData(szOut, bTabl) && bDone;
        } else {
            bDone = false;
        }
    }
    if (extra.bList && (bDone || pFile->getTableCount() > 0)) {
        printTableList(pFile);
    }

    if (bWrite && szWriteKeys[0] != '\0') {
        if (bInputWhole) {
            bDone = VERIFY(pFile->getKeyDatabase()->writeFile(szWriteKeys)) && bDone;
        } else {
            ConsoleLog.PrintError("'%s' is not written!\n", szWriteKeys);
            bDone = false;
        }
    }
    delete pFile;
    ConsolePrint("Done!\n");
    if (extra.bCheck && warningCount() > 0) {
        return EXIT_JOB_FAILED;
    }
    return bDone && bInputWhole ? EXIT_JOB_DONE : EXIT_JOB_FAILED;
}
