// The keys of a table sorted by the place of their values, and the length of a value inside
// its block.
#include "archive/KeyOrder.h"

#include <cstring>

namespace {

const UInt32 DIGIT_BITS = 11;
const UInt32 DIGIT_VALUES = 1u << DIGIT_BITS;

}  // namespace

// A radix sort by the value's place in the table's characters, a few bits at a time from the
// lowest: it takes linear time, and each pass keeps the order of equal places, so keys of one
// value stay in the order of the key array that they start in.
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
        pFirst = aSorted[i]._pValue < pFirst ? aSorted[i]._pValue : pFirst;
    }
    size_t nLastPlace = 0;
    for (UInt32 i = 0; i < nCount; ++i) {
        const size_t nPlace = static_cast<size_t>(aSorted[i]._pValue - pFirst);
        nLastPlace = nPlace > nLastPlace ? nPlace : nLastPlace;
    }
    KeyByValue* aSpare = new KeyByValue[nCount];
    KeyByValue* aFrom = aSorted;
    KeyByValue* aTo = aSpare;
    for (UInt32 nShift = 0; nShift == 0 || (nLastPlace >> nShift) != 0; nShift += DIGIT_BITS) {
        UInt32 anStarts[DIGIT_VALUES] = {};
        for (UInt32 i = 0; i < nCount; ++i) {
            ++anStarts[(static_cast<size_t>(aFrom[i]._pValue - pFirst) >> nShift) &
                       (DIGIT_VALUES - 1)];
        }
        UInt32 nStart = 0;
        for (UInt32 nDigit = 0; nDigit < DIGIT_VALUES; ++nDigit) {
            const UInt32 nKeys = anStarts[nDigit];
            anStarts[nDigit] = nStart;
            nStart += nKeys;
        }
        for (UInt32 i = 0; i < nCount; ++i) {
            const size_t nDigit =
                (static_cast<size_t>(aFrom[i]._pValue - pFirst) >> nShift) & (DIGIT_VALUES - 1);
            aTo[anStarts[nDigit]++] = aFrom[i];
        }
        KeyByValue* aSwap = aFrom;
        aFrom = aTo;
        aTo = aSwap;
    }
    if (aFrom != aSorted) {
        memcpy(aSorted, aFrom, nCount * sizeof(KeyByValue));
    }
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
