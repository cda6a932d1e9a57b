// The list operations on free descriptors, shared by a heap's ordered free list and its bins.
#include "core/memory/HeapFreeBlockDesc.h"

#include "core/Report.h"

HEAP_INTERNAL HeapFreeBlockDesc* HeapFreeBlockDesc::FindSmallestFreeBlock(const HeapLinks& links,
                                                                          UInt32 nSize) {
    HeapFreeBlockDesc* _pBlock = this;
    for (;;) {
        ASSERT(_pBlock);
        if (!_pBlock) {
            return nullptr;
        }
        // Comparing as Int32 lets the tail sentinel stop the walk. On an ordered list asking for
        // 48 passes blocks of 16 and 32 and returns the first of 64, which is the smallest that
        // fits.
        if (_pBlock->_iSize >= static_cast<Int32>(nSize)) {
            return _pBlock;
        }
        _pBlock = _pBlock->GetNext(links);
    }
}

HEAP_INTERNAL void HeapFreeBlockDesc::InsertHeapFreeBlock(const HeapLinks& links,
                                                          HeapFreeBlockDesc* _pDesc) {
    HeapFreeBlockDesc* _pNext = GetNext(links);
    ASSERT(_pDesc);
    ASSERT(_pNext);
    if (!_pDesc || !_pNext) {
        return;
    }
    // The old next was read first, so the new descriptor can take it over. The new descriptor is
    // fully linked before either neighbour points at it.
    _pDesc->SetNext(links, _pNext);
    _pDesc->SetPrev(links, this);
    _pNext->SetPrev(links, _pDesc);
    SetNext(links, _pDesc);
}

HEAP_INTERNAL void HeapFreeBlockDesc::RemoveHeapFreeBlock(const HeapLinks& links) {
    HeapFreeBlockDesc* _pNext = GetNext(links);
    HeapFreeBlockDesc* _pPrev = GetPrev(links);
    ASSERT(_pNext && _pPrev);
    if (!_pNext || !_pPrev) {
        return;
    }
    // The link codes are copied as they stand, without resolving and encoding them again.
    _pPrev->_nNextLink = _nNextLink;
    _pNext->_nPrevLink = _nPrevLink;
}
