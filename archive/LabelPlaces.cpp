// The places of a compiled source's labels.
#include "archive/LabelPlaces.h"

CLabelPlaces::CLabelPlaces() : _aPlaces(nullptr), _nCount(0), _nCapacity(0) {}

CLabelPlaces::~CLabelPlaces() {
    delete[] _aPlaces;
}

// Drops any places held before and makes room for nCapacity. A capacity of 0 leaves no array.
void CLabelPlaces::Reset(UInt32 nCapacity) {
    delete[] _aPlaces;
    _aPlaces = nCapacity > 0 ? new LabelPlace[nCapacity] : nullptr;
    _nCount = 0;
    _nCapacity = nCapacity;
}

// Once the capacity set by Reset is full, further places are not kept.
void CLabelPlaces::Add(const LabelPlace& place) {
    if (_nCount < _nCapacity) {
        _aPlaces[_nCount++] = place;
    }
}

// Lower-bound binary search, which needs places added in rising _nValueOffset order. For offsets
// 4, 9, 9, 15 and a search for 9, it ends at index 1, the first match.
const LabelPlace* CLabelPlaces::FindByValue(UInt32 nValueOffset) const {
    UInt32 nLow = 0;
    UInt32 nHigh = _nCount;
    while (nLow < nHigh) {
        const UInt32 nMiddle = nLow + (nHigh - nLow) / 2;
        if (_aPlaces[nMiddle]._nValueOffset < nValueOffset) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle;
        }
    }
    return nLow < _nCount && _aPlaces[nLow]._nValueOffset == nValueOffset ? &_aPlaces[nLow]
                                                                          : nullptr;
}
