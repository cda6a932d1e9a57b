// The keys of a table sorted by the place of their values, and the length of a value inside
// its block.
#include "archive/KeyOrder.h"

#include "core/RadixSort.h"

#include <cstring>

// Sorted by the value's place in the table's characters with a radix sort: linear time, and
// keys of one value stay in the order of the key array that they start in.
KeyByValue* sortKeysByValue(const CKeyArray& keys) {
    const UInt32 nCount = keys._nCount;
    KeyByValue* aSorted = new KeyByValue[nCount > 0 ? nCount : 1];
    if (nCount == 0) {
        return aSorted;
    }
    const TevChar* pFirst = keys._pKeys[0]._pValue;
    for (UInt32 i = 0; i < nCount; ++i) {
        aSorted[i]._pValue = keys._pKeys[i]._pValue;
        aSorted[i]._iKey = i;
        aSorted[i]._nHash = keys._pKeys[i]._nHash;
        pFirst = aSorted[i]._pValue < pFirst ? aSorted[i]._pValue : pFirst;
    }
    size_t nLastPlace = 0;
    for (UInt32 i = 0; i < nCount; ++i) {
        const size_t nPlace = static_cast<size_t>(aSorted[i]._pValue - pFirst);
        nLastPlace = nPlace > nLastPlace ? nPlace : nLastPlace;
    }
    UInt32 nPlaceBits = 0;
    while ((nLastPlace >> nPlaceBits) != 0) {
        ++nPlaceBits;
    }
    KeyByValue* aSpare = new KeyByValue[nCount];
    RadixSort(aSorted, aSpare, nCount, nPlaceBits, [pFirst](const KeyByValue& key) {
        return static_cast<size_t>(key._pValue - pFirst);
    });
    delete[] aSpare;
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
