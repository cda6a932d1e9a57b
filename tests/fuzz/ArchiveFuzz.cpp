// Fuzz target: an archive from the input's bytes is loaded and decompiled into a scratch
// folder, as `tevtool --decompile` does, with a key list and a mission list in place. Every
// key that the reader keeps must point at a 0-terminated value inside its own table, and what
// it keeps must be sound: written as an archive again and loaded back, it is the same. Table
// names from the archive must not place a file outside the output folder. The exit rule: an
// archive that loads with a warning about damage is marked damaged (the decompilation then
// ends with status 1), and one that loads without any gives its keys and values back when its
// sources, written without a warning, are compiled again.
#include "archive/TevFile.h"
#include "archive/MissionNames.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "platform/Win32.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Names of the bundled example, so that decompiled keys meet known and unknown names alike.
const char s_szKeys[] =
    "TITLE START LOAD OPTIONS QUIT M01_TTL M02_TTL SHP_TTL PAUSED CREDITS\r\n"
    "M01_BRF M01_OBJ M01_WIN M01_FL M01_TIP M02_BRF M02_OBJ M02_WIN M02_FL\r\n"
    "SHP_HI SHP_SAL SHP_ENG SHP_BYE\r\n";
const char s_szMissions[] =
    "; titles\r\nMAIN = TITLE\r\nM01 = M01_TTL\r\nM02 = M02_TTL\r\nSHOP = SHP_TTL\r\n";

// Warning lines that reach the console while counted; the one about a table too large for the
// search by name tells of no damage.
unsigned s_nWarnings = 0;

void countWarnings(const char* pszText) {
    if (strncmp(pszText, "Warning", 7) == 0 && !strstr(pszText, "too many to look them all up")) {
        ++s_nWarnings;
    }
}

// The keys of a table with their values, in one order, to compare two tables whatever the
// order of their key arrays.
std::vector<std::pair<UInt32, std::vector<TevChar>>> tableTexts(const TevFile& file, int iTable) {
    std::vector<std::pair<UInt32, std::vector<TevChar>>> aTexts;
    const CKeyArray* pKeys = file.getKeys(iTable);
    for (UInt32 k = 0; k < pKeys->_nCount; ++k) {
        std::vector<TevChar> aValue;
        for (const TevChar* p = pKeys->_pKeys[k]._pValue; *p != 0; ++p) {
            aValue.push_back(*p);
        }
        aTexts.push_back({pKeys->_pKeys[k]._nHash, aValue});
    }
    std::sort(aTexts.begin(), aTexts.end());
    return aTexts;
}

// Compiles the sources written for each table of file and checks that they give its keys and
// values back. A key of an empty text is left out on both sides: a label without text stores
// no key, as the compiler is meant to read it.
void checkCompiledBack(const TevFile& file, const std::string& sOut) {
    TevFile* pBack = new TevFile;
    for (int i = 0; i < file.getTableCount(); ++i) {
        const std::string sSource = file.getTableCount() > 1
                                        ? sOut + "/" + file.getSourceFile(i)
                                        : std::string(file.getSourceFile(i));
        HANDLE hFile = _INVALID_HANDLE;
        if (openFileHandle(&hFile, sSource.c_str(), FILE_MODE_READ) != 0) {
            FuzzFail("the source '%s' was not written", sSource.c_str());
        }
        const int iBack = pBack->getTableCount();
        pBack->readTableSource(hFile, file.getTable(i)->_szName);
        CloseHandle(hFile);
        std::vector<std::pair<UInt32, std::vector<TevChar>>> aWritten = tableTexts(file, i);
        aWritten.erase(std::remove_if(aWritten.begin(), aWritten.end(),
                                      [](const std::pair<UInt32, std::vector<TevChar>>& text) {
                                          return text.second.empty();
                                      }),
                       aWritten.end());
        // A source without a text makes no table.
        if (pBack->getTableCount() == iBack && aWritten.empty()) {
            continue;
        }
        if (pBack->getTableCount() != iBack + 1 ||
            strcmp(pBack->getTable(iBack)->_szName, file.getTable(i)->_szName) != 0) {
            FuzzFail("table '%.8s' did not compile back", file.getTable(i)->_szName);
        }
        if (tableTexts(*pBack, iBack) != aWritten) {
            FuzzFail("table '%.8s' compiled back with other keys or values",
                     file.getTable(i)->_szName);
        }
    }
    delete pBack;
}

void checkKeys(const TevFile& file) {
    for (int i = 0; i < file.getTableCount(); ++i) {
        const CKeyArray* pKeys = file.getKeys(i);
        const CDataArray* pData = file.getData(i);
        for (UInt32 k = 0; k < pKeys->_nCount; ++k) {
            const TevChar* pValue = pKeys->_pKeys[k]._pValue;
            const TevChar* pBegin = pData->_pData;
            const TevChar* pEnd = pBegin ? pBegin + pData->_nCount : nullptr;
            if (!pBegin || pValue < pBegin || pValue >= pEnd) {
                FuzzFail("table %d key %u: value outside the table's characters", i, k);
            }
            const TevChar* p = pValue;
            while (p < pEnd && *p != 0) {
                ++p;
            }
            if (p == pEnd) {
                FuzzFail("table %d key %u: value without its 0 inside the table", i, k);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    const std::string& sWork = FuzzFreshWorkDir();
    const std::string sMissions = sWork + "/missions.txt";
    FuzzWriteFile(sMissions, reinterpret_cast<const uint8_t*>(s_szMissions),
                  sizeof(s_szMissions) - 1);
    if (!MissionNames::loadNames(sMissions.c_str())) {
        FuzzFail("the mission list of the harness does not load");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string& sWork = FuzzFreshWorkDir();
    const std::string sArchive = sWork + "/in.tev";
    const std::string sKeys = sWork + "/keys.txt";
    const std::string sOut = sWork + "/out";
    const std::string sAgain = sWork + "/again.tev";
    FuzzWriteFile(sArchive, pData, nSize);
    FuzzWriteFile(sKeys, reinterpret_cast<const uint8_t*>(s_szKeys), sizeof(s_szKeys) - 1);

    TevFile* pFile = new TevFile;
    s_nWarnings = 0;
    ConsoleLog.SetEcho(&countWarnings);
    pFile->openFile(sArchive.c_str());
    ConsoleLog.SetEcho(nullptr);
    if ((s_nWarnings > 0) != pFile->isDamaged()) {
        FuzzFail("%u warnings on loading, but the archive is %s", s_nWarnings,
                 pFile->isDamaged() ? "marked damaged" : "not marked damaged");
    }
    const bool bSound = s_nWarnings == 0 && pFile->wasReadWhole();
    checkKeys(*pFile);
    if (!pFile->writeBinaryData(sAgain.c_str(), true)) {
        FuzzFail("the archive '%s' was not written", sAgain.c_str());
    }
    TevFile* pAgain = new TevFile;
    pAgain->openFile(sAgain.c_str());
    FuzzCheckSameArchive(*pFile, *pAgain);
    delete pAgain;
    pFile->loadKeys(sKeys.c_str());
    if (pFile->getTableCount() > 1) {
        CreateDirectoryA(sOut.c_str(), nullptr);
    }
    s_nWarnings = 0;
    ConsoleLog.SetEcho(&countWarnings);
    pFile->writeSource(sOut.c_str());
    ConsoleLog.SetEcho(nullptr);
    if (bSound && s_nWarnings == 0) {
        checkCompiledBack(*pFile, sOut);
    }
    delete pFile;
    const char* const apszWritten[] = {"in.tev", "keys.txt", "again.tev", "out", "out.txt",
                                       nullptr};
    FuzzCheckWorkArea(apszWritten);
    return 0;
}
