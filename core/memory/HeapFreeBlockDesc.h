#pragma once
// The descriptor of a free block: a block descriptor followed by the two links of the list
// that holds the block (a heap's ordered free list or one of its bins).

#include "core/memory/HeapBlockDesc.h"
#include "core/Types.h"

struct HeapFreeBlockDesc;

// Links are 32-bit codes, so that a free descriptor with its links takes 24 bytes and fits a
// block of 16 payload bytes on 64-bit too. A code below the region's size is the byte offset of
// the linked descriptor from the region's first byte; the ordered list's two sentinels live in
// the heap object outside the region and have codes of their own. A region never reaches
// 0x7FFFFFF0 bytes, so no offset meets these codes.
#define HEAP_LINK_NONE 0xFFFFFFFFu
#define HEAP_LINK_HEAD 0xFFFFFFFEu
#define HEAP_LINK_TAIL 0xFFFFFFFDu

// What a heap's links are relative to: its region and its two sentinels.
struct HeapLinks {
    UInt8* _pBase;               // the region's first byte
    UInt32 _nRegionBytes;        // the region's size
    HeapFreeBlockDesc* _pHead;   // head sentinel of the ordered list
    HeapFreeBlockDesc* _pTail;   // tail sentinel of the ordered list

    // The descriptor that a code names; null for HEAP_LINK_NONE and for a code that names no
    // place where a free descriptor can lie.
    HEAP_INTERNAL inline HeapFreeBlockDesc* Resolve(UInt32 nLink) const;
    // The code of a descriptor inside the region or of a sentinel; HEAP_LINK_NONE for null.
    HEAP_INTERNAL inline UInt32 Encode(const HeapFreeBlockDesc* pDesc) const;
};

struct HeapFreeBlockDesc : HeapBlockDesc {
    UInt32 _nNextLink;  // code of the next descriptor in the list
    UInt32 _nPrevLink;  // code of the previous descriptor in the list

    HEAP_INTERNAL HeapFreeBlockDesc* GetNext(const HeapLinks& links) const {
        return links.Resolve(_nNextLink);
    }
    HEAP_INTERNAL HeapFreeBlockDesc* GetPrev(const HeapLinks& links) const {
        return links.Resolve(_nPrevLink);
    }
    HEAP_INTERNAL void SetNext(const HeapLinks& links, const HeapFreeBlockDesc* pDesc) {
        _nNextLink = links.Encode(pDesc);
    }
    HEAP_INTERNAL void SetPrev(const HeapLinks& links, const HeapFreeBlockDesc* pDesc) {
        _nPrevLink = links.Encode(pDesc);
    }

    // From this descriptor along the next links, the first whose _iSize is at least nSize
    // (signed comparison: a tail sentinel's 0x7FFFFFFF ends every walk). Null on a broken link.
    HeapFreeBlockDesc* FindSmallestFreeBlock(const HeapLinks& links, UInt32 nSize);
    // Links _pDesc in right after this descriptor; nothing happens when either link is missing.
    void InsertHeapFreeBlock(const HeapLinks& links, HeapFreeBlockDesc* _pDesc);
    // Links the two neighbours to each other; this descriptor's own links stay as they were.
    void RemoveHeapFreeBlock(const HeapLinks& links);
};

static_assert(sizeof(HeapFreeBlockDesc) == 24, "a free descriptor with its links is 24 bytes");

HeapFreeBlockDesc* HeapLinks::Resolve(UInt32 nLink) const {
    // A free descriptor with its links takes 24 bytes, at a 4-byte boundary (bins have a
    // 60-byte stride), and lies wholly inside the region.
    if (nLink < _nRegionBytes && _nRegionBytes - nLink >= sizeof(HeapFreeBlockDesc) &&
        (nLink & 3u) == 0) {
        return reinterpret_cast<HeapFreeBlockDesc*>(_pBase + nLink);
    }
    if (nLink == HEAP_LINK_HEAD) {
        return _pHead;
    }
    if (nLink == HEAP_LINK_TAIL) {
        return _pTail;
    }
    return nullptr;
}

UInt32 HeapLinks::Encode(const HeapFreeBlockDesc* pDesc) const {
    if (!pDesc) {
        return HEAP_LINK_NONE;
    }
    if (pDesc == _pHead) {
        return HEAP_LINK_HEAD;
    }
    if (pDesc == _pTail) {
        return HEAP_LINK_TAIL;
    }
    return static_cast<UInt32>(reinterpret_cast<const UInt8*>(pDesc) - _pBase);
}
