#pragma once
// Test support for the memory heaps: a checker that walks a heap's blocks, its ordered free
// list and its bins and verifies every invariant, and read access to the memory manager's
// heaps and figures.

#include "core/HeapBlockDesc.h"
#include "core/MemoryHeap.h"
#include "core/MemoryMgr.h"
#include "core/Types.h"

#include <string>
#include <vector>

// One block of a heap, as the walk from the bottom meets it.
struct HeapBlockView {
    const UInt8* pPayload;  // descriptor + 16
    Int32 iSize;
    bool bInUse;
    UInt8 nFlags;
    UInt16 nMemId;
    UInt32 nHint;
};

class CHeapChecker {
public:
    // Empty when the heap is sound; otherwise the first broken invariant.
    static std::string Check(const CMemoryHeap& heap);
    // Every block from the bottom up, without the end descriptor.
    static std::vector<HeapBlockView> Blocks(const CMemoryHeap& heap);
    // The block whose payload starts at pPayload (read past any poisoning).
    static HeapBlockView Block(const void* pPayload);
    static UInt32 UsedBytes(const CMemoryHeap& heap);
    // Sizes along the ordered free list, head to tail.
    static std::vector<Int32> FreeListSizes(const CMemoryHeap& heap);
    // Payloads in bin i, first to last; empty for a heap without bins.
    static std::vector<const void*> BinPayloads(const CMemoryHeap& heap, int i);
    static UInt32 BinMisses(const CMemoryHeap& heap, int i);
    static UInt32 BinFreeCount(const CMemoryHeap& heap, int i);
    static const void* BinsArray(const CMemoryHeap& heap);
    static const void* FirstBlock(const CMemoryHeap& heap);

    // The memory manager's state.
    static CMemoryHeap& MainHeap() { return CMemoryMgr::_MainHeap; }
    static CMemoryHeap& SmallHeap() { return CMemoryMgr::_SmallHeap; }
    static CMemoryHeap& StaticHeap() { return CMemoryMgr::_StaticHeap; }
    static UInt32 TotalBytes() { return CMemoryMgr::_nTotalBytes; }
    static UInt32 TotalBlocks() { return CMemoryMgr::_nTotalBlocks; }
    static UInt32 MemIdBytes(int nId) { return CMemoryMgr::_pMemIdBytes[nId]; }
    static UInt32 MemIdBlocks(int nId) { return CMemoryMgr::_pMemIdBlocks[nId]; }
    static const void* MemIdArrays(int i) {
        return i == 0 ? CMemoryMgr::_pMemIdBytes : CMemoryMgr::_pMemIdBlocks;
    }
    static int CurrentMemId() { return CMemoryMgr::_nCurrentMemId; }
    static int MemIdStackCount() { return CMemoryMgr::_MemIdStack.count(); }
    // Every heap of the manager sound, and the figures agreeing with the blocks in use.
    static std::string CheckManager();
};
