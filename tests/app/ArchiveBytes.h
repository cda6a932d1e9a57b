#pragma once
// Archives made byte by byte for tests: any table names, keys pointing anywhere.

#include <cstdint>
#include <string>
#include <vector>

struct TestTable {
    std::string sName;                                    // up to 7 bytes, any bytes
    std::vector<std::pair<uint32_t, uint32_t>> aKeys;     // value offset in characters, hash
    std::vector<uint16_t> aChars;                         // the character block
};

// An archive with a table list of the tables given, in that order.
std::string makeArchiveBytes(const std::vector<TestTable>& aTables);

// A character block of the values given, each ended by a 0 character, and the keys of those
// values under the hashes given.
TestTable makeTestTable(const std::string& sName, const std::vector<std::string>& aValues,
                        const std::vector<uint32_t>& aHashes);
