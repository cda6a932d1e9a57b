// The key array: allocation and release, and the binary search by key name with its signed
// 16-bit index rules.
#include "archive/KeyArray.h"

#include "names/KeyDatabase.h"
#include "platform/Win32.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keys named N0, N1, ... sorted by hash as a compiled table holds them; the names in the
// order of the entries.
class SortedKeys {
public:
    explicit SortedKeys(UInt32 nCount) {
        for (UInt32 i = 0; i < nCount; ++i) {
            const std::string sName = "N" + std::to_string(i);
            _aEntries.push_back({hashKeyName(sName.c_str()), sName});
        }
        std::sort(_aEntries.begin(), _aEntries.end());
        EXPECT_TRUE(keys.Allocate(nCount));
        for (UInt32 i = 0; i < nCount; ++i) {
            keys._pKeys[i]._pValue = nullptr;
            keys._pKeys[i]._nHash = _aEntries[i].first;
        }
        keys._nCount = nCount;
    }
    const std::string& name(UInt32 i) const { return _aEntries[i].second; }
    // Whether the search finds the entry's own name at the entry.
    bool finds(UInt32 i) const {
        bool bFound = false;
        const KeyEntry* pEntry = keys.Search(name(i).c_str(), &bFound);
        EXPECT_EQ(bFound, pEntry != nullptr);
        return bFound && pEntry == &keys._pKeys[i];
    }

    CKeyArray keys;

private:
    std::vector<std::pair<UInt32, std::string>> _aEntries;
};

TEST(KeyArrayTest, AllocateAndRelease) {
    CKeyArray keys;
    EXPECT_EQ(keys._pKeys, nullptr);
    EXPECT_TRUE(keys.Allocate(20000));
    EXPECT_NE(keys._pKeys, nullptr);
    EXPECT_EQ(keys._nCapacity, 20000u);
    EXPECT_EQ(keys._nCount, 0u);
    keys._nCount = 3;
    EXPECT_TRUE(keys.Allocate(0));
    EXPECT_EQ(keys._pKeys, nullptr);
    EXPECT_EQ(keys._nCount, 0u);
    EXPECT_FALSE(keys.Allocate(0xFFFFFFFFu));
    EXPECT_EQ(keys._pKeys, nullptr);
    keys.Allocate(5);
    keys.Release();
    EXPECT_EQ(keys._pKeys, nullptr);
    EXPECT_EQ(keys._nCapacity, 0u);
    keys.Release();
}

TEST(KeyArrayTest, EmptyArrayFindsNothing) {
    CKeyArray keys;
    bool bFound = true;
    EXPECT_EQ(keys.Search("ANY", &bFound), nullptr);
    EXPECT_FALSE(bFound);
}

TEST(KeyArrayTest, FindsEveryKeyAndNoOther) {
    for (UInt32 nCount : {1u, 2u, 3u, 7u, 1000u, 20000u}) {
        SCOPED_TRACE(nCount);
        SortedKeys table(nCount);
        for (UInt32 i = 0; i < nCount; ++i) {
            ASSERT_TRUE(table.finds(i)) << table.name(i);
        }
        bool bFound = true;
        EXPECT_EQ(table.keys.Search("NOT_A_KEY", &bFound), nullptr);
        EXPECT_FALSE(bFound);
    }
}

TEST(KeyArrayTest, SearchFoldsTheCaseOfTheName) {
    SortedKeys table(1);
    table.keys._pKeys[0]._nHash = hashKeyName("Mission_Title");
    bool bFound = false;
    EXPECT_EQ(table.keys.Search("MISSION_TITLE", &bFound), &table.keys._pKeys[0]);
    EXPECT_TRUE(bFound);
}

// The last index is the low 16 bits of the count taken as a signed 16-bit number: 32768 keys
// are all reached, 32769 to 65535 keys none, and of 65536 + n keys the first n.
TEST(KeyArrayTest, SignedSixteenBitIndexRules) {
    {
        SortedKeys table(32768);
        for (UInt32 i : {0u, 1u, 16384u, 32766u, 32767u}) {
            EXPECT_TRUE(table.finds(i)) << i;
        }
        // A name above every hash drives the low index past the top without wrapping.
        std::string sAbove;
        for (int i = 0; sAbove.empty(); ++i) {
            const std::string sProbe = "PROBE" + std::to_string(i);
            if (hashKeyName(sProbe.c_str()) > table.keys._pKeys[32767]._nHash) {
                sAbove = sProbe;
            }
        }
        bool bFound = true;
        EXPECT_EQ(table.keys.Search(sAbove.c_str(), &bFound), nullptr);
        EXPECT_FALSE(bFound);
    }
    {
        SortedKeys table(32769);
        for (UInt32 i : {0u, 100u, 32768u}) {
            EXPECT_FALSE(table.finds(i)) << i;
        }
    }
    {
        SortedKeys table(65539);
        EXPECT_TRUE(table.finds(0));
        EXPECT_TRUE(table.finds(2));
        EXPECT_FALSE(table.finds(3));
        EXPECT_FALSE(table.finds(65538));
    }
}

TEST(KeyArrayTest, MissingFoundFlagIsReported) {
    ReportRecorder recorder(IDCONTINUE);
    SortedKeys table(3);
    EXPECT_EQ(table.keys.Search(table.name(1).c_str(), nullptr), &table.keys._pKeys[1]);
    EXPECT_TRUE(recorder.saw("nullptr != _pbFound"));
}

}  // namespace
