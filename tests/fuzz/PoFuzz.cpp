// Fuzz target: a PO file from the input's bytes is read; the entries it keeps must have
// contexts that stand once each and texts without a NUL. Written out again through the PO
// writer, they must read back the same, without a warning.
#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "tests/fuzz/FuzzSupport.h"
#include "translation/PoReader.h"
#include "translation/PoWriter.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

std::string narrow(const TevChar* pText) {
    std::string s;
    for (; *pText; ++pText) {
        s += static_cast<char>(*pText & 0xFF);
    }
    return s;
}

// The entries of a reader, one line each, as the test compares them.
std::string describe(const CPoReader& reader) {
    std::string s;
    for (UInt32 i = 0; i < reader.getEntryCount(); ++i) {
        const bool bFuzzy = reader.isFuzzy(i) && reader.getTranslation(i)[0] != 0;
        s += std::string(reader.getContext(i)) + '\x01' + narrow(reader.getSource(i)) + '\x01' +
             narrow(reader.getTranslation(i)) + (bFuzzy ? "\x01*" : "") + '\x02';
    }
    return s;
}

void writeBack(const CPoReader& reader, const std::string& sPath) {
    HANDLE hFile = nullptr;
    if (openPathHandle(&hFile, sPath.c_str(), FILE_MODE_WRITE) != 0) {
        FuzzFail("'%s' cannot be written", sPath.c_str());
    }
    CFileWriter out(hFile, sPath.c_str());
    CPoWriter writer;
    writer.start(&out, "MAIN");
    writer.writeHeader("fr");
    for (UInt32 i = 0; i < reader.getEntryCount(); ++i) {
        PoEntry entry = {nullptr, reader.getContext(i), reader.getSource(i),
                         reader.getTranslation(i), nullptr, reader.isFuzzy(i), false};
        writer.writeEntry(entry);
    }
    if (!out.Close() || writer.getChangedCount() != 0) {
        FuzzFail("the entries read were not written whole");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    CPoReader reader;
    if (!reader.parse(reinterpret_cast<const char*>(pData), static_cast<UInt32>(nSize),
                      "fuzz.po")) {
        if (reader.getEntryCount() != 0) {
            FuzzFail("a refused file kept %u entries", reader.getEntryCount());
        }
        return 0;
    }
    std::set<std::string> seen;
    for (UInt32 i = 0; i < reader.getEntryCount(); ++i) {
        if (!seen.insert(reader.getContext(i)).second) {
            FuzzFail("the context '%s' was kept twice", reader.getContext(i));
        }
    }
    const std::string sPath = FuzzFreshWorkDir() + "/back.po";
    writeBack(reader, sPath);
    CPoReader again;
    if (!again.readFile(sPath.c_str()) || again.getWarningCount() != 0) {
        FuzzFail("the entries written back read with %u warnings", again.getWarningCount());
    }
    if (describe(again) != describe(reader)) {
        FuzzFail("the entries written back read otherwise");
    }
    return 0;
}
