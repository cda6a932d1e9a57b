#pragma once
// Overflow blocks: what the memory manager takes from the C runtime while it runs and its
// heaps cannot serve a request. Each block is an allocation of its own, with the usual 16-byte
// descriptor in front of its payload and, in front of that, a link record that chains the
// blocks in use, so that a release can be checked and the leak report can list them. No lock:
// the memory manager serialises.

#include "core/memory/HeapBlockDesc.h"
#include "core/Types.h"

// The links of one overflow block, 16 bytes in front of its descriptor, which keeps the
// payload 16-byte aligned.
struct alignas(16) OverflowLink {
    OverflowLink* _pNext;  // next block in the chain, or the chain's head
    OverflowLink* _pPrev;  // previous block in the chain, or the chain's head

    // The descriptor of this link's block, right above the link record.
    HEAP_INTERNAL HeapBlockDesc* GetDesc() {
        return reinterpret_cast<HeapBlockDesc*>(reinterpret_cast<UInt8*>(this) +
                                                sizeof(OverflowLink));
    }
};

static_assert(sizeof(OverflowLink) == 16, "an overflow link record is 16 bytes");

class COverflowBlocks {
public:
    constexpr COverflowBlocks()
        : _liveHead{&_liveHead, &_liveHead}, _retiredHead{&_retiredHead, &_retiredHead},
          _nUsedBytes(0), _nBlocks(0), _nLimitBytes(~UInt64(0)) {}
    COverflowBlocks(const COverflowBlocks&) = delete;
    COverflowBlocks& operator=(const COverflowBlocks&) = delete;

    // A block of at least nSize bytes (0 gives 16) with memory id nMemId, in use, hint 0, flags
    // _bIsHeapBlock; null when the C runtime cannot give it or it would pass the limit.
    void* Malloc(UInt32 nSize, int nMemId);
    // The descriptor of a block of this chain in use; null for any other pointer (nothing is
    // reported: the caller goes on to its other checks).
    HeapBlockDesc* Find(void* _pMemory);
    // True for a block that Retire let go of and no release has taken back yet.
    bool IsRetired(void* _pMemory);
    // Gives a block of the chain, or a retired one, back to the C runtime.
    void Free(void* _pMemory);
    // Lets go of every block in use: they stay readable, leave the figures, and a later
    // release gives them back to the C runtime without touching any figure.
    void Retire();
    // Blocks in use: their payloads and descriptors (the link records are not counted).
    UInt64 UsedBytes() const { return _nUsedBytes; }
    UInt32 BlockCount() const { return _nBlocks; }
    // The most bytes, UsedBytes included, that the blocks in use may take; no limit at start.
    void SetLimit(UInt64 nBytes) { _nLimitBytes = nBytes; }
    // Lists every block in use on the debugger's output (see HeapReports.cpp).
    void DumpLeaks() const;

private:
    friend class CHeapChecker;

    OverflowLink* LinkOf(void* _pMemory, UInt32 nMark);
    void Unlink(OverflowLink* pLink);

    OverflowLink _liveHead;     // head of the chain of blocks in use, oldest first
    OverflowLink _retiredHead;  // head of the chain of blocks that Retire let go of
    UInt64 _nUsedBytes;         // _iSize + 16 over the blocks in use
    UInt32 _nBlocks;            // blocks in use
    UInt64 _nLimitBytes;        // the most that _nUsedBytes may reach
};
