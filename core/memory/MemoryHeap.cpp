// The memory heap: best fit from an ordered free list, exact-size bins for small blocks and
// immediate merging of free neighbours, with all bookkeeping inside the region itself.
#include "core/memory/MemoryHeap.h"
#include "core/Portable.h"

#include "core/Report.h"
#include "platform/Pages.h"

#include <cstdint>
#include <cstring>

#if defined(TEV_SANITIZE)
#include <sanitizer/asan_interface.h>
#endif

namespace {

HEAP_INTERNAL HeapBlockDesc* _GetBlockDesc(void* _pMem) {
    ASSERT(_pMem);
    return reinterpret_cast<HeapBlockDesc*>(static_cast<UInt8*>(_pMem) - HEAP_DESC_BYTES);
}

HEAP_INTERNAL HeapFreeBlockDesc* _GetFreeBlockDesc(void* _pMem) {
    ASSERT(_pMem);
    return reinterpret_cast<HeapFreeBlockDesc*>(static_cast<UInt8*>(_pMem) - HEAP_DESC_BYTES);
}

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// Sets up a list sentinel: bound, never in use, the given size.
HEAP_INTERNAL void initSentinel(HeapFreeBlockDesc* pSentinel, Int32 iSize) {
    pSentinel->_iSize = iSize;
    pSentinel->_bInUse = false;
    pSentinel->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK | HEAP_FLAG_BOUND_BLOCK);
    pSentinel->_nMemId = 0xFFFF;
    pSentinel->_nHint = 0;
    pSentinel->_nPrevLocatedOffset = 0;
}

// Links a head and a tail sentinel to each other both ways: an empty list.
HEAP_INTERNAL void linkEmptyList(const HeapLinks& links, HeapFreeBlockDesc* pHead,
                                 HeapFreeBlockDesc* pTail) {
    pHead->SetNext(links, pTail);
    pHead->SetPrev(links, pTail);
    pTail->SetNext(links, pHead);
    pTail->SetPrev(links, pHead);
}

#if defined(TEV_SANITIZE)
HeapBlockDesc* s_pOpenDesc = nullptr;  // the descriptor that a user holds open, or null
#endif

}  // namespace

#if defined(TEV_SANITIZE)
void HeapPoison(const void* pMemory, UInt32 nBytes) {
    ASAN_POISON_MEMORY_REGION(pMemory, nBytes);
}

void HeapUnpoison(const void* pMemory, UInt32 nBytes) {
    ASAN_UNPOISON_MEMORY_REGION(pMemory, nBytes);
}

HEAP_INTERNAL HeapBlockDesc* HeapOpenDesc(void* pMemory) {
    HeapBlockDesc* pDesc =
        reinterpret_cast<HeapBlockDesc*>(static_cast<UInt8*>(pMemory) - HEAP_DESC_BYTES);
    HeapCloseDesc();
    HeapUnpoison(pDesc, HEAP_DESC_BYTES);
    if (!pDesc->IsRuntimeBlock()) {
        s_pOpenDesc = pDesc;
    }
    return pDesc;
}

// Every heap operation starts here, before it changes any block, so the open descriptor is
// still a descriptor when it is poisoned again.
void HeapCloseDesc() {
    if (s_pOpenDesc) {
        HeapPoison(s_pOpenDesc, HEAP_DESC_BYTES);
        s_pOpenDesc = nullptr;
    }
}
#endif

HEAP_INTERNAL bool CMemoryHeap::Init(void* pMemory, UInt32 nSize, bool bUseBins) {
    HeapCloseDesc();
    Detach();
    const UInt32 nMinBytes = 2 * HEAP_DESC_BYTES + (bUseBins ? HEAP_BINS_BYTES : 16u);
    ASSERT(pMemory && addressOf(pMemory) % 16 == 0);
    ASSERT(nSize % 16 == 0 && nSize >= nMinBytes && nSize <= HEAP_MAX_BYTES);
    if (!pMemory || addressOf(pMemory) % 16 != 0 || nSize % 16 != 0 || nSize < nMinBytes ||
        nSize > HEAP_MAX_BYTES) {
        return false;
    }
    _nCurrentMemId = -1;
    _nUsedBytes = 0;
    _nBinMask = 0;

    UInt8* pBase = static_cast<UInt8*>(pMemory);
    _pFirstBlock = reinterpret_cast<HeapBlockDesc*>(pBase);
    _pLastBlock = reinterpret_cast<HeapBlockDesc*>(pBase + nSize - HEAP_DESC_BYTES);
    // The first free block's descriptor and links, and the end descriptor, are filled before
    // their fields are written; the rest waits until blocks reach it.
    _pUnfilled = pBase;
    FillUpTo(pBase + 2 * HEAP_DESC_BYTES);
    HeapUnpoison(_pLastBlock, HEAP_DESC_BYTES);
    memset(_pLastBlock, HEAP_FILL_BYTE, HEAP_DESC_BYTES);
    _links._pBase = pBase;
    _links._nRegionBytes = nSize;
    _links._pHead = &_FreeHead;
    _links._pTail = &_FreeTail;

    HeapFreeBlockDesc* pFirst = reinterpret_cast<HeapFreeBlockDesc*>(_pFirstBlock);
    pFirst->_iSize = static_cast<Int32>(nSize - 2 * HEAP_DESC_BYTES);
    pFirst->_bInUse = false;
    pFirst->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
    pFirst->SetPrevLocatedBlock(nullptr);

    _pLastBlock->_iSize = 0;
    _pLastBlock->_bInUse = true;
    _pLastBlock->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK | HEAP_FLAG_BOUND_BLOCK);
    _pLastBlock->_nMemId = 0xFFFF;
    _pLastBlock->SetPrevLocatedBlock(_pFirstBlock);

    initSentinel(&_FreeHead, 0);
    initSentinel(&_FreeTail, 0x7FFFFFFF);
    linkEmptyList(_links, &_FreeHead, &_FreeTail);
    _FreeHead.InsertHeapFreeBlock(_links, pFirst);
    HeapPoison(pMemory, nSize);

    if (bUseBins) {
        _pBins = static_cast<HeapBin*>(Malloc(HEAP_BINS_BYTES));
        for (int i = 0; i < HEAP_BIN_COUNT; ++i) {
            HeapBin& bin = _pBins[i];
            initSentinel(&bin._binHead, 0);
            initSentinel(&bin._binTail, 0x7FFFFFFF);
            linkEmptyList(_links, &bin._binHead, &bin._binTail);
            bin._nBlockSize = static_cast<UInt32>(16 * (i + 1));
            bin._nMisses = 0;
            bin._nFreeCount = 0;
        }
        // The bins are the heap's own: no user reads or writes them.
        HeapPoison(_pBins, HEAP_BINS_BYTES);
    }
    return true;
}

HEAP_INTERNAL void* CMemoryHeap::Malloc(UInt32 nSize) {
    HeapCloseDesc();
    // A request of 0 bytes gets the smallest block, so that its pointer never lands on the
    // next descriptor; one that cannot be rounded within a positive size gets nothing.
    if (!_pFirstBlock || nSize > HEAP_MAX_BYTES) {
        return nullptr;
    }
    const UInt32 nRounded = nSize == 0 ? 16u : (nSize + 15u) & ~15u;

    if (_pBins && nRounded <= HEAP_BIN_MAX_BYTES) {
        HeapFreeBlockDesc* pBinned = TakeFromBins(nRounded);
        if (pBinned) {
            HeapUnpoison(pBinned->GetPayload(), static_cast<UInt32>(pBinned->_iSize));
            return pBinned->GetPayload();
        }
    }

    HeapFreeBlockDesc* _pBlock = _FreeHead.GetNext(_links);
    while (_pBlock && _pBlock != &_FreeTail && static_cast<UInt32>(_pBlock->_iSize) < nRounded) {
        _pBlock = _pBlock->GetNext(_links);
    }
    if (_pBlock == &_FreeTail) {
        return nullptr;
    }
    ASSERT_MSG(this->_IsHeapPointer(_pBlock), "Heap is corrupted!");
    if (!this->_IsHeapPointer(_pBlock)) {
        return nullptr;
    }
    ASSERT_MSG((UInt32)_pBlock->_iSize < this->_GetHeapSize(), "Heap is corrupted!");
    if (!((UInt32)_pBlock->_iSize < this->_GetHeapSize())) {
        return nullptr;
    }
    _pBlock->RemoveHeapFreeBlock(_links);
    FillInBlockData(_pBlock, _pBlock->_GetNextLocatedBlock(), nRounded);
    _pBlock->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
    HeapUnpoison(_pBlock->GetPayload(), static_cast<UInt32>(_pBlock->_iSize));
    return _pBlock->GetPayload();
}

HEAP_INTERNAL void* CMemoryHeap::MallocRegion(UInt32 nSize) {
    _bFillBlocks = false;
    void* pRegion = Malloc(nSize);
    _bFillBlocks = true;
    return pRegion;
}

// Bins from the request's own size upward: the first that holds a block gives it up whole.
// The occupancy mask finds that bin at once; every empty bin on the way up still counts the
// visit as a miss.
HEAP_INTERNAL HeapFreeBlockDesc* CMemoryHeap::TakeFromBins(UInt32 nSize) {
    const UInt32 iFirst = nSize / 16 - 1;
    const UInt64 nHeld = _nBinMask >> iFirst;
    const UInt32 iFound =
        nHeld ? iFirst + LowestSetBit(nHeld) : HEAP_BIN_COUNT;
    for (HeapBin* pBin = _pBins + iFirst; pBin != _pBins + iFound; ++pBin) {
        ++pBin->_nMisses;
    }
    if (iFound == HEAP_BIN_COUNT) {
        return nullptr;
    }
    HeapBin& bin = _pBins[iFound];
    HeapFreeBlockDesc* _pBlock = bin._binHead.GetNext(_links);
    ASSERT_MSG(_pBlock != &bin._binTail && this->_IsHeapPointer(_pBlock), "Heap is corrupted!");
    if (_pBlock == &bin._binTail || !this->_IsHeapPointer(_pBlock)) {
        return nullptr;
    }
    FillUpTo(_pBlock->_GetNextLocatedBlock());
    _pBlock->RemoveHeapFreeBlock(_links);
    --bin._nFreeCount;
    UpdateBinBit(static_cast<Int32>(bin._nBlockSize));
    RegisterMalloc(_pBlock);
    _pBlock->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
    return _pBlock;
}

// After a free block of iSize bytes has left whichever list held it: the bit of the bin of
// that size follows whether the bin still holds a block (a block of a bin's size may also sit
// in the ordered list, which leaves the bin as it was).
HEAP_INTERNAL void CMemoryHeap::UpdateBinBit(Int32 iSize) {
    if (!_pBins || iSize < 16 || iSize >= HEAP_BIN_MAX_BYTES) {
        return;
    }
    const UInt32 i = static_cast<UInt32>(iSize) / 16 - 1;
    const HeapBin& bin = _pBins[i];
    // An empty bin links its head straight to its tail: one compare of link codes.
    if (bin._binHead._nNextLink == _links.Encode(&bin._binTail)) {
        _nBinMask &= ~(UInt64(1) << i);
    } else {
        _nBinMask |= UInt64(1) << i;
    }
}

HEAP_INTERNAL void CMemoryHeap::FillInBlockData(HeapBlockDesc* _pBlock, HeapBlockDesc* _pNextDesc,
                                                UInt32 nSize) {
    _pBlock->_iSize = static_cast<Int32>(nSize);
    UInt8* pPayloadEnd = _pBlock->GetPayload() + nSize;
    const uintptr_t nRest = addressOf(_pNextDesc) - addressOf(pPayloadEnd);
    // The block handed out, and the descriptor and links of a rest behind it. The payload of
    // another heap's region is passed over unfilled.
    if (!_bFillBlocks && pPayloadEnd > _pUnfilled) {
        _pUnfilled = pPayloadEnd;
    }
    FillUpTo(nRest > HEAP_DESC_BYTES ? pPayloadEnd + 2 * HEAP_DESC_BYTES
                                     : reinterpret_cast<UInt8*>(_pNextDesc));
    if (nRest > HEAP_DESC_BYTES) {
        RegisterMalloc(_pBlock);
        HeapFreeBlockDesc* _pNext = reinterpret_cast<HeapFreeBlockDesc*>(pPayloadEnd);
        _pNext->SetPrevLocatedBlock(_pBlock);
        _pNext->_bInUse = false;
        _pNext->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
        _pNext->_iSize = static_cast<Int32>(nRest - HEAP_DESC_BYTES);
        _pNextDesc->SetPrevLocatedBlock(_pNext);
        ASSERT(_pNext->_GetNextLocatedBlock() == _pNextDesc);
        _MergeFreeBlock(_pNext);
        return;
    }
    // A rest of a bare descriptor or nothing cannot stand as a block: it joins this one.
    _pBlock->_iSize = static_cast<Int32>(addressOf(_pNextDesc) - addressOf(_pBlock->GetPayload()));
    _pNextDesc->SetPrevLocatedBlock(_pBlock);
    RegisterMalloc(_pBlock);
}

HEAP_INTERNAL void CMemoryHeap::RegisterMalloc(HeapBlockDesc* _pDesc) {
    ASSERT(! _pDesc->_nbFlags._bIsBoundBlock);
    _pDesc->_bInUse = true;
    _pDesc->_nMemId = static_cast<UInt16>(_nCurrentMemId & 0xFFFF);
    _nUsedBytes += static_cast<UInt32>(_pDesc->_iSize) + HEAP_DESC_BYTES;
}

HEAP_INTERNAL bool CMemoryHeap::Free(void* _pMemory, UInt32* pnSize, UInt16* pnMemId) {
    HeapCloseDesc();
    if (!_pMemory) {
        return false;
    }
    HeapBlockDesc* _pDesc = CheckUsedBlock(_pMemory);
    if (!_pDesc) {
        return false;
    }
    const UInt32 nSize = static_cast<UInt32>(_pDesc->_iSize);
    if (pnSize) {
        *pnSize = nSize;
    }
    if (pnMemId) {
        *pnMemId = _pDesc->_nMemId;
    }
    _nUsedBytes -= nSize + HEAP_DESC_BYTES;
    _pDesc->_bInUse = false;
    HeapPoison(_pMemory, nSize);
    HeapFreeBlockDesc* pMerged = _MergeFreeBlock(static_cast<HeapFreeBlockDesc*>(_pDesc));
    pMerged->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
    return true;
}

// The checks that a release or a reallocation makes before it touches a block. A pointer that
// fails one is left alone: nothing is linked twice and nothing outside the heap is written.
HEAP_INTERNAL HeapBlockDesc* CMemoryHeap::CheckUsedBlock(void* _pMemory) {
    ASSERT(this->_IsHeapPointer(_pMemory));
    if (!this->_IsHeapPointer(_pMemory)) {
        return nullptr;
    }
    HeapFreeBlockDesc* _pDesc = _GetFreeBlockDesc(_pMemory);
    ASSERT_MSG(this->IsBlockDesc(_pDesc), "Pointer is not a heap block!");
    if (!this->IsBlockDesc(_pDesc)) {
        return nullptr;
    }
    ASSERT_MSG(! _pDesc->_nbFlags._bIsBoundBlock, "Cannot free BOUND heap block!");
    if (_pDesc->_nbFlags._bIsBoundBlock) {
        return nullptr;
    }
    ASSERT_MSG(_pDesc->_bInUse, "Memory block was already deallocated!");
    if (!_pDesc->_bInUse) {
        return nullptr;
    }
    return _pDesc;
}

// Whether pDesc can be a descriptor of this heap: on the 16-byte grid of the region, marked
// as a heap block, with a valid in-use byte; a block in use must also tile with both its
// neighbours. Free and bound descriptors are left to the assertions that follow.
HEAP_INTERNAL bool CMemoryHeap::IsBlockDesc(const HeapBlockDesc* pDesc) const {
    const uintptr_t nFirst = addressOf(_pFirstBlock);
    const uintptr_t nLast = addressOf(_pLastBlock);
    const uintptr_t nDesc = addressOf(pDesc);
    if (nDesc < nFirst || nDesc >= nLast || (nDesc - nFirst) % 16 != 0) {
        return false;
    }
    const UInt8 nFlags = pDesc->_nbFlags.Get();
    const UInt8 nInUse = pDesc->InUseByte();
    if ((nFlags & HEAP_FLAG_HEAP_BLOCK) == 0 || nInUse > 1) {
        return false;
    }
    if (nInUse == 0 || (nFlags & HEAP_FLAG_BOUND_BLOCK) != 0) {
        return true;
    }
    const Int32 iSize = pDesc->_iSize;
    if (iSize < 16 || iSize % 16 != 0 ||
        static_cast<uintptr_t>(iSize) > nLast - nDesc - HEAP_DESC_BYTES) {
        return false;
    }
    const HeapBlockDesc* pNext =
        reinterpret_cast<const HeapBlockDesc*>(nDesc + HEAP_DESC_BYTES + iSize);
    if (addressOf(pNext) - pNext->_nPrevLocatedOffset != nDesc) {
        return false;
    }
    const UInt32 nBelow = pDesc->_nPrevLocatedOffset;
    if (nBelow == 0) {
        return nDesc == nFirst;
    }
    if (nBelow % 16 != 0 || nBelow > nDesc - nFirst) {
        return false;
    }
    const HeapBlockDesc* pPrev = reinterpret_cast<const HeapBlockDesc*>(nDesc - nBelow);
    return addressOf(pPrev) + HEAP_DESC_BYTES + static_cast<uintptr_t>(pPrev->_iSize) == nDesc;
}

HEAP_INTERNAL HeapFreeBlockDesc* CMemoryHeap::_MergeFreeBlock(HeapFreeBlockDesc* _pDesc) {
    HeapBlockDesc* pAbove = _pDesc->_GetNextLocatedBlock();
    if (!pAbove->_bInUse) {
        static_cast<HeapFreeBlockDesc*>(pAbove)->RemoveHeapFreeBlock(_links);
        UpdateBinBit(pAbove->_iSize);
        pAbove = pAbove->_GetNextLocatedBlock();
    }
    HeapFreeBlockDesc* pStart = _pDesc;
    HeapBlockDesc* pBelow = _pDesc->GetPrevLocatedBlock();
    if (pBelow && !pBelow->_bInUse) {
        pStart = static_cast<HeapFreeBlockDesc*>(pBelow);
        pStart->RemoveHeapFreeBlock(_links);
        UpdateBinBit(pStart->_iSize);
    }
    pStart->_iSize = static_cast<Int32>(addressOf(pAbove) - addressOf(pStart->GetPayload()));
    pAbove->SetPrevLocatedBlock(pStart);

    // The 1024-byte bin never receives a block: a free block of 1024 bytes goes to the ordered
    // list, where Malloc finds it after the bins.
    if (_pBins && pStart->_iSize < HEAP_BIN_MAX_BYTES) {
        const int iBin = pStart->_iSize / 16 - 1;
        HeapBin& bin = _pBins[iBin];
        bin._binHead.InsertHeapFreeBlock(_links, pStart);
        ++bin._nFreeCount;
        _nBinMask |= UInt64(1) << iBin;
        return pStart;
    }
    // Just before the first block at least as large: ahead of the blocks of its own size.
    HeapFreeBlockDesc* pFit =
        _FreeHead.FindSmallestFreeBlock(_links, static_cast<UInt32>(pStart->_iSize));
    HeapFreeBlockDesc* pBefore = pFit ? pFit->GetPrev(_links) : nullptr;
    ASSERT_MSG(pBefore, "Heap is corrupted!");
    if (pBefore) {
        pBefore->InsertHeapFreeBlock(_links, pStart);
    }
    return pStart;
}

HEAP_INTERNAL void* CMemoryHeap::Realloc(void* _pMemory, UInt32 nSize) {
    if (!_pMemory) {
        return Malloc(nSize);
    }
    HeapCloseDesc();
    HeapBlockDesc* _pDesc = CheckUsedBlock(_pMemory);
    if (!_pDesc) {
        return nullptr;
    }
    const UInt32 nOldSize = static_cast<UInt32>(_pDesc->_iSize);
    if (nOldSize >= nSize) {
        return _pMemory;
    }
    void* pNew = Malloc(nSize);
    if (!pNew) {
        return nullptr;
    }
    memcpy(pNew, _pMemory, nOldSize);
    Free(_pMemory);
    return pNew;
}

HEAP_INTERNAL void CMemoryHeap::SetDebugInfo(void* _pMemory) {
    ASSERT(_pMemory);
    if (_pMemory) {
        _GetBlockDesc(_pMemory)->_nHint = 0;
    }
}

void CMemoryHeap::SetCurrentMemId(int nId) {
    _nCurrentMemId = nId;
}

void* CMemoryHeap::Detach() {
    void* pRegion = _pFirstBlock;
    _pFirstBlock = nullptr;
    _pLastBlock = nullptr;
    _pBins = nullptr;
    _nUsedBytes = 0;
    _links = HeapLinks();
    _nBinMask = 0;
    _pUnfilled = nullptr;
    return pRegion;
}

// Fills the region with the fill byte from where the filling stopped up to pEnd (never past
// the end descriptor). Whatever lies below the mark has been filled once and may have been
// written since; the bytes above it were never handed out.
HEAP_INTERNAL void CMemoryHeap::FillUpTo(const void* pEnd) {
    UInt8* pTo = static_cast<UInt8*>(const_cast<void*>(pEnd));
    UInt8* pLimit = reinterpret_cast<UInt8*>(_pLastBlock);
    pTo = pTo < pLimit ? pTo : pLimit;
    if (pTo <= _pUnfilled) {
        return;
    }
    const UInt32 nBytes = static_cast<UInt32>(pTo - _pUnfilled);
    // Above the mark nothing has been touched, and the fill writes it all.
    AdviseLargePages(_pUnfilled, nBytes);
    HeapUnpoison(_pUnfilled, nBytes);
    memset(_pUnfilled, HEAP_FILL_BYTE, nBytes);
    HeapPoison(_pUnfilled, nBytes);
    _pUnfilled = pTo;
}

bool CMemoryHeap::_IsHeapPointer(const void* p) const {
    return addressOf(p) >= addressOf(_pFirstBlock) && addressOf(p) < addressOf(_pLastBlock);
}

UInt32 CMemoryHeap::_GetHeapSize() const {
    if (!_pFirstBlock) {
        return 0;
    }
    return static_cast<UInt32>(addressOf(_pLastBlock) - addressOf(_pFirstBlock)) +
           HEAP_DESC_BYTES;
}
