// Overflow blocks: C runtime allocations laid out as link record, descriptor, payload, and
// chained so that every block in use can be checked and listed.
#include "core/memory/OverflowBlocks.h"

#include "core/memory/MemoryHeap.h"
#include "core/Portable.h"

#include <cstdint>
#include <cstdlib>

namespace {

const UInt32 LINK_BYTES = sizeof(OverflowLink);

// Links pLink in just before pHead, at the end of the chain.
void append(OverflowLink* pHead, OverflowLink* pLink) {
    pLink->_pNext = pHead;
    pLink->_pPrev = pHead->_pPrev;
    pHead->_pPrev->_pNext = pLink;
    pHead->_pPrev = pLink;
}

}  // namespace

HEAP_INTERNAL void* COverflowBlocks::Malloc(UInt32 nSize, int nMemId) {
    if (nSize > HEAP_MAX_BYTES) {
        return nullptr;
    }
    const UInt32 nRounded = nSize == 0 ? 16u : (nSize + 15u) & ~15u;
    const UInt64 nBytes = static_cast<UInt64>(nRounded) + HEAP_DESC_BYTES;
    if (nBytes > _nLimitBytes || _nUsedBytes > _nLimitBytes - nBytes) {
        return nullptr;
    }
    OverflowLink* pLink = static_cast<OverflowLink*>(
        AlignedAlloc(16, static_cast<size_t>(nRounded) + LINK_BYTES + HEAP_DESC_BYTES));
    if (!pLink) {
        return nullptr;
    }
    HeapBlockDesc* pDesc = pLink->GetDesc();
    pDesc->_iSize = static_cast<Int32>(nRounded);
    pDesc->_bInUse = true;
    pDesc->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
    pDesc->_nMemId = static_cast<UInt16>(nMemId & 0xFFFF);
    pDesc->_nHint = 0;
    pDesc->_nPrevLocatedOffset = HEAP_OVERFLOW_MARK;
    append(&_liveHead, pLink);
    _nUsedBytes += nBytes;
    ++_nBlocks;
    return pDesc->GetPayload();
}

HEAP_INTERNAL HeapBlockDesc* COverflowBlocks::Find(void* _pMemory) {
    OverflowLink* pLink = LinkOf(_pMemory, HEAP_OVERFLOW_MARK);
    return pLink ? pLink->GetDesc() : nullptr;
}

bool COverflowBlocks::IsRetired(void* _pMemory) {
    return LinkOf(_pMemory, HEAP_RETIRED_OVERFLOW_MARK) != nullptr;
}

// A block in use leaves the figures; a retired one left them when it was retired. The mark
// goes first, so that a second release of the same block finds no block here and meets the
// caller's checks (as long as the C runtime keeps that memory mapped: a large block may be
// unmapped at once, as may any block of the C runtime).
HEAP_INTERNAL void COverflowBlocks::Free(void* _pMemory) {
    OverflowLink* pLink = LinkOf(_pMemory, HEAP_OVERFLOW_MARK);
    HeapBlockDesc* pDesc = pLink ? pLink->GetDesc() : nullptr;
    if (pDesc) {
        _nUsedBytes -= static_cast<UInt64>(pDesc->_iSize) + HEAP_DESC_BYTES;
        --_nBlocks;
    } else {
        pLink = LinkOf(_pMemory, HEAP_RETIRED_OVERFLOW_MARK);
        pDesc = pLink ? pLink->GetDesc() : nullptr;
    }
    if (!pDesc) {
        return;
    }
    Unlink(pLink);
    pDesc->_nPrevLocatedOffset = 0;
    AlignedFree(pLink);
}

HEAP_INTERNAL void COverflowBlocks::Retire() {
    while (_liveHead._pNext != &_liveHead) {
        OverflowLink* pLink = _liveHead._pNext;
        Unlink(pLink);
        pLink->GetDesc()->_nPrevLocatedOffset = HEAP_RETIRED_OVERFLOW_MARK;
        append(&_retiredHead, pLink);
    }
    _nUsedBytes = 0;
    _nBlocks = 0;
}

// The link record of the block at _pMemory when its descriptor carries nMark and its links
// agree with both neighbours; null otherwise. Only the 16 bytes below a pointer are read
// before the mark is known, as for the blocks of the time before Init.
HEAP_INTERNAL OverflowLink* COverflowBlocks::LinkOf(void* _pMemory, UInt32 nMark) {
    const uintptr_t nAddress = reinterpret_cast<uintptr_t>(_pMemory);
    if (!_pMemory || nAddress % 16 != 0 || nAddress < LINK_BYTES + HEAP_DESC_BYTES) {
        return nullptr;
    }
    const HeapBlockDesc* pDesc =
        reinterpret_cast<const HeapBlockDesc*>(static_cast<UInt8*>(_pMemory) - HEAP_DESC_BYTES);
    if (pDesc->_nPrevLocatedOffset != nMark || pDesc->InUseByte() != 1) {
        return nullptr;
    }
    OverflowLink* pLink =
        reinterpret_cast<OverflowLink*>(static_cast<UInt8*>(_pMemory) - HEAP_DESC_BYTES -
                                        LINK_BYTES);
    if (!pLink->_pNext || !pLink->_pPrev || pLink->_pNext->_pPrev != pLink ||
        pLink->_pPrev->_pNext != pLink) {
        return nullptr;
    }
    return pLink;
}

HEAP_INTERNAL void COverflowBlocks::Unlink(OverflowLink* pLink) {
    pLink->_pPrev->_pNext = pLink->_pNext;
    pLink->_pNext->_pPrev = pLink->_pPrev;
}
