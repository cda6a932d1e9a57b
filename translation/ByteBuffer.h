#pragma once
// A block of bytes that grows as it is written: an updated source is built here whole, so
// that it can be compared with the file and written only when it differs.

#include "core/Types.h"

class CByteBuffer {
public:
    CByteBuffer();
    ~CByteBuffer();
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;

    void Append(const void* pData, UInt32 nBytes);
    void AppendByte(UInt8 nByte);
    void AppendText(const char* pszText);
    const char* GetData() const { return _pData; }
    UInt32 GetSize() const { return _nSize; }

private:
    void reserve(UInt32 nMore);

    char* _pData;  // owned, or null while empty
    UInt32 _nSize;
    UInt32 _nCapacity;
};
