#pragma once
// The memory manager: the process-wide front through which the program gets and returns
// memory, over heaps of its own. Blocks from Malloc and Realloc must be marked by the caller
// with _GET_HEAP_DESC(p)->_nbFlags._bAllocatedUsingMgr = 1 right after the call.

#include "core/HeapBlockDesc.h"
#include "core/Types.h"

#define MEMID_SYSTEM 0xFFFF

class CMemoryMgr {
public:
    static void Init();
    static void Shutdown();
    static void* Malloc(UInt32 nSize);
    static void Free(void* _pMemory);
    static void* Realloc(void* _pMemory, UInt32 nSize);
    static void PushMemId(int nId);
    static void PopMemId();
};
