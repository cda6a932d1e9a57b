// Fuzz target: an archive from the input's bytes is loaded and decompiled into a scratch
// folder, as `tevtool --decompile` does, with a key list and a mission list in place. Every
// key that the reader keeps must point at a 0-terminated value inside its own table, and what
// it keeps must be sound: written as an archive again and loaded back, it is the same. Table
// names from the archive must not place a file outside the output folder.
#include "archive/TevFile.h"
#include "archive/MissionNames.h"
#include "platform/Win32.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Names of the bundled example, so that decompiled keys meet known and unknown names alike.
const char s_szKeys[] =
    "TITLE START LOAD OPTIONS QUIT M01_TTL M02_TTL SHP_TTL PAUSED CREDITS\r\n"
    "M01_BRF M01_OBJ M01_WIN M01_FL M01_TIP M02_BRF M02_OBJ M02_WIN M02_FL\r\n"
    "SHP_HI SHP_SAL SHP_ENG SHP_BYE\r\n";
const char s_szMissions[] =
    "; titles\r\nMAIN = TITLE\r\nM01 = M01_TTL\r\nM02 = M02_TTL\r\nSHOP = SHP_TTL\r\n";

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
    pFile->openFile(sArchive.c_str());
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
    pFile->writeSource(sOut.c_str());
    delete pFile;
    const char* const apszWritten[] = {"in.tev", "keys.txt", "again.tev", "out", "out.txt",
                                       nullptr};
    FuzzCheckWorkArea(apszWritten);
    return 0;
}
