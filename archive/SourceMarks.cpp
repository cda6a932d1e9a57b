// Marks of the values of one table for the source writer's comment lines.
#include "archive/SourceMarks.h"

#include <cstring>

CSourceMarks::CSourceMarks()
    : _aGone(nullptr), _nGone(0), _nGoneCapacity(0), _iFirstNew(0), _bHasNew(false) {}

CSourceMarks::~CSourceMarks() {
    delete[] _aGone;
}

void CSourceMarks::Mark(UInt32 iPos, SourceMark eMark) {
    // Only the first value marked new is kept, and later new marks are ignored. SOURCE_MARK_NONE
    // records nothing.
    if (eMark == SOURCE_MARK_NEW && !_bHasNew) {
        _iFirstNew = iPos;
        _bHasNew = true;
    } else if (eMark == SOURCE_MARK_GONE) {
        if (_nGone == _nGoneCapacity) {
            // The gone list first makes room for 16 entries, then grows by half: 24, then 36.
            const UInt32 nCapacity = _nGoneCapacity < 16 ? 16 : _nGoneCapacity + _nGoneCapacity / 2;
            UInt32* aGrown = new UInt32[nCapacity];
            if (_nGone > 0) {
                memcpy(aGrown, _aGone, _nGone * sizeof(UInt32));
            }
            delete[] _aGone;
            _aGone = aGrown;
            _nGoneCapacity = nCapacity;
        }
        _aGone[_nGone++] = iPos;
    }
}

// A binary search over the starts, which are sorted only because callers mark in ascending order.
// With no gone marks the loop never runs and the result is false.
bool CSourceMarks::IsGone(UInt32 iPos) const {
    UInt32 iLow = 0;
    UInt32 iHigh = _nGone;
    while (iLow < iHigh) {
        const UInt32 iMiddle = iLow + (iHigh - iLow) / 2;
        if (_aGone[iMiddle] == iPos) {
            return true;
        }
        if (_aGone[iMiddle] < iPos) {
            iLow = iMiddle + 1;
        } else {
            iHigh = iMiddle;
        }
    }
    return false;
}
