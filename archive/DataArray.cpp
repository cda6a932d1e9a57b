// The character block of one table: allocation, release and the reader of a TDAT body.
#include "archive/TevFile.h"

#include "core/FileAccess.h"

#include <cstring>

CDataArray::CDataArray() : _pData(nullptr), _nCount(0), _nCapacity(0) {}

CDataArray::~CDataArray() {
    release();
}

// A capacity whose byte size does not fit the memory manager's 32-bit sizes is refused with
// false, leaving the block empty. A capacity of 0 leaves no array.
bool CDataArray::allocate(UInt32 nCapacity) {
    release();
    if (nCapacity == 0) {
        return true;
    }
    if (nCapacity > 0xFFFFFFFFu / sizeof(TevChar)) {
        return false;
    }
    _pData = new TevChar[nCapacity];
    _nCapacity = nCapacity;
    return true;
}

void CDataArray::release() {
    delete[] _pData;
    _pData = nullptr;
    _nCount = 0;
    _nCapacity = 0;
}

void CDataArray::exchange(CDataArray* pOther) {
    TevChar* pData = _pData;
    const UInt32 nCount = _nCount;
    const UInt32 nCapacity = _nCapacity;
    _pData = pOther->_pData;
    _nCount = pOther->_nCount;
    _nCapacity = pOther->_nCapacity;
    pOther->_pData = pData;
    pOther->_nCount = nCount;
    pOther->_nCapacity = nCapacity;
}

// TDAT body: nBytes / 2 characters, each 2 bytes little-endian; an odd last byte is not read.
// The whole body comes in with one read into the block and is then decoded in place, which is
// safe because character i is decoded from bytes 2i and 2i + 1. A short read keeps the whole
// characters that arrived as the block's count and gives false, so no unread character is
// ever in use. A block held before is released first.
bool CDataArray::readData(UInt32 nBytes, HANDLE hFile) {
    const UInt32 nChars = nBytes / 2;
    if (!allocate(nChars)) {
        return false;
    }
    if (nChars == 0) {
        return true;
    }
    UInt8* pBytes = reinterpret_cast<UInt8*>(_pData);
    const UInt32 nWanted = nChars * 2;
    const UInt32 nDone = readFully(hFile, pBytes, nWanted);
    _nCount = nDone / 2;
    // On a little-endian machine the bytes read are the characters already.
    const UInt16 nProbe = 1;
    UInt8 nFirstByte = 0;
    memcpy(&nFirstByte, &nProbe, 1);
    if (nFirstByte != 1) {
        for (UInt32 i = 0; i < _nCount; ++i) {
            const UInt16 nCode = static_cast<UInt16>(pBytes[2 * i] | pBytes[2 * i + 1] << 8);
            _pData[i] = static_cast<TevChar>(nCode);
        }
    }
    return nDone == nWanted;
}
