#pragma once
// Test support for the memory heaps: a checker that walks a heap's blocks, its ordered free
// list and its bins, or the chains of overflow blocks, and verifies every invariant, and
// access to the memory manager's heaps, overflow blocks and figures.

#include "core/memory/HeapBlockDesc.h"
#include "core/memory/MemoryHeap.h"
#include "core/memory/MemoryMgr.h"
#include "core/memory/OverflowBlocks.h"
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

    // Empty when both chains of the overflow blocks are sound and the figures agree with the
    // blocks in use; otherwise the first broken invariant.
    static std::string Check(const COverflowBlocks& overflow);
    // Payloads of the overflow blocks in use, oldest first; of the retired ones with bRetired.
    static std::vector<const void*> OverflowPayloads(const COverflowBlocks& overflow,
                                                     bool bRetired = false);

    // The memory manager's state.
    static CMemoryHeap& MainHeap() { return CMemoryMgr::_MainHeap; }
    static CMemoryHeap& SmallHeap() { return CMemoryMgr::_SmallHeap; }
    static CMemoryHeap& StaticHeap() { return CMemoryMgr::_StaticHeap; }
    static COverflowBlocks& Overflow() { return CMemoryMgr::_overflow; }
    // True for an overflow block in use.
    static bool IsOverflowBlock(void* pPayload) { return Overflow().Find(pPayload) != nullptr; }
    // The most bytes that the overflow blocks may take; 0 makes the overflow unavailable, so
    // that requests the heaps cannot serve meet the fatal message.
    static void SetOverflowLimit(UInt64 nBytes) { Overflow().SetLimit(nBytes); }
    static UInt32 TotalBytes() { return CMemoryMgr::_nTotalBytes; }
    static UInt32 TotalBlocks() { return CMemoryMgr::_nTotalBlocks; }
    static UInt32 MemIdBytes(int nId) { return CMemoryMgr::_pMemIdBytes[nId]; }
    static UInt32 MemIdBlocks(int nId) { return CMemoryMgr::_pMemIdBlocks[nId]; }
    static const void* MemIdArrays(int i) {
        return i == 0 ? CMemoryMgr::_pMemIdBytes : CMemoryMgr::_pMemIdBlocks;
    }
    static int CurrentMemId() { return CMemoryMgr::_nCurrentMemId; }
    static int MemIdStackCount() { return CMemoryMgr::_MemIdStack.count(); }
    // Every heap of the manager and the overflow blocks sound, and the figures agreeing with
    // the blocks in use.
    static std::string CheckManager();
};
