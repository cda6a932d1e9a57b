#pragma once
// The 16-byte descriptor that stands in front of every block of a memory heap, and the flags
// by which the memory manager's users mark how a block was made.

#include "core/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The sanitizer build poisons descriptors and free space. The code that reads and writes them
// (the heaps, the manager's bookkeeping, the reports, the heap checker of the tests) is left
// uninstrumented; everyone else meets a poisoned byte as an error.
#if defined(TEV_SANITIZE)
#define HEAP_INTERNAL __attribute__((no_sanitize_address))
#else
#define HEAP_INTERNAL
#endif

#define HEAP_DESC_BYTES 16

// The flag values of a descriptor's _nbFlags byte.
#define HEAP_FLAG_HEAP_BLOCK 0x01
#define HEAP_FLAG_BOUND_BLOCK 0x02
#define HEAP_FLAG_USING_MGR 0x04
#define HEAP_FLAG_USING_NEW 0x20
#define HEAP_FLAG_ARRAY 0x40

// A block that the memory manager took from the C runtime while its heaps were not running
// carries these two words in place of its hint and its lower neighbour.
#define HEAP_OUTSIDE_HINT 0x4F555453u
#define HEAP_OUTSIDE_MARK 0x52554E54u
// A block that the memory manager took from the C runtime while its heaps ran but could not
// serve the request (an overflow block) carries one of these in place of its lower neighbour:
// the first while it is in use and booked, the second once a Shutdown has let go of it. No
// mark is a multiple of 16, so no heap block carries one.
#define HEAP_OVERFLOW_MARK 0x4F564552u
#define HEAP_RETIRED_OVERFLOW_MARK 0x4F56524Du

struct HeapBlockFlags {
    UInt8 _bIsHeapBlock : 1;        // 1: every descriptor, in use or free
    UInt8 _bIsBoundBlock : 1;       // 2: never allocated or freed (end descriptor, sentinels)
    UInt8 _bAllocatedUsingMgr : 1;  // 4: handed out through the memory manager's front
    UInt8 _bUnused8 : 1;            // 8: not used
    UInt8 _bUnused16 : 1;           // 16: not used
    UInt8 _bAllocatedUsingNew : 1;  // 32: made by operator new or operator new[]
    UInt8 _bIsArray : 1;            // 64: made by operator new[]
    UInt8 _bUnused128 : 1;          // 128: not used

    // The whole byte, as the HEAP_FLAG_ values.
    HEAP_INTERNAL UInt8 Get() const {
        UInt8 nFlags;
        memcpy(&nFlags, this, 1);
        return nFlags;
    }
    HEAP_INTERNAL void Set(UInt8 nFlags) { memcpy(this, &nFlags, 1); }
};

struct HeapBlockDesc {
    Int32 _iSize;                // payload bytes, a multiple of 16
    bool _bInUse;                // handed out
    HeapBlockFlags _nbFlags;     // how the block was made
    UInt16 _nMemId;              // memory id; 0xFFFF for blocks of the memory system
    UInt32 _nHint;               // debug word, shown by the leak report
    UInt32 _nPrevLocatedOffset;  // bytes down to the block below in memory; 0 for none

    HEAP_INTERNAL UInt8* GetPayload() { return reinterpret_cast<UInt8*>(this) + HEAP_DESC_BYTES; }

    // The block just above in memory (or the end descriptor).
    HEAP_INTERNAL HeapBlockDesc* _GetNextLocatedBlock() {
        return reinterpret_cast<HeapBlockDesc*>(GetPayload() + _iSize);
    }

    // The block just below in memory; null for the first block of a region.
    HEAP_INTERNAL HeapBlockDesc* GetPrevLocatedBlock() {
        if (_nPrevLocatedOffset == 0) {
            return nullptr;
        }
        return reinterpret_cast<HeapBlockDesc*>(reinterpret_cast<UInt8*>(this) -
                                                _nPrevLocatedOffset);
    }

    // pPrev lies below this descriptor in the same region, or is null.
    HEAP_INTERNAL void SetPrevLocatedBlock(const HeapBlockDesc* pPrev) {
        _nPrevLocatedOffset =
            pPrev ? static_cast<UInt32>(reinterpret_cast<uintptr_t>(this) -
                                        reinterpret_cast<uintptr_t>(pPrev))
                  : 0;
    }

    // The in-use byte as stored, for checks on bytes that may not be a descriptor at all.
    HEAP_INTERNAL UInt8 InUseByte() const {
        UInt8 nByte;
        memcpy(&nByte, &_bInUse, 1);
        return nByte;
    }

    HEAP_INTERNAL bool IsOutsideBlock() const {
        return _nHint == HEAP_OUTSIDE_HINT && _nPrevLocatedOffset == HEAP_OUTSIDE_MARK;
    }

    // Marked as a block of the C runtime: an outside block or an overflow block, in use or
    // retired. Its descriptor lies in no heap region.
    HEAP_INTERNAL bool IsRuntimeBlock() const {
        return IsOutsideBlock() || _nPrevLocatedOffset == HEAP_OVERFLOW_MARK ||
               _nPrevLocatedOffset == HEAP_RETIRED_OVERFLOW_MARK;
    }
};

static_assert(sizeof(HeapBlockFlags) == 1, "block flags are one byte");
static_assert(sizeof(HeapBlockDesc) == HEAP_DESC_BYTES, "a block descriptor is 16 bytes");
static_assert(offsetof(HeapBlockDesc, _iSize) == 0, "size first");
static_assert(offsetof(HeapBlockDesc, _bInUse) == 4, "in-use byte at 4");
static_assert(offsetof(HeapBlockDesc, _nbFlags) == 5, "flags at 5");
static_assert(offsetof(HeapBlockDesc, _nMemId) == 6, "memory id at 6");
static_assert(offsetof(HeapBlockDesc, _nHint) == 8, "hint at 8");
static_assert(offsetof(HeapBlockDesc, _nPrevLocatedOffset) == 12, "lower neighbour at 12");

#if defined(TEV_SANITIZE)
// Sanitizer build: marks bytes that no user may touch, and clears the mark again.
void HeapPoison(const void* pMemory, UInt32 nBytes);
void HeapUnpoison(const void* pMemory, UInt32 nBytes);
// Opens the descriptor of a block to its user until the next heap operation, which poisons
// it again (the descriptor of a block from the C runtime is never poisoned).
HeapBlockDesc* HeapOpenDesc(void* pMemory);
void HeapCloseDesc();
#define _GET_HEAP_DESC(_pMemory) (HeapOpenDesc(_pMemory))
#else
inline void HeapPoison(const void*, UInt32) {}
inline void HeapUnpoison(const void*, UInt32) {}
inline void HeapCloseDesc() {}
// The descriptor of a block, 16 bytes below the address that the program holds.
#define _GET_HEAP_DESC(_pMemory) \
    (reinterpret_cast<HeapBlockDesc*>(reinterpret_cast<UInt8*>(_pMemory) - HEAP_DESC_BYTES))
#endif
