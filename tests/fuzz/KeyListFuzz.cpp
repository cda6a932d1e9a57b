// Fuzz target: a key list from the input's bytes is read, written back and read again. The
// list written must hold the input's names, one a line, in the input's order, and every name
// must be found again by its hash, in the database read first and in the one read back.
#include "core/SourceEncoding.h"
#include "names/KeyDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isSeparator(uint8_t c) {
    return c == 0 || c == '\r' || c == '\n' || c == '\t' || c == ' ';
}

// The names of a key list, split as the description of the format says.
std::vector<std::string> splitNames(const uint8_t* pData, size_t nSize) {
    std::vector<std::string> aNames;
    size_t i = 0;
    while (i < nSize) {
        while (i < nSize && isSeparator(pData[i])) {
            ++i;
        }
        const size_t iStart = i;
        while (i < nSize && !isSeparator(pData[i])) {
            ++i;
        }
        if (i > iStart) {
            aNames.emplace_back(reinterpret_cast<const char*>(pData) + iStart, i - iStart);
        }
    }
    return aNames;
}

void checkFound(KeyDatabase* pDatabase, const std::vector<std::string>& aNames,
                const char* pszWhich) {
    if (pDatabase->getKeyCount() != aNames.size()) {
        FuzzFail("%s: %u names, %zu expected", pszWhich, pDatabase->getKeyCount(),
                 aNames.size());
    }
    for (const std::string& sName : aNames) {
        const UInt32 nHash = hashKeyName(sName.c_str());
        const char* pszFound = pDatabase->getKeyName(nHash);
        if (!pszFound || hashKeyName(pszFound) != nHash) {
            FuzzFail("%s: the name '%s' is not found by its hash", pszWhich, sName.c_str());
        }
        if (pDatabase->addKey(sName.c_str())) {
            FuzzFail("%s: the known name '%s' was added again", pszWhich, sName.c_str());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string& sWork = FuzzFreshWorkDir();
    const std::string sList = sWork + "/keys.txt";
    const std::string sWritten = sWork + "/written.txt";
    const std::string sRewritten = sWork + "/rewritten.txt";
    FuzzWriteFile(sList, pData, nSize);

    const std::vector<std::string> aNames = splitNames(pData, nSize);
    std::string sExpected;
    for (const std::string& sName : aNames) {
        sExpected += sName + "\r\n";
    }

    KeyDatabase* pFirst = new KeyDatabase;
    const bool bRead = pFirst->readFile(sList.c_str());
    // A UTF-16 list is converted, or left out when it has no byte order mark: its names are
    // not its bytes split at separators, so only the reading itself is checked (by the
    // sanitizers); the conversion has tests of its own.
    const char* pText = reinterpret_cast<const char*>(pData);
    bool bBigEndian = false;
    if (startsWithUtf16Bom(pText, static_cast<UInt32>(nSize), &bBigEndian) ||
        looksLikeUtf16(pText, static_cast<UInt32>(nSize))) {
        pFirst->writeFile(sWritten.c_str());
        delete pFirst;
        return 0;
    }
    if (bRead != (nSize > 0)) {
        FuzzFail("a list of %zu bytes read: %d", nSize, bRead ? 1 : 0);
    }
    if (!pFirst->writeFile(sWritten.c_str())) {
        FuzzFail("the list '%s' was not written", sWritten.c_str());
    }
    if (FuzzReadFile(sWritten) != sExpected) {
        FuzzFail("the list written holds other names than the list read");
    }
    checkFound(pFirst, aNames, "list read");
    delete pFirst;

    // A written list whose first name starts as a UTF-16 byte order mark (or whose names
    // look like UTF-16) reads back as UTF-16: such names do not come back.
    const std::string sWrittenBytes = FuzzReadFile(sWritten);
    if (startsWithUtf16Bom(sWrittenBytes.data(), static_cast<UInt32>(sWrittenBytes.size()),
                           &bBigEndian) ||
        looksLikeUtf16(sWrittenBytes.data(), static_cast<UInt32>(sWrittenBytes.size()))) {
        return 0;
    }
    KeyDatabase* pSecond = new KeyDatabase;
    if (!aNames.empty() && !pSecond->readFile(sWritten.c_str())) {
        FuzzFail("the list written does not read back");
    }
    checkFound(pSecond, aNames, "list read back");
    if (!pSecond->writeFile(sRewritten.c_str()) || FuzzReadFile(sRewritten) != sExpected) {
        FuzzFail("the list read back is written with other names");
    }
    delete pSecond;
    return 0;
}
