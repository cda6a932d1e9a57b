// The order in which the source writer takes a table's keys, and the length of a value.
#include "archive/KeyOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A key array over a block of nBlock characters, its keys at the places given, in that order.
struct KeysAt {
    KeysAt(const std::vector<UInt32>& aPlaces, UInt32 nBlock) : aBlock(nBlock, 'x') {
        keys.Allocate(static_cast<UInt32>(aPlaces.size()));
        for (UInt32 nPlace : aPlaces) {
            keys._pKeys[keys._nCount]._pValue = aBlock.data() + nPlace;
            keys._pKeys[keys._nCount]._nHash = keys._nCount;
            ++keys._nCount;
        }
    }
    std::vector<TevChar> aBlock;
    CKeyArray keys;
};

// What the order must be: by place, keys of one place in key-array order.
std::vector<UInt32> expectedOrder(const std::vector<UInt32>& aPlaces) {
    std::vector<UInt32> aOrder(aPlaces.size());
    for (UInt32 i = 0; i < aOrder.size(); ++i) {
        aOrder[i] = i;
    }
    std::stable_sort(aOrder.begin(), aOrder.end(),
                     [&](UInt32 i1, UInt32 i2) { return aPlaces[i1] < aPlaces[i2]; });
    return aOrder;
}

std::vector<UInt32> sortedOrder(const KeysAt& table) {
    KeyByValue* aSorted = sortKeysByValue(table.keys);
    std::vector<UInt32> aOrder;
    for (UInt32 i = 0; i < table.keys._nCount; ++i) {
        EXPECT_EQ(aSorted[i]._pValue, table.keys._pKeys[aSorted[i]._iKey]._pValue);
        aOrder.push_back(aSorted[i]._iKey);
    }
    delete[] aSorted;
    return aOrder;
}

}  // namespace

// Places within one digit and across two and three, with keys sharing a value (aliases) in
// every order of their entries, and a table without keys.
TEST(KeyOrderTest, KeysComeInOrderOfTheirValuesAndAliasesInKeyOrder) {
    std::mt19937 random(7);
    const UInt32 aBlocks[] = {64, 5000, 3000000, 9000000};
    for (UInt32 nBlock : aBlocks) {
        SCOPED_TRACE(nBlock);
        std::vector<UInt32> aPlaces;
        for (int i = 0; i < 3000; ++i) {
            // About one key in four shares the place of an earlier one.
            aPlaces.push_back(i > 0 && random() % 4 == 0 ? aPlaces[random() % aPlaces.size()]
                                                         : random() % nBlock);
        }
        aPlaces.push_back(0);
        aPlaces.push_back(nBlock - 1);
        const KeysAt table(aPlaces, nBlock);
        EXPECT_EQ(sortedOrder(table), expectedOrder(aPlaces));
    }
    const KeysAt empty({}, 1);
    EXPECT_TRUE(sortedOrder(empty).empty());
}

// The 0 at each place of a group of four characters, a block without a 0, and the limit of
// what is left in the block.
TEST(KeyOrderTest, ValueLengthStopsAtTheZeroOrTheBlockEnd) {
    for (UInt32 nZero = 0; nZero < 13; ++nZero) {
        std::vector<TevChar> aText(16, 'a');
        aText[nZero] = 0;
        EXPECT_EQ(valueLength(aText.data(), 16), nZero);
        EXPECT_EQ(valueLength(aText.data(), nZero / 2), nZero / 2);
    }
    const std::vector<TevChar> aNoZero(11, static_cast<TevChar>(-1));
    EXPECT_EQ(valueLength(aNoZero.data(), 11), 11u);
    EXPECT_EQ(valueLength(aNoZero.data(), 0), 0u);
}
