// Counting one byte value in a buffer.
#include "core/ByteCount.h"

// Blocks of a fixed size whose comparisons the compiler turns into vector code; the bytes
// behind the last block one by one.
UInt32 CountByte(const char* pData, UInt32 nBytes, char c) {
    const UInt32 BLOCK_BYTES = 64;
    UInt32 nCount = 0;
    UInt32 i = 0;
    for (; nBytes - i >= BLOCK_BYTES; i += BLOCK_BYTES) {
        const char* pBlock = pData + i;
        UInt32 nInBlock = 0;
        for (UInt32 k = 0; k < BLOCK_BYTES; ++k) {
            nInBlock += pBlock[k] == c ? 1 : 0;
        }
        nCount += nInBlock;
    }
    for (; i < nBytes; ++i) {
        nCount += pData[i] == c ? 1 : 0;
    }
    return nCount;
}
