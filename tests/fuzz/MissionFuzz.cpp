// Fuzz target: a mission list from the input's bytes is loaded, and the titles of the
// archive's tables, and of every word the list starts a line with, are looked up in a small
// archive compiled once per process.
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "archive/MissionNames.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char s_szSource[] =
    "[TITLE]\r\nThe Mail Run\r\n[M01_TTL]\r\nFirst Flight\r\n[M02_TTL]\r\nNight Post\r\n"
    "[SHP_TTL]\r\nThe Shop\r\n[EMPTY]\r\n\r\n[LONG]\r\n"
    "A title that runs on and on, well past the width of any field of the list\r\n";
const char* const s_apszTables[] = {"MAIN", "M01", "M02", "SHOP", "main", "", "GENERAL"};

TevFile* s_pArchive = nullptr;

void lookUp(const char* pszTable) {
    MissionNames::getTitle(s_pArchive, pszTable);
}

// Every run of field characters at the start of a line, cut to 15 bytes: the names that the
// list may give a record, and some that it may not.
void lookUpLineStarts(const uint8_t* pData, size_t nSize) {
    bool bLineStart = true;
    for (size_t i = 0; i < nSize; ++i) {
        if (bLineStart) {
            char szName[16];
            size_t n = 0;
            while (i + n < nSize && n < sizeof(szName) - 1 && pData[i + n] != 0 &&
                   !strchr(" \t=;/\r\n", pData[i + n])) {
                szName[n] = static_cast<char>(pData[i + n]);
                ++n;
            }
            szName[n] = '\0';
            lookUp(szName);
        }
        bLineStart = pData[i] == '\n' || pData[i] == '\r';
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    const std::string sSource = FuzzFreshWorkDir() + "/MAIN.txt";
    FuzzWriteFile(sSource, reinterpret_cast<const uint8_t*>(s_szSource), sizeof(s_szSource) - 1);
    s_pArchive = new TevFile;
    HANDLE hFile = _INVALID_HANDLE;
    if (openFileHandle(&hFile, sSource.c_str(), FILE_MODE_READ) != 0) {
        FuzzFail("cannot open the harness's source");
    }
    s_pArchive->readTableSource(hFile, "MAIN");
    CloseHandle(hFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string sList = FuzzFreshWorkDir() + "/missions.txt";
    FuzzWriteFile(sList, pData, nSize);
    if (!MissionNames::loadNames(sList.c_str())) {
        FuzzFail("the mission list '%s' does not load", sList.c_str());
    }
    for (const char* pszTable : s_apszTables) {
        lookUp(pszTable);
    }
    lookUpLineStarts(pData, nSize);
    return 0;
}
