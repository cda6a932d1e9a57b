// The global allocation operators: every object and array of the program comes from the
// memory manager, marked with how it was made, and its release is checked against that.
#include "core/memory/HeapBlockDesc.h"
#include "core/memory/MemoryMgr.h"
#include "core/Report.h"
#include "core/Types.h"

#include <cstddef>
#include <new>

namespace {

// The manager never returns null: it reports and retries, or ends the run.
void* newBlock(std::size_t nSize, bool bArray) {
    void* _pMemory =
        CMemoryMgr::Malloc(nSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UInt32>(nSize));
    HeapBlockFlags& flags = _GET_HEAP_DESC(_pMemory)->_nbFlags;
    flags._bAllocatedUsingMgr = 1;
    flags._bAllocatedUsingNew = 1;
    flags._bIsArray = bArray ? 1 : 0;
    return _pMemory;
}

}  // namespace

void* operator new(std::size_t nSize) {
    return newBlock(nSize, false);
}

void* operator new[](std::size_t nSize) {
    return newBlock(nSize, true);
}

void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept {
    return newBlock(nSize, false);
}

void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept {
    return newBlock(nSize, true);
}

// A block in a region that Shutdown retired went away with its heap: nothing to check.
// A failed check is reported and the block is released all the same.
void operator delete(void* _pMemory) noexcept {
    if (!_pMemory || CMemoryMgr::IsRetired(_pMemory)) {
        return;
    }
    ASSERT(_GET_HEAP_DESC(_pMemory)->_nbFlags._bAllocatedUsingNew);
    ASSERT(! _GET_HEAP_DESC(_pMemory)->_nbFlags._bIsArray);
    CMemoryMgr::Free(_pMemory);
}

void operator delete[](void* _pMemory) noexcept {
    if (!_pMemory || CMemoryMgr::IsRetired(_pMemory)) {
        return;
    }
    ASSERT(_GET_HEAP_DESC(_pMemory)->_nbFlags._bAllocatedUsingNew);
    ASSERT(_GET_HEAP_DESC(_pMemory)->_nbFlags._bIsArray);
    CMemoryMgr::Free(_pMemory);
}

void operator delete(void* _pMemory, std::size_t) noexcept {
    ::operator delete(_pMemory);
}

void operator delete[](void* _pMemory, std::size_t) noexcept {
    ::operator delete[](_pMemory);
}

void operator delete(void* _pMemory, const std::nothrow_t&) noexcept {
    ::operator delete(_pMemory);
}

void operator delete[](void* _pMemory, const std::nothrow_t&) noexcept {
    ::operator delete[](_pMemory);
}
