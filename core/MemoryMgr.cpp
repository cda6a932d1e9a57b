// Interim memory manager over the C runtime, with the block descriptor in front of each
// block, until the heaps of the program's own take over.
#include "core/MemoryMgr.h"

#include <cstdlib>
#include <cstring>

void CMemoryMgr::Init() {}
void CMemoryMgr::Shutdown() {}
void CMemoryMgr::PushMemId(int) {}
void CMemoryMgr::PopMemId() {}

void* CMemoryMgr::Malloc(UInt32 nSize) {
    UInt32 nRounded = (nSize + 15u) & ~15u;
    if (nRounded == 0) {
        nRounded = 16;
    }
    UInt8* pBlock = static_cast<UInt8*>(aligned_alloc(16, nRounded + 16u));
    if (!pBlock) {
        abort();
    }
    memset(pBlock, 0, 16);
    HeapBlockDesc* pDesc = reinterpret_cast<HeapBlockDesc*>(pBlock);
    pDesc->_iSize = static_cast<Int32>(nRounded);
    pDesc->_bInUse = true;
    pDesc->_nbFlags._bIsHeapBlock = 1;
    return pBlock + 16;
}

void CMemoryMgr::Free(void* _pMemory) {
    if (_pMemory) {
        free(_GET_HEAP_DESC(_pMemory));
    }
}

void* CMemoryMgr::Realloc(void* _pMemory, UInt32 nSize) {
    if (!_pMemory) {
        return Malloc(nSize);
    }
    const UInt32 nOld = static_cast<UInt32>(_GET_HEAP_DESC(_pMemory)->_iSize);
    if (nOld >= nSize) {
        return _pMemory;
    }
    void* pNew = Malloc(nSize);
    memcpy(pNew, _pMemory, nOld);
    Free(_pMemory);
    return pNew;
}
