// The notes of one table's values for the source writer's comment lines.
#include "archive/ValueNotes.h"

#include <cstring>

CValueNotes::CValueNotes() : _aPos(nullptr), _apNote(nullptr), _nCount(0), _nCapacity(0) {}

CValueNotes::~CValueNotes() {
    delete[] _aPos;
    delete[] _apNote;
}

void CValueNotes::Add(UInt32 iPos, const char* pszNote) {
    if (_nCount == _nCapacity) {
        // The first growth makes room for 16 notes, and later ones add half again, so capacities
        // run 16, 24, 36, 54.
        const UInt32 nCapacity = _nCapacity < 16 ? 16 : _nCapacity + _nCapacity / 2;
        UInt32* aPos = new UInt32[nCapacity];
        const char** apNote = new const char*[nCapacity];
        // Before the first growth both arrays are null, so there is nothing to copy.
        if (_nCount > 0) {
            memcpy(aPos, _aPos, _nCount * sizeof(UInt32));
            memcpy(apNote, _apNote, _nCount * sizeof(const char*));
        }
        delete[] _aPos;
        delete[] _apNote;
        _aPos = aPos;
        _apNote = apNote;
        _nCapacity = nCapacity;
    }
    _aPos[_nCount] = iPos;
    _apNote[_nCount] = pszNote;
    ++_nCount;
}

// Bisects the ascending starts that Add requires; a start noted twice may return either of its
// notes.
const char* CValueNotes::Find(UInt32 iPos) const {
    UInt32 iLow = 0;
    UInt32 iHigh = _nCount;
    while (iLow < iHigh) {
        const UInt32 iMiddle = iLow + (iHigh - iLow) / 2;
        if (_aPos[iMiddle] == iPos) {
            return _apNote[iMiddle];
        }
        if (_aPos[iMiddle] < iPos) {
            iLow = iMiddle + 1;
        } else {
            // The range stays half-open: [iLow, iHigh) holds every start not yet ruled out.
            iHigh = iMiddle;
        }
    }
    return nullptr;
}
