// A growing block of bytes.
#include "translation/ByteBuffer.h"

#include <cstring>

CByteBuffer::CByteBuffer() : _pData(nullptr), _nSize(0), _nCapacity(0) {}

CByteBuffer::~CByteBuffer() {
    delete[] _pData;
}

// Grows by half again at least, so that appending byte by byte stays linear.
void CByteBuffer::reserve(UInt32 nMore) {
    // When there is already enough free room, nothing moves.
    if (_nCapacity - _nSize >= nMore) {
        return;
    }
    // Capacity starts at 256 bytes and then grows by half again, unless the request is larger:
    // size 256 of 256 needing 1 grows to 384, and needing 1000 grows to 1256.
    UInt32 nCapacity = _nCapacity < 256 ? 256 : _nCapacity + _nCapacity / 2;
    if (nCapacity - _nSize < nMore) {
        nCapacity = _nSize + nMore;
    }
    char* pGrown = new char[nCapacity];
    // Only the used bytes are copied into the new block.
    if (_nSize > 0) {
        memcpy(pGrown, _pData, _nSize);
    }
    delete[] _pData;
    _pData = pGrown;
    _nCapacity = nCapacity;
}

void CByteBuffer::Append(const void* pData, UInt32 nBytes) {
    // Returning before reserve keeps an empty append from allocating or copying from pData.
    if (nBytes == 0) {
        return;
    }
    reserve(nBytes);
    memcpy(_pData + _nSize, pData, nBytes);
    _nSize += nBytes;
}

void CByteBuffer::AppendByte(UInt8 nByte) {
    reserve(1);
    _pData[_nSize++] = static_cast<char>(nByte);
}

void CByteBuffer::AppendText(const char* pszText) {
    Append(pszText, static_cast<UInt32>(strlen(pszText)));
}
