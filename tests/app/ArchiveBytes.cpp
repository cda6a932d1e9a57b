// Test archives written field by field, as the format lays them out.
#include "tests/app/ArchiveBytes.h"

namespace {

// Writes the low byte first: 0x1234 gives 0x34, then 0x12.
void putU16(std::string& s, uint32_t n) {
    s += static_cast<char>(n & 0xFF);
    s += static_cast<char>((n >> 8) & 0xFF);
}

void putU32(std::string& s, uint32_t n) {
    putU16(s, n & 0xFFFF);
    putU16(s, n >> 16);
}

// Always adds 8 bytes: at most 7 of the name, then NULs, so "MAIN" becomes "MAIN" and four NULs.
void putName(std::string& s, const std::string& sName) {
    std::string sField = sName.substr(0, 7);
    sField.resize(8, '\0');
    s += sField;
}

}  // namespace

// Builds every table's block first, since the table list's offsets depend on block sizes.
std::string makeArchiveBytes(const std::vector<TestTable>& aTables) {
    std::vector<std::string> aBlocks;
    for (size_t i = 0; i < aTables.size(); ++i) {
        std::string sBlock;
        // Only tables after the first carry their name at the head of their block.
        if (i > 0) {
            putName(sBlock, aTables[i].sName);
        }
        sBlock += "TKEY";
        putU32(sBlock, static_cast<uint32_t>(8 * aTables[i].aKeys.size()));
        for (const auto& key : aTables[i].aKeys) {
            // Key offsets count characters; doubling turns them into byte offsets within the
            // 2-byte character block.
            putU32(sBlock, 2 * key.first);
            putU32(sBlock, key.second);
        }
        sBlock += "TDAT";
        putU32(sBlock, static_cast<uint32_t>(2 * aTables[i].aChars.size()));
        for (uint16_t c : aTables[i].aChars) {
            putU16(sBlock, c);
        }
        aBlocks.push_back(sBlock);
    }
    std::string sFile;
    putU16(sFile, 4);
    putU16(sFile, 16);
    sFile += "TABL";
    putU32(sFile, static_cast<uint32_t>(12 * aTables.size()));
    // The first block follows the 12-byte header and 12 bytes per entry: two tables put it at 36.
    uint32_t nOffset = static_cast<uint32_t>(12 * (aTables.size() + 1));
    for (size_t i = 0; i < aTables.size(); ++i) {
        putName(sFile, aTables[i].sName);
        putU32(sFile, nOffset);
        // Rounds each block up to 4 bytes, matching the padding below: a 22-byte block moves the
        // next offset by 24.
        nOffset += static_cast<uint32_t>((aBlocks[i].size() + 3) & ~size_t(3));
    }
    for (size_t i = 0; i < aBlocks.size(); ++i) {
        sFile += aBlocks[i];
        if (i + 1 < aBlocks.size()) {
            sFile.resize((sFile.size() + 3) & ~size_t(3), '\0');
        }
    }
    return sFile;
}

TestTable makeTestTable(const std::string& sName, const std::vector<std::string>& aValues,
                        const std::vector<uint32_t>& aHashes) {
    TestTable table;
    table.sName = sName;
    for (size_t i = 0; i < aValues.size(); ++i) {
        // Values beyond the hashes given get no key, yet their characters still follow.
        if (i < aHashes.size()) {
            table.aKeys.push_back({static_cast<uint32_t>(table.aChars.size()), aHashes[i]});
        }
        // Each byte becomes one character unchanged; UTF-8 is not decoded.
        for (char c : aValues[i]) {
            table.aChars.push_back(static_cast<uint8_t>(c));
        }
        table.aChars.push_back(0);
    }
    return table;
}
