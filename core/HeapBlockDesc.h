#pragma once
// The 16-byte descriptor that stands in front of every block of a memory heap, and the flags
// by which the memory manager's users mark how a block was made.

#include "core/Types.h"

struct HeapBlockFlags {
    UInt8 _bIsHeapBlock : 1;        // 1: every descriptor, in use or free
    UInt8 _bIsBoundBlock : 1;       // 2: never allocated or freed (end descriptor, sentinels)
    UInt8 _bAllocatedUsingMgr : 1;  // 4: handed out through the memory manager's front
    UInt8 _bUnused8 : 1;            // 8: not used
    UInt8 _bUnused16 : 1;           // 16: not used
    UInt8 _bAllocatedUsingNew : 1;  // 32: made by operator new or operator new[]
    UInt8 _bIsArray : 1;            // 64: made by operator new[]
    UInt8 _bUnused128 : 1;          // 128: not used
};

struct HeapBlockDesc {
    Int32 _iSize;                // payload bytes, a multiple of 16
    bool _bInUse;                // handed out
    HeapBlockFlags _nbFlags;     // how the block was made
    UInt16 _nMemId;              // memory id; 0xFFFF for blocks of the memory system
    UInt32 _nHint;               // debug word, shown by the leak report
    UInt32 _nPrevLocatedOffset;  // bytes down to the block below in memory; 0 for none
};

static_assert(sizeof(HeapBlockFlags) == 1, "block flags are one byte");
static_assert(sizeof(HeapBlockDesc) == 16, "a block descriptor is 16 bytes");

// The descriptor of a block, 16 bytes below the address that the program holds.
#define _GET_HEAP_DESC(_pMemory) \
    (reinterpret_cast<HeapBlockDesc*>(reinterpret_cast<UInt8*>(_pMemory) - 16))
