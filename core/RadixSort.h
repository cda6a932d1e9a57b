#pragma once
// A stable sort of records by an unsigned number, eight bits of it a pass from the lowest:
// linear time, and records of one number keep the order they came in.

#include "core/Types.h"

#include <cstring>

// Sorts the nCount records of aRecords by keyOf(record), a number below 2^nKeyBits (at least
// one pass is made), using aSpare (nCount records) between the passes. The result is in
// aRecords.
template <typename Record, typename KeyOf>
void RadixSort(Record* aRecords, Record* aSpare, UInt32 nCount, UInt32 nKeyBits, KeyOf keyOf) {
    const UInt32 DIGIT_BITS = 8;
    const UInt32 DIGIT_VALUES = 1u << DIGIT_BITS;
    Record* aFrom = aRecords;
    Record* aTo = aSpare;
    for (UInt32 nShift = 0; nShift == 0 || nShift < nKeyBits; nShift += DIGIT_BITS) {
        UInt32 anStarts[DIGIT_VALUES] = {};
        for (UInt32 i = 0; i < nCount; ++i) {
            ++anStarts[(static_cast<UInt64>(keyOf(aFrom[i])) >> nShift) & (DIGIT_VALUES - 1)];
        }
        UInt32 nStart = 0;
        for (UInt32 nDigit = 0; nDigit < DIGIT_VALUES; ++nDigit) {
            const UInt32 nRecords = anStarts[nDigit];
            anStarts[nDigit] = nStart;
            nStart += nRecords;
        }
        for (UInt32 i = 0; i < nCount; ++i) {
            const UInt64 nDigit =
                (static_cast<UInt64>(keyOf(aFrom[i])) >> nShift) & (DIGIT_VALUES - 1);
            aTo[anStarts[nDigit]++] = aFrom[i];
        }
        Record* aSwap = aFrom;
        aFrom = aTo;
        aTo = aSwap;
    }
    if (aFrom != aRecords) {
        memcpy(aRecords, aFrom, nCount * sizeof(Record));
    }
}
