// Fuzz target: a source from the input's bytes is compiled, written as an archive and loaded
// back; the loaded archive must hold the same tables with the same keys and values. The source
// is compiled once as the only table (an archive without a table list) and then once more as a
// second table (an archive with one). The table is also decompiled, and the source written
// must compile back into the same keys and values.
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool compileInto(TevFile* pFile, const std::string& sSource, const char* pszTable) {
    HANDLE hFile = _INVALID_HANDLE;
    if (openFileHandle(&hFile, sSource.c_str(), FILE_MODE_READ) != 0) {
        FuzzFail("cannot open the source '%s'", sSource.c_str());
    }
    const bool bRead = pFile->readTableSource(hFile, pszTable);
    CloseHandle(hFile);
    return bRead;
}

void writeAndLoadBack(TevFile* pFile, const std::string& sArchive) {
    if (!pFile->writeBinaryData(sArchive.c_str(), false)) {
        FuzzFail("the archive '%s' was not written", sArchive.c_str());
    }
    TevFile* pLoaded = new TevFile;
    if (!pLoaded->openFile(sArchive.c_str())) {
        FuzzFail("the archive '%s' does not load", sArchive.c_str());
    }
    FuzzCheckSameArchive(*pFile, *pLoaded);
    delete pLoaded;
}

// A table's keys with their values, in an order that does not depend on how the sort placed
// keys of equal hash.
std::vector<std::pair<UInt32, std::u16string>> keysAndValues(const TevFile& file, int iTable) {
    std::vector<std::pair<UInt32, std::u16string>> aPairs;
    const CKeyArray* pKeys = file.getKeys(iTable);
    for (UInt32 k = 0; pKeys && k < pKeys->_nCount; ++k) {
        std::u16string sValue;
        for (const TevChar* p = pKeys->_pKeys[k]._pValue; *p != 0; ++p) {
            sValue += static_cast<char16_t>(*p);
        }
        aPairs.emplace_back(pKeys->_pKeys[k]._nHash, sValue);
    }
    std::sort(aPairs.begin(), aPairs.end());
    return aPairs;
}

// The single table decompiled as the tool does it, from the archive written and with the key
// list that the compilation wrote; the source written must compile into the same table.
void checkDecompiled(TevFile* pFile, const std::string& sWork, const std::string& sArchive) {
    const std::string sKeys = sWork + "/keys.txt";
    const std::string sName = sWork + "/decompiled";
    if (!pFile->getKeyDatabase()->writeFile(sKeys.c_str())) {
        FuzzFail("the key list '%s' was not written", sKeys.c_str());
    }
    TevFile* pArchive = new TevFile;
    pArchive->openFile(sArchive.c_str());
    pArchive->loadKeys(sKeys.c_str());
    if (!pArchive->writeSource(sName.c_str())) {
        FuzzFail("the table was not decompiled");
    }
    delete pArchive;
    TevFile* pAgain = new TevFile;
    compileInto(pAgain, sName + ".txt", "MAIN");
    if (keysAndValues(*pFile, 0) != keysAndValues(*pAgain, 0)) {
        FuzzFail("the decompiled source compiles into other keys or values");
    }
    delete pAgain;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string& sWork = FuzzFreshWorkDir();
    const std::string sSource = sWork + "/MAIN.txt";
    FuzzWriteFile(sSource, pData, nSize);

    TevFile* pFile = new TevFile;
    compileInto(pFile, sSource, "MAIN");
    writeAndLoadBack(pFile, sWork + "/one.tev");
    checkDecompiled(pFile, sWork, sWork + "/one.tev");
    compileInto(pFile, sSource, "T1");
    writeAndLoadBack(pFile, sWork + "/two.tev");
    delete pFile;
    return 0;
}
