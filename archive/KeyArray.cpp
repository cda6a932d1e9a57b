// The keys of one table: allocation, release and the binary search by key name.
#include "archive/KeyArray.h"

#include "core/Report.h"
#include "names/KeyDatabase.h"

CKeyArray::CKeyArray() : _pKeys(nullptr), _nCount(0), _nCapacity(0) {}

CKeyArray::~CKeyArray() {
    Release();
}

// The search takes the low 16 bits of the count as a signed 16-bit number for its last index,
// so it reaches the first 32768 entries of a table whose count is at most that; the keys of a
// table of 32769 to 65535 entries are not found at all. The indices are then stepped in int,
// so a search can neither wrap around nor leave the array.
KeyEntry* CKeyArray::Search(const char* pszKey, bool* _pbFound) const {
    ASSERT(nullptr != _pbFound);
    const UInt32 nHash = hashKeyName(pszKey);
    int iLow = 0;
    int iHigh = static_cast<Int16>(static_cast<UInt16>(_nCount) - 1);
    while (iLow <= iHigh) {
        const int iMiddle = (iLow + iHigh) / 2;
        const UInt32 nMiddleHash = _pKeys[iMiddle]._nHash;
        if (nMiddleHash == nHash) {
            if (_pbFound) {
                *_pbFound = true;
            }
            return &_pKeys[iMiddle];
        }
        if (nHash > nMiddleHash) {
            iLow = iMiddle + 1;
        } else {
            iHigh = iMiddle - 1;
        }
    }
    if (_pbFound) {
        *_pbFound = false;
    }
    return nullptr;
}

// A capacity whose byte size does not fit the memory manager's 32-bit sizes is refused with
// false, leaving the array empty. A capacity of 0 leaves no array.
bool CKeyArray::Allocate(UInt32 nCapacity) {
    Release();
    if (nCapacity == 0) {
        return true;
    }
    if (nCapacity > 0xFFFFFFFFu / sizeof(KeyEntry)) {
        return false;
    }
    _pKeys = new KeyEntry[nCapacity];
    _nCapacity = nCapacity;
    return true;
}

void CKeyArray::Release() {
    delete[] _pKeys;
    _pKeys = nullptr;
    _nCount = 0;
    _nCapacity = 0;
}
