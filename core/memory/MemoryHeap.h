#pragma once
// CMemoryHeap manages one contiguous region that it is given, entirely inside that region:
// blocks tile it from bottom to top, each behind a 16-byte descriptor; free blocks wait in a
// list ordered by size (best fit) and, in a heap with bins, in 64 bins of exact sizes up to
// 1024 bytes. Freeing merges a block with its free neighbours at once. A heap takes no lock.

#include "core/memory/HeapBlockDesc.h"
#include "core/memory/HeapFreeBlockDesc.h"
#include "core/Types.h"

#define HEAP_BIN_COUNT 64
#define HEAP_BIN_MAX_BYTES 1024
#define HEAP_BINS_BYTES 3840
// The largest region and the largest request: sizes stay positive 32-bit values.
#define HEAP_MAX_BYTES 0x7FFFFFF0u
// The fill byte of a fresh region. A region is filled lazily, from the bottom up: every byte
// reads as the fill byte by the time a block that holds it is handed out, so a run touches
// only as much of its region as it uses.
#define HEAP_FILL_BYTE 0x77

// Free blocks of exactly _nBlockSize payload bytes, the most recently filed first.
struct HeapBin {
    HeapFreeBlockDesc _binHead;  // head sentinel, flags 3
    HeapFreeBlockDesc _binTail;  // tail sentinel, flags 3
    UInt32 _nBlockSize;          // 16 * (index + 1)
    UInt32 _nMisses;             // visits of Malloc that found the bin empty
    UInt32 _nFreeCount;          // blocks filed, less the blocks that Malloc took
};

static_assert(sizeof(HeapBin) == 60, "a bin is 60 bytes");
static_assert(sizeof(HeapBin) * HEAP_BIN_COUNT == HEAP_BINS_BYTES, "the bins take 3840 bytes");

class CMemoryHeap {
public:
    // A heap that holds no region: it serves nothing and owns no pointer.
    constexpr CMemoryHeap()
        : _pFirstBlock(nullptr), _pLastBlock(nullptr), _FreeHead(), _FreeTail(),
          _pBins(nullptr), _nUsedBytes(0), _nCurrentMemId(-1), _links(), _nBinMask(0),
          _pUnfilled(nullptr), _bFillBlocks(true) {}
    CMemoryHeap(const CMemoryHeap&) = delete;
    CMemoryHeap& operator=(const CMemoryHeap&) = delete;

    // Takes over nSize bytes at pMemory (16-byte aligned, a multiple of 16, room for one free
    // block and, with bins, for the 3840-byte bins array). False, holding no region, otherwise.
    bool Init(void* pMemory, UInt32 nSize, bool bUseBins);
    // A 16-byte aligned block of at least nSize bytes (0 gives 16), or null when none fits.
    void* Malloc(UInt32 nSize);
    // The same for the region of another heap, which fills it itself as its blocks reach it:
    // the block is not filled here, only the descriptors that this heap writes behind it.
    void* MallocRegion(UInt32 nSize);
    // Releases a block of this heap; null is ignored. A pointer that is no block of this heap
    // in use is reported and left alone. True when a block was released; then the block's
    // size and memory id go to *pnSize and *pnMemId when those are given.
    bool Free(void* _pMemory, UInt32* pnSize = nullptr, UInt16* pnMemId = nullptr);
    // A block of at least nSize bytes holding the old contents: the same block when it is
    // large enough (a block never shrinks), else a new one. Null, with the old block left in
    // place, when no larger block fits or the pointer is no block of this heap in use.
    void* Realloc(void* _pMemory, UInt32 nSize);
    // Sets the block's hint word to 0.
    void SetDebugInfo(void* _pMemory);
    // The memory id (low 16 bits) that the blocks handed out from now on carry.
    void SetCurrentMemId(int nId);
    // The descriptor of a block of this heap that is in use; otherwise a report and null.
    HeapBlockDesc* CheckUsedBlock(void* _pMemory);
    // Forgets the region with every block in it; returns its first byte (null when none).
    void* Detach();
    // Lists every block in use on the debugger's output (see HeapReports.cpp).
    void DumpLeaks() const;

    // True for an address from the first descriptor up to, not including, the end descriptor.
    bool _IsHeapPointer(const void* p) const;
    // The region's size; 0 when the heap holds none.
    UInt32 _GetHeapSize() const;

private:
    friend class CHeapChecker;

    void RegisterMalloc(HeapBlockDesc* _pDesc);
    void FillInBlockData(HeapBlockDesc* _pBlock, HeapBlockDesc* _pNextDesc, UInt32 nSize);
    HeapFreeBlockDesc* _MergeFreeBlock(HeapFreeBlockDesc* _pDesc);
    HeapFreeBlockDesc* TakeFromBins(UInt32 nSize);
    void UpdateBinBit(Int32 iSize);
    bool IsBlockDesc(const HeapBlockDesc* pDesc) const;
    void FillUpTo(const void* pEnd);

    HeapBlockDesc* _pFirstBlock;   // descriptor at the bottom of the region
    HeapBlockDesc* _pLastBlock;    // end descriptor, the region's last 16 bytes
    HeapFreeBlockDesc _FreeHead;   // head sentinel of the ordered free list
    HeapFreeBlockDesc _FreeTail;   // tail sentinel, _iSize 0x7FFFFFFF
    HeapBin* _pBins;               // the 64 bins inside the region, or null
    UInt32 _nUsedBytes;            // _iSize + 16 over the blocks in use
    int _nCurrentMemId;            // low 16 bits become each new block's _nMemId
    HeapLinks _links;              // what the free lists' link codes are relative to
    UInt64 _nBinMask;              // bit i set while bin i holds a block
    UInt8* _pUnfilled;             // the region is filled below here, not yet above
    bool _bFillBlocks;             // blocks handed out are filled (not for MallocRegion)
};
