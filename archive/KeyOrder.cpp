// The keys of a table sorted by the place of their values, and the length of a value inside
// its block.
#include "archive/KeyOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// A function object rather than a function pointer, so that the sort inlines the comparison.
struct KeyByValueBefore {
    bool operator()(const KeyByValue& key1, const KeyByValue& key2) const {
        if (key1._pValue != key2._pValue) {
            return key1._pValue < key2._pValue;
        }
        return key1._iKey < key2._iKey;
    }
};

}  // namespace

KeyByValue* sortKeysByValue(const CKeyArray& keys) {
    KeyByValue* aSorted = new KeyByValue[keys._nCount > 0 ? keys._nCount : 1];
    for (UInt32 i = 0; i < keys._nCount; ++i) {
        aSorted[i]._pValue = keys._pKeys[i]._pValue;
        aSorted[i]._iKey = i;
    }
    std::sort(aSorted, aSorted + keys._nCount, KeyByValueBefore());
    return aSorted;
}

// Looks at four characters at a time for the 0: a word with no 16-bit lane of 0 is passed
// whole; the last few characters, and the word that may hold the 0, go one by one.
UInt32 valueLength(const TevChar* pValue, UInt32 nLeft) {
    const UInt64 LANE_ONES = 0x0001000100010001ull;
    const UInt64 LANE_HIGHS = 0x8000800080008000ull;
    UInt32 nChars = 0;
    while (nLeft - nChars >= 4) {
        UInt64 nWord;
        memcpy(&nWord, pValue + nChars, sizeof(nWord));
        if (((nWord - LANE_ONES) & ~nWord & LANE_HIGHS) != 0) {
            break;
        }
        nChars += 4;
    }
    while (nChars < nLeft && pValue[nChars] != 0) {
        ++nChars;
    }
    return nChars;
}
