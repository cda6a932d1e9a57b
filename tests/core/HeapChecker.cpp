// The heap checker: every block tiles the region, every free block sits in exactly one list,
// the lists are linked both ways and ordered, the overflow chains are linked both ways and
// marked, and the figures add up.
#include "tests/core/HeapChecker.h"

#include "core/memory/HeapFreeBlockDesc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

// The checker walks the heaps of the running memory manager too: whatever it collects during
// a walk comes from the C runtime, so that the walk never changes the heap it reads.
template <typename T>
struct MallocAllocator {
    // A minimal standard allocator for std::vector: allocate takes raw memory from malloc for n
    // elements, and deallocate hands it back with free, so containers built on it never go through
    // the manager's heaps.
    typedef T value_type;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(malloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { free(p); }
    // Every instance compares equal, so memory taken through one copy, or through a rebound copy
    // for another element type, may be released through any other.
    bool operator==(const MallocAllocator&) const { return true; }
    bool operator!=(const MallocAllocator&) const { return false; }
};

// Every container filled during a walk uses this alias; a result handed back to a caller is copied
// into an ordinary std::vector only after the walk has finished.
template <typename T>
using WalkVector = std::vector<T, MallocAllocator<T>>;

// Sorted addresses of free blocks, found by binary search.
bool contains(const WalkVector<uintptr_t>& sorted, uintptr_t n) {
    // binary_search needs the vector in ascending order; the tiling walk in Check pushes
    // free-block addresses as it climbs the region, so they are sorted without a sort.
    return std::binary_search(sorted.begin(), sorted.end(), n);
}

// Addresses become integers so that descriptors can be compared, subtracted and searched as plain
// numbers.
uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// The payload starts HEAP_DESC_BYTES past the descriptor. Any nonzero in-use byte reads as in use
// here, so Check reads InUseByte itself to reject values above 1.
HEAP_INTERNAL HeapBlockView viewOf(const HeapBlockDesc* pDesc) {
    HeapBlockView view;
    view.pPayload = reinterpret_cast<const UInt8*>(pDesc) + HEAP_DESC_BYTES;
    view.iSize = pDesc->_iSize;
    view.bInUse = pDesc->InUseByte() != 0;
    view.nFlags = pDesc->_nbFlags.Get();
    view.nMemId = pDesc->_nMemId;
    view.nHint = pDesc->_nHint;
    return view;
}

// Walks one list from its head sentinel to its tail sentinel; every member must be a free
// block of the walk (pFree) met for the first time, linked back to its predecessor.
// pSeen collects the members of every list walked so far.
HEAP_INTERNAL const char* walkList(const HeapLinks& links, const HeapFreeBlockDesc* pHead,
                                   const HeapFreeBlockDesc* pTail,
                                   const WalkVector<uintptr_t>& freeBlocks,
                                   WalkVector<uintptr_t>* pSeen,
                                   WalkVector<Int32>* pSizes) {
    // The sentinels are checked before any member is read, so a list with damaged ends is reported
    // as such rather than as a broken member.
    if (pHead->_nbFlags.Get() != 3 || pTail->_nbFlags.Get() != 3) {
        return "sentinel flags are not 3";
    }
    if (pTail->_iSize != 0x7FFFFFFF) {
        return "tail sentinel size is not 0x7FFFFFFF";
    }
    const HeapFreeBlockDesc* pPrev = pHead;
    const HeapFreeBlockDesc* pNode = pHead->GetNext(links);
    while (pNode != pTail) {
        if (!pNode) {
            return "broken next link";
        }
        // Only descriptors that the tiling walk found free pass, so a link into the middle of a
        // block or to a block in use is caught.
        if (!contains(freeBlocks, addressOf(pNode))) {
            return "a member is not a free block of the heap";
        }
        // pSeen is shared by every list walked so far. Once it holds as many entries as there are
        // free blocks, any further member must repeat one, which also ends a cycle that never
        // reaches the tail: with 5 free blocks the walk stops at the sixth member.
        if (pSeen->size() >= freeBlocks.size()) {
            return "more members than free blocks: a block is linked twice";
        }
        // Each member's back link must name the node the walk came from; the first member's must
        // name the head.
        if (pNode->GetPrev(links) != pPrev) {
            return "a prev link is wrong";
        }
        // Fields go to the containers as copies: their code reads what it is given.
        const Int32 iSize = pNode->_iSize;
        pSeen->push_back(addressOf(pNode));
        pSizes->push_back(iSize);
        pPrev = pNode;
        pNode = pNode->GetNext(links);
    }
    // The tail's back link must name the last member, or the head itself when the list is empty.
    if (pTail->GetPrev(links) != pPrev) {
        return "the tail's prev link is wrong";
    }
    // Null means the list is sound; callers prefix any message with the list's name.
    return nullptr;
}

// One snapshot of a heap's blocks, taken without allocating from any heap.
HEAP_INTERNAL void snapshot(const HeapBlockDesc* pFirst, const HeapBlockDesc* pLast,
                            WalkVector<HeapBlockView>* pBlocks) {
    // Two passes over the same blocks: the first only counts, so that the reserve allows the
    // second to fill the vector with one allocation.
    size_t nBlocks = 0;
    for (const HeapBlockDesc* pDesc = pFirst; pDesc && pDesc < pLast;
         pDesc = const_cast<HeapBlockDesc*>(pDesc)->_GetNextLocatedBlock()) {
        ++nBlocks;
        // A size under 16 stops the walk after the block is counted. The second pass breaks at the
        // same block, so both passes see the same number of blocks.
        if (pDesc->_iSize < 16) {
            break;
        }
    }
    pBlocks->reserve(nBlocks);
    for (const HeapBlockDesc* pDesc = pFirst; pDesc && pDesc < pLast;
         pDesc = const_cast<HeapBlockDesc*>(pDesc)->_GetNextLocatedBlock()) {
        pBlocks->push_back(viewOf(pDesc));
        if (pDesc->_iSize < 16) {
            break;
        }
    }
}

}  // namespace

HEAP_INTERNAL std::string CHeapChecker::Check(const CMemoryHeap& heap) {
    // A heap with no region is sound only when it books no used bytes and has no bins array.
    if (!heap._pFirstBlock) {
        if (heap._nUsedBytes != 0 || heap._pBins) {
            return "a heap without region has figures";
        }
        return "";
    }
    const uintptr_t nFirst = addressOf(heap._pFirstBlock);
    const uintptr_t nLast = addressOf(heap._pLastBlock);
    // Both the first descriptor and the distance to the end descriptor must be multiples of 16: a
    // span of 4080 bytes passes as 255 × 16, while one of 4088 fails.
    if (nFirst % 16 != 0 || (nLast - nFirst) % 16 != 0) {
        return "region is not on the 16-byte grid";
    }

    // The tiling, from the bottom to the end descriptor.
    WalkVector<uintptr_t> freeBlocks;
    // nUsed sums size plus descriptor for every block in use, to be compared with _nUsedBytes
    // after the walk.
    UInt32 nUsed = 0;
    const HeapBlockDesc* pPrev = nullptr;
    bool bPrevFree = false;
    const HeapBlockDesc* pDesc = heap._pFirstBlock;
    size_t nIndex = 0;
    const char* pszError = nullptr;
    while (addressOf(pDesc) < nLast) {
        const HeapBlockView view = viewOf(pDesc);
        // The checks run in a fixed order and only the first failure is reported. The size test
        // also bounds each block so that its payload ends at or below the end descriptor, which
        // keeps the step to the next block inside the region.
        if (pDesc->InUseByte() > 1) {
            pszError = "in-use byte is not 0 or 1";
        } else if (view.nFlags & HEAP_FLAG_BOUND_BLOCK || !(view.nFlags & HEAP_FLAG_HEAP_BLOCK)) {
            pszError = "flags are not those of a heap block";
        } else if (view.iSize < 16 || view.iSize % 16 != 0 ||
                   static_cast<uintptr_t>(view.iSize) >
                       nLast - addressOf(pDesc) - HEAP_DESC_BYTES) {
            pszError = "size does not tile the region";
        } else if (const_cast<HeapBlockDesc*>(pDesc)->GetPrevLocatedBlock() != pPrev) {
            pszError = "lower neighbour link is wrong";
        } else if (!view.bInUse && bPrevFree) {
            // Two free neighbours mean a release did not merge them.
            pszError = "two free blocks side by side";
        }
        if (pszError) {
            std::ostringstream error;
            // The message gives the block's index and its offset from the first descriptor, so a
            // failing test can point at the block.
            error << "block " << nIndex << " at offset " << addressOf(pDesc) - nFirst
                  << " (size " << view.iSize << "): " << pszError;
            return error.str();
        }
        // Free blocks are recorded in address order for the list walks. Blocks in use add their
        // descriptor as well as their payload.
        if (view.bInUse) {
            nUsed += static_cast<UInt32>(view.iSize) + HEAP_DESC_BYTES;
        } else {
            freeBlocks.push_back(addressOf(pDesc));
        }
        // The lower-neighbour state carries over to the next block; pPrev stays null only for the
        // first block.
        bPrevFree = !view.bInUse;
        pPrev = pDesc;
        pDesc = const_cast<HeapBlockDesc*>(pDesc)->_GetNextLocatedBlock();
        ++nIndex;
    }
    // The walk must stop exactly on the end descriptor.
    if (addressOf(pDesc) != nLast) {
        return "the walk passes the end descriptor";
    }
    const HeapBlockDesc* pEnd = heap._pLastBlock;
    // When the region holds no block before the end descriptor, pPrev is still null, and the end
    // descriptor's lower link must be null as well.
    if (pEnd->_iSize != 0 || pEnd->InUseByte() != 1 || pEnd->_nbFlags.Get() != 3 ||
        pEnd->_nMemId != 0xFFFF) {
        return "end descriptor is not size 0, in use, flags 3, id 0xFFFF";
    }
    if (const_cast<HeapBlockDesc*>(pEnd)->GetPrevLocatedBlock() != pPrev) {
        return "end descriptor's lower neighbour link is wrong";
    }
    if (nUsed != heap._nUsedBytes) {
        return "used bytes " + std::to_string(heap._nUsedBytes) + " but blocks in use take " +
               std::to_string(nUsed);
    }

    // The lists: the ordered list ascending, every bin of its own size, every free block once.
    WalkVector<uintptr_t> seen;
    // walkList refuses to grow seen past the number of free blocks, so these reserves are never
    // outgrown.
    seen.reserve(freeBlocks.size());
    WalkVector<Int32> sizes;
    sizes.reserve(freeBlocks.size());
    // The ordered list is walked first, with seen still empty.
    pszError = walkList(heap._links, &heap._FreeHead, &heap._FreeTail, freeBlocks, &seen, &sizes);
    if (pszError) {
        return std::string("ordered list: ") + pszError;
    }
    // Equal neighbours are allowed; only a larger size before a smaller one fails.
    for (size_t i = 1; i < sizes.size(); ++i) {
        if (sizes[i - 1] > sizes[i]) {
            return "ordered list is not ascending";
        }
    }
    // The ordered list of a heap with bins may hold blocks below 1024 bytes: the rest that
    // Init leaves behind the bins array is filed before the bins exist.
    if (heap._pBins) {
        // Bin i holds blocks of exactly 16 × (i + 1) bytes, so bin 0 holds 16 and bin 2 holds 48.
        // Each size must also stay below HEAP_BIN_MAX_BYTES.
        for (int i = 0; i < HEAP_BIN_COUNT; ++i) {
            const HeapBin& bin = heap._pBins[i];
            if (bin._nBlockSize != static_cast<UInt32>(16 * (i + 1))) {
                return "bin " + std::to_string(i) + " has the wrong block size";
            }
            // sizes is cleared for each bin but seen is kept, so the count bound in walkList
            // covers all lists together.
            sizes.clear();
            pszError =
                walkList(heap._links, &bin._binHead, &bin._binTail, freeBlocks, &seen, &sizes);
            if (pszError) {
                return "bin " + std::to_string(i) + ": " + pszError;
            }
            for (Int32 iSize : sizes) {
                if (iSize != 16 * (i + 1) || iSize >= HEAP_BIN_MAX_BYTES) {
                    return "bin " + std::to_string(i) + " holds a block of " +
                           std::to_string(iSize);
                }
            }
            // Bit i of _nBinMask must be set exactly when bin i holds a block: with blocks only in
            // bins 2 and 9, only bits 2 and 9 are set.
            if (((heap._nBinMask >> i) & 1u) != (sizes.empty() ? 0u : 1u)) {
                return "bin " + std::to_string(i) + ": the occupancy bit is wrong";
            }
        }
    } else if (heap._nBinMask != 0) {
        return "a heap without bins has occupancy bits";
    }
    // walkList only bounds the count, so a block reached from two lists is found here after
    // sorting.
    std::sort(seen.begin(), seen.end());
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
        return "a free block is linked twice";
    }
    // Every entry in seen is a free block and none repeats, so the difference counts the unlisted
    // ones: 7 free blocks with 5 seen gives "2 free blocks are in no list".
    if (seen.size() != freeBlocks.size()) {
        return std::to_string(freeBlocks.size() - seen.size()) + " free blocks are in no list";
    }
    return "";
}

// The copy into a std::vector is made only after the snapshot is complete.
std::vector<HeapBlockView> CHeapChecker::Blocks(const CMemoryHeap& heap) {
    WalkVector<HeapBlockView> blocks;
    snapshot(heap._pFirstBlock, heap._pLastBlock, &blocks);
    return std::vector<HeapBlockView>(blocks.begin(), blocks.end());
}

// Steps back from the payload by the descriptor's size and reads the descriptor there.
HEAP_INTERNAL HeapBlockView CHeapChecker::Block(const void* pPayload) {
    return viewOf(reinterpret_cast<const HeapBlockDesc*>(static_cast<const UInt8*>(pPayload) -
                                                         HEAP_DESC_BYTES));
}

UInt32 CHeapChecker::UsedBytes(const CMemoryHeap& heap) {
    return heap._nUsedBytes;
}

// Walks from the head's next link and stops at the tail or at a null link, without any of Check's
// tests.
HEAP_INTERNAL std::vector<Int32> CHeapChecker::FreeListSizes(const CMemoryHeap& heap) {
    WalkVector<Int32> sizes;
    for (const HeapFreeBlockDesc* pNode = heap._FreeHead.GetNext(heap._links);
         pNode && pNode != &heap._FreeTail; pNode = pNode->GetNext(heap._links)) {
        const Int32 iSize = pNode->_iSize;
        sizes.push_back(iSize);
    }
    return std::vector<Int32>(sizes.begin(), sizes.end());
}

// Payloads lie HEAP_DESC_BYTES past each node; a heap without bins yields an empty vector.
HEAP_INTERNAL std::vector<const void*> CHeapChecker::BinPayloads(const CMemoryHeap& heap, int i) {
    WalkVector<const void*> payloads;
    if (heap._pBins) {
        const HeapBin& bin = heap._pBins[i];
        for (const HeapFreeBlockDesc* pNode = bin._binHead.GetNext(heap._links);
             pNode && pNode != &bin._binTail; pNode = pNode->GetNext(heap._links)) {
            payloads.push_back(reinterpret_cast<const UInt8*>(pNode) + HEAP_DESC_BYTES);
        }
    }
    return std::vector<const void*>(payloads.begin(), payloads.end());
}

HEAP_INTERNAL UInt32 CHeapChecker::BinMisses(const CMemoryHeap& heap, int i) {
    return heap._pBins[i]._nMisses;
}

HEAP_INTERNAL UInt32 CHeapChecker::BinFreeCount(const CMemoryHeap& heap, int i) {
    return heap._pBins[i]._nFreeCount;
}

const void* CHeapChecker::BinsArray(const CMemoryHeap& heap) {
    return heap._pBins;
}

const void* CHeapChecker::FirstBlock(const CMemoryHeap& heap) {
    return heap._pFirstBlock;
}

namespace {

// Walks one chain of overflow blocks from its head; every member linked back to its
// predecessor and its descriptor that of a block in use with the given mark.
HEAP_INTERNAL const char* walkChain(OverflowLink* pHead, UInt32 nMark,
                                    WalkVector<HeapBlockView>* pBlocks) {
    // The chain is a ring that closes on its head, so the walk ends on reaching the head again
    // instead of a tail sentinel.
    const OverflowLink* pPrev = pHead;
    for (OverflowLink* pLink = pHead->_pNext; pLink != pHead; pLink = pLink->_pNext) {
        // A null or wrong link is reported before the node's descriptor is read.
        if (!pLink || pLink->_pPrev != pPrev) {
            return "a link is wrong";
        }
        if (addressOf(pLink) % 16 != 0) {
            return "a link record is not on the 16-byte grid";
        }
        const HeapBlockDesc* pDesc = pLink->GetDesc();
        const HeapBlockView view = viewOf(pDesc);
        // The mark is read from _nPrevLocatedOffset: Check passes HEAP_OVERFLOW_MARK for the chain
        // in use and HEAP_RETIRED_OVERFLOW_MARK for the retired one.
        if (pDesc->_nPrevLocatedOffset != nMark) {
            return "a block does not carry the chain's mark";
        }
        if (pDesc->InUseByte() != 1 || !(view.nFlags & HEAP_FLAG_HEAP_BLOCK) ||
            (view.nFlags & HEAP_FLAG_BOUND_BLOCK)) {
            return "a block is not marked in use with the flags of a heap block";
        }
        if (view.iSize < 16 || view.iSize % 16 != 0) {
            return "a block's size is not a multiple of 16";
        }
        pBlocks->push_back(view);
        pPrev = pLink;
    }
    // The head's back link must name the last node, closing the ring.
    if (pHead->_pPrev != pPrev) {
        return "the head's prev link is wrong";
    }
    return nullptr;
}

// The blocks of one chain of overflow blocks, from its head.
HEAP_INTERNAL void overflowSnapshot(const OverflowLink* pChainHead,
                                    WalkVector<HeapBlockView>* pBlocks) {
    // Like snapshot, this reads the chain without checks and stops on a null link.
    OverflowLink* pHead = const_cast<OverflowLink*>(pChainHead);
    for (OverflowLink* pLink = pHead->_pNext; pLink && pLink != pHead; pLink = pLink->_pNext) {
        pBlocks->push_back(viewOf(pLink->GetDesc()));
    }
}

}  // namespace

// Both chains are checked, but only the blocks in use enter the figures. The sum is kept in 64
// bits: two blocks of 4096 and 8192 bytes give 12288 plus two descriptors.
HEAP_INTERNAL std::string CHeapChecker::Check(const COverflowBlocks& overflow) {
    WalkVector<HeapBlockView> live;
    WalkVector<HeapBlockView> retired;
    const char* pszError = walkChain(const_cast<OverflowLink*>(&overflow._liveHead),
                                     HEAP_OVERFLOW_MARK, &live);
    if (pszError) {
        return std::string("overflow blocks in use: ") + pszError;
    }
    pszError = walkChain(const_cast<OverflowLink*>(&overflow._retiredHead),
                         HEAP_RETIRED_OVERFLOW_MARK, &retired);
    if (pszError) {
        return std::string("retired overflow blocks: ") + pszError;
    }
    UInt64 nUsed = 0;
    for (const HeapBlockView& block : live) {
        nUsed += static_cast<UInt64>(block.iSize) + HEAP_DESC_BYTES;
    }
    // Retired blocks count toward neither _nBlocks nor _nUsedBytes.
    if (live.size() != overflow._nBlocks || nUsed != overflow._nUsedBytes) {
        std::ostringstream error;
        error << "overflow figures " << overflow._nUsedBytes << " bytes in " << overflow._nBlocks
              << " blocks, chain " << nUsed << " bytes in " << live.size() << " blocks";
        return error.str();
    }
    return "";
}

std::vector<const void*> CHeapChecker::OverflowPayloads(const COverflowBlocks& overflow,
                                                        bool bRetired) {
    WalkVector<HeapBlockView> blocks;
    overflowSnapshot(bRetired ? &overflow._retiredHead : &overflow._liveHead, &blocks);
    std::vector<const void*> payloads;
    for (const HeapBlockView& block : blocks) {
        payloads.push_back(block.pPayload);
    }
    return payloads;
}

// Main, small and static heaps are checked in turn, then the overflow chains; the first error
// returned carries the name of the heap it comes from.
std::string CHeapChecker::CheckManager() {
    const CMemoryHeap* apHeaps[] = {&MainHeap(), &SmallHeap(), &StaticHeap()};
    const char* apszNames[] = {"main heap: ", "small heap: ", "static heap: "};
    for (int i = 0; i < 3; ++i) {
        const std::string sError = Check(*apHeaps[i]);
        if (!sError.empty()) {
            return apszNames[i] + sError;
        }
    }
    const std::string sOverflowError = Check(Overflow());
    if (!sOverflowError.empty()) {
        return sOverflowError;
    }
    // Without a main region there are no blocks to compare with the figures.
    if (!MainHeap()._pFirstBlock) {
        return "";
    }
    // The snapshots and the figures are read before anything is allocated from the heaps.
    WalkVector<HeapBlockView> mainBlocks;
    WalkVector<HeapBlockView> smallBlocks;
    WalkVector<HeapBlockView> overflowBlocks;
    snapshot(MainHeap()._pFirstBlock, MainHeap()._pLastBlock, &mainBlocks);
    snapshot(SmallHeap()._pFirstBlock, SmallHeap()._pLastBlock, &smallBlocks);
    overflowSnapshot(&Overflow()._liveHead, &overflowBlocks);
    const UInt64 nTotalBytes = TotalBytes();
    const UInt64 nTotalBlocks = TotalBlocks();
    // The per-id figures go into stack arrays, so reading them takes nothing from any heap.
    UInt64 anIdBytes[MEMID_COUNT] = {};
    UInt64 anIdBlocks[MEMID_COUNT] = {};
    for (int nId = 0; nId < MEMID_COUNT; ++nId) {
        anIdBytes[nId] = MemIdBytes(nId);
        anIdBlocks[nId] = MemIdBlocks(nId);
    }

    // The booked blocks are those of the main and the small heap, less the small heap's own
    // region and its bins array, which the heaps hand out to the manager itself, and the
    // overflow blocks in use.
    const UInt8* pSmallRegion = static_cast<const UInt8*>(FirstBlock(SmallHeap()));
    // The small heap's region and its bins array are blocks in use but are skipped by the
    // comparison below; the static heap's blocks are not counted at all.
    const UInt8* pBins = static_cast<const UInt8*>(BinsArray(SmallHeap()));
    UInt64 nBytes = 0;
    UInt64 nBlocks = 0;
    UInt64 anBytes[MEMID_COUNT] = {};
    UInt64 anBlocks[MEMID_COUNT] = {};
    for (const WalkVector<HeapBlockView>* pBlocks : {&mainBlocks, &smallBlocks, &overflowBlocks}) {
        for (const HeapBlockView& block : *pBlocks) {
            // Only blocks in use count, minus the two blocks named above, matched by their payload
            // address.
            if (!block.bInUse || block.pPayload == pSmallRegion || block.pPayload == pBins) {
                continue;
            }
            // Each block counts its payload plus its descriptor, as the heap's own used-bytes
            // figure does.
            const UInt64 nBlockBytes = static_cast<UInt64>(block.iSize) + HEAP_DESC_BYTES;
            nBytes += nBlockBytes;
            ++nBlocks;
            // A block whose id is MEMID_COUNT or more, such as 0xFFFF, counts toward the totals
            // only.
            if (block.nMemId < MEMID_COUNT) {
                anBytes[block.nMemId] += nBlockBytes;
                ++anBlocks[block.nMemId];
            }
        }
    }
    // Totals are compared first; the per-id figures are compared only when the totals agree.
    if (nBytes != nTotalBytes || nBlocks != nTotalBlocks) {
        std::ostringstream error;
        error << "booked " << nTotalBytes << " bytes in " << nTotalBlocks << " blocks, heaps "
              << nBytes << " bytes in " << nBlocks << " blocks";
        return error.str();
    }
    // The first id whose bytes or block count differs is reported.
    for (int nId = 0; nId < MEMID_COUNT; ++nId) {
        if (anIdBytes[nId] != anBytes[nId] || anIdBlocks[nId] != anBlocks[nId]) {
            return "figures of memory id " + std::to_string(nId) + " disagree with the blocks";
        }
    }
    return "";
}
