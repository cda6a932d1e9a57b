#pragma once
// The memory manager: the process-wide front through which the program gets and returns
// memory, over heaps of its own and, when those are full, over the C runtime. Blocks from
// Malloc and Realloc must be marked by the caller with
// _GET_HEAP_DESC(p)->_nbFlags._bAllocatedUsingMgr = 1 right after the call.

#include "core/memory/HeapBlockDesc.h"
#include "core/memory/MemoryHeap.h"
#include "core/memory/OverflowBlocks.h"
#include "core/Stack.h"
#include "core/Types.h"
#include "platform/Win32.h"

#define MEMID_SYSTEM 0xFFFF
#define MEMID_COUNT 33

// Test hook of the memory manager, null in production: asked before each Malloc and Realloc
// while the manager runs; true fails that request as if no memory were left, so the fatal
// message asks the user and a retry is served as usual.
struct MemoryHooks {
    bool (*pfnFailAllocation)(UInt32 nSize);
};
extern MemoryHooks g_MemoryHooks;

class CMemoryMgr {
public:
    // Start-up: the three heaps, the lock, the statistics; the current memory id becomes 1.
    // A second call while the manager runs is reported and changes nothing.
    static void Init();
    // Leak reports of the small heap, the main heap and the overflow blocks, then the heaps
    // stop serving. Safe to call again, and before Init; Init may follow to start afresh.
    static void Shutdown();
    // A block of at least nSize bytes; never null. When no heap can serve the request, the C
    // runtime gives it as an overflow block (booked and released like any other); only when
    // that fails too does the fatal message ask the user, and once it is silenced the run
    // ends with status 1.
    static void* Malloc(UInt32 nSize);
    // Releases a block of any heap or an overflow block; null is ignored.
    static void Free(void* _pMemory);
    // A block of at least nSize bytes holding the old contents, with the old block's memory
    // id; null _pMemory works as Malloc. A block that the heaps cannot grow moves to an
    // overflow block; an overflow block stays while it is large enough.
    static void* Realloc(void* _pMemory, UInt32 nSize);
    static void PushMemId(int nId);
    static void PopMemId();
    // True for a pointer into a region that a Shutdown retired: its block went with the heap,
    // its descriptor is no longer read, and releasing it does nothing.
    static bool IsRetired(const void* _pMemory);
    // Ends the run as out of memory: the error line, the outputs finished, the failure status.
    // Also for a caller whose request is too large for a block size to count.
    [[noreturn]] static void EndOutOfMemory(UInt32 nSize);

private:
    friend class CHeapChecker;

    static bool IsRunning();
    static void EnterLock();
    static void LeaveLock();
    static CMemoryHeap* HeapOf(const void* _pMemory);
    static void* AllocBlock(UInt32 nSize, CMemoryHeap** ppHeap);
    static void* ReallocBlock(CMemoryHeap* pHeap, void* _pMemory, UInt32 nSize,
                              CMemoryHeap** ppHeap);
    static void* _ReallocInHeaps(void* _pMemory, UInt32 nSize, CMemoryHeap** ppHeap);
    static void* MoveBlock(CMemoryHeap* pFrom, void* _pMemory, CMemoryHeap* pTo, UInt32 nSize);
    static void* ReallocHeapBlock(CMemoryHeap* pHeap, void* _pMemory, UInt32 nSize);
    static void ReleaseOutsideHeaps(void* _pMemory);
    static void* ReallocOutsideHeaps(void* _pMemory, UInt32 nSize);
    static void Book(const HeapBlockDesc* pDesc);
    static void Unbook(UInt32 nSize, UInt16 nMemId);
    static void SetHeapMemIds(int nId);

    static CMemoryHeap _MainHeap;          // 64 MiB from the C runtime, no bins
    static CMemoryHeap _SmallHeap;         // 2,150,400 bytes of the main heap, with bins
    static CMemoryHeap _StaticHeap;        // 16 KiB of static data, no bins, never allocated from
    static COverflowBlocks _overflow;      // from the C runtime when the heaps cannot serve
    static CRITICAL_SECTION _Lock;         // held by Malloc, Free and Realloc
    static int _nCurrentMemId;             // id of the blocks allocated now
    static CStack<int, 16> _MemIdStack;    // saved ids
    static UInt32 _nTotalBytes;            // blocks in use with their descriptors
    static UInt32 _nTotalBlocks;           // blocks in use
    static UInt32* _pMemIdBytes;           // bytes in use by memory id 0 to 32
    static UInt32* _pMemIdBlocks;          // blocks in use by memory id 0 to 32
};
