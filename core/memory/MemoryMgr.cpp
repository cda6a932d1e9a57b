// The memory manager's front: picks the heap by request size, routes every pointer back to the
// heap that owns it, books what is in use by memory id, and serves from the C runtime both the
// time before Init and after Shutdown and, while it runs, the requests that no heap can serve.
#include "core/memory/MemoryMgr.h"

#include "core/Log.h"
#include "core/OutputFile.h"
#include "core/Portable.h"
#include "core/Report.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const UInt32 MAIN_HEAP_BYTES = 67108864;
const UInt32 SMALL_HEAP_BYTES = 2150400;
const UInt32 STATIC_HEAP_BYTES = 16384;
const UInt32 SMALL_REQUEST_MAX = 2048;
const int OUT_OF_MEMORY_STATUS = 1;
// Main heap regions that Shutdown retired, kept for the rest of the process; a process
// restarts the manager at most this many times.
const int RETIRED_MAX = 8;

alignas(16) UInt8 s_aStaticHeapMemory[STATIC_HEAP_BYTES];  // the static heap's region
bool s_bLockReady = false;                                 // _Lock is initialised
uintptr_t s_anRetired[RETIRED_MAX];                        // first bytes of retired regions
int s_nRetired = 0;                                        // regions retired

uintptr_t addressOf(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

HEAP_INTERNAL HeapBlockDesc* descOf(void* pMemory) {
    return reinterpret_cast<HeapBlockDesc*>(static_cast<UInt8*>(pMemory) - HEAP_DESC_BYTES);
}

// Before Init and after Shutdown there are no heaps, yet the C++ runtime and the test
// framework allocate (static initialisation, exit handlers). Those blocks come from the C
// runtime with a 16-byte descriptor in front, so that flags can be set through _GET_HEAP_DESC
// as on any block; their hint and lower-neighbour words carry a mark by which a release
// knows them. They are not booked, and they never move into the heaps.
HEAP_INTERNAL void* allocOutside(UInt32 nSize) {
    if (nSize > HEAP_MAX_BYTES) {
        return nullptr;
    }
    const UInt32 nRounded = nSize == 0 ? 16u : (nSize + 15u) & ~15u;
    HeapBlockDesc* pDesc =
        static_cast<HeapBlockDesc*>(AlignedAlloc(16, nRounded + HEAP_DESC_BYTES));
    if (!pDesc) {
        return nullptr;
    }
    pDesc->_iSize = static_cast<Int32>(nRounded);
    pDesc->_bInUse = true;
    pDesc->_nbFlags.Set(HEAP_FLAG_HEAP_BLOCK);
    pDesc->_nMemId = MEMID_SYSTEM;
    pDesc->_nHint = HEAP_OUTSIDE_HINT;
    pDesc->_nPrevLocatedOffset = HEAP_OUTSIDE_MARK;
    return pDesc->GetPayload();
}

HEAP_INTERNAL bool isOutsideBlock(void* pMemory) {
    return addressOf(pMemory) % 16 == 0 && descOf(pMemory)->IsOutsideBlock();
}

// The mark goes first, so that a second release of the same block is not taken for a block.
HEAP_INTERNAL void freeOutside(void* pMemory) {
    HeapBlockDesc* pDesc = descOf(pMemory);
    pDesc->_nHint = 0;
    pDesc->_nPrevLocatedOffset = 0;
    AlignedFree(pDesc);
}

bool injectedFailure(UInt32 nSize) {
    return g_MemoryHooks.pfnFailAllocation && g_MemoryHooks.pfnFailAllocation(nSize);
}

}  // namespace

MemoryHooks g_MemoryHooks = {};

CMemoryHeap CMemoryMgr::_MainHeap;
CMemoryHeap CMemoryMgr::_SmallHeap;
CMemoryHeap CMemoryMgr::_StaticHeap;
COverflowBlocks CMemoryMgr::_overflow;
CRITICAL_SECTION CMemoryMgr::_Lock;
int CMemoryMgr::_nCurrentMemId = 0;
CStack<int, 16> CMemoryMgr::_MemIdStack;
UInt32 CMemoryMgr::_nTotalBytes = 0;
UInt32 CMemoryMgr::_nTotalBlocks = 0;
UInt32* CMemoryMgr::_pMemIdBytes = nullptr;
UInt32* CMemoryMgr::_pMemIdBlocks = nullptr;

void CMemoryMgr::Init() {
    ASSERT_MSG(!IsRunning(), "The memory manager is already running!");
    if (IsRunning()) {
        return;
    }
    ASSERT_MSG(s_nRetired < RETIRED_MAX, "The memory manager was restarted too often!");
    if (s_nRetired >= RETIRED_MAX) {
        return;
    }
    // Without its region the program still runs, on the C runtime as before Init.
    void* pRegion = malloc(MAIN_HEAP_BYTES);
    if (!pRegion) {
        ConsoleLog.PrintError("Failed to allocate %u bytes for the main heap!\n",
                              MAIN_HEAP_BYTES);
        return;
    }
    _MainHeap.Init(pRegion, MAIN_HEAP_BYTES, false);
    if (!s_bLockReady) {
        InitializeCriticalSection(&_Lock);
        s_bLockReady = true;
    }
    _SmallHeap.Init(_MainHeap.MallocRegion(SMALL_HEAP_BYTES), SMALL_HEAP_BYTES, true);

    _nTotalBytes = 0;
    _nTotalBlocks = 0;
    _pMemIdBytes = nullptr;
    _pMemIdBlocks = nullptr;
    _nCurrentMemId = 0;
    _MemIdStack = CStack<int, 16>();
    PushMemId(1);
    PushMemId(-1);
    _pMemIdBytes = static_cast<UInt32*>(Malloc(MEMID_COUNT * sizeof(UInt32)));
    _GET_HEAP_DESC(_pMemIdBytes)->_nbFlags._bAllocatedUsingMgr = 1;
    _pMemIdBlocks = static_cast<UInt32*>(Malloc(MEMID_COUNT * sizeof(UInt32)));
    _GET_HEAP_DESC(_pMemIdBlocks)->_nbFlags._bAllocatedUsingMgr = 1;
    PopMemId();
    memset(_pMemIdBytes, 0, MEMID_COUNT * sizeof(UInt32));
    memset(_pMemIdBlocks, 0, MEMID_COUNT * sizeof(UInt32));

    _StaticHeap.Init(s_aStaticHeapMemory, STATIC_HEAP_BYTES, false);
}

void CMemoryMgr::Shutdown() {
    if (!IsRunning()) {
        return;
    }
    HeapCloseDesc();
    _SmallHeap.DumpLeaks();
    _MainHeap.Free(_SmallHeap.Detach());
    _MainHeap.DumpLeaks();
    _overflow.DumpLeaks();
    // Overflow blocks still in use are let go of as the region is: readable for the rest of
    // the process, and a later release gives them back to the C runtime.
    _overflow.Retire();
    _pMemIdBytes = nullptr;
    _pMemIdBlocks = nullptr;
    // The region is retired rather than freed: objects that outlive the manager (those of
    // the C++ runtime and the test framework, destroyed at exit, or a test's own after a
    // restart) are still read by their destructors, and their releases are dropped. The
    // region goes back to the system with the process.
    void* pRegion = _MainHeap.Detach();
    s_anRetired[s_nRetired++] = addressOf(pRegion);
    HeapUnpoison(pRegion, MAIN_HEAP_BYTES);
}

void* CMemoryMgr::Malloc(UInt32 nSize) {
    if (!IsRunning()) {
        void* pOutside = allocOutside(nSize);
        if (!pOutside) {
            EndOutOfMemory(nSize);
        }
        return pOutside;
    }
    EnterLock();
    CMemoryHeap* pHeap = nullptr;
    void* pBlock = injectedFailure(nSize) ? nullptr : AllocBlock(nSize, &pHeap);
    while (!pBlock) {
        if (!FATAL_MSG("Failed to allocate %d bytes!", static_cast<int>(nSize))) {
            EndOutOfMemory(nSize);
        }
        pBlock = AllocBlock(nSize, &pHeap);
    }
    Book(descOf(pBlock));
    // An overflow block starts with its hint word at 0.
    if (pHeap) {
        pHeap->SetDebugInfo(pBlock);
    }
    LeaveLock();
    return pBlock;
}

void CMemoryMgr::Free(void* _pMemory) {
    if (!_pMemory) {
        return;
    }
    EnterLock();
    CMemoryHeap* pHeap = HeapOf(_pMemory);
    if (pHeap) {
        // The block is unbooked only once its heap has taken it back: a release that fails
        // its checks changes no figure.
        UInt32 nSize = 0;
        UInt16 nMemId = 0;
        if (pHeap->Free(_pMemory, &nSize, &nMemId)) {
            Unbook(nSize, nMemId);
        }
    } else {
        ReleaseOutsideHeaps(_pMemory);
    }
    LeaveLock();
}

HEAP_INTERNAL void* CMemoryMgr::Realloc(void* _pMemory, UInt32 nSize) {
    if (!_pMemory) {
        return Malloc(nSize);
    }
    EnterLock();
    CMemoryHeap* pHeap = HeapOf(_pMemory);
    const HeapBlockDesc* pDesc =
        pHeap ? pHeap->CheckUsedBlock(_pMemory) : _overflow.Find(_pMemory);
    if (!pDesc) {
        // No block in use: the checks have reported it, or it lies outside the heaps.
        void* pOther = pHeap ? Malloc(nSize) : ReallocOutsideHeaps(_pMemory, nSize);
        LeaveLock();
        return pOther;
    }
    const UInt16 nMemId = pDesc->_nMemId;
    Unbook(static_cast<UInt32>(pDesc->_iSize), nMemId);
    // The new block takes the old one's id; the saved id comes back from a local rather than
    // the id stack, which the program's own pushes may have filled.
    const int nSavedId = _nCurrentMemId;
    SetHeapMemIds(static_cast<Int16>(nMemId));
    CMemoryHeap* pNewHeap = nullptr;
    void* pNew =
        injectedFailure(nSize) ? nullptr : ReallocBlock(pHeap, _pMemory, nSize, &pNewHeap);
    while (!pNew) {
        if (!FATAL_MSG("Failed to allocate %d bytes!", static_cast<int>(nSize))) {
            EndOutOfMemory(nSize);
        }
        pNew = ReallocBlock(pHeap, _pMemory, nSize, &pNewHeap);
    }
    Book(descOf(pNew));
    SetHeapMemIds(nSavedId);
    if (pNewHeap) {
        pNewHeap->SetDebugInfo(pNew);
    }
    LeaveLock();
    return pNew;
}

void CMemoryMgr::PushMemId(int nId) {
    if (_MemIdStack.push(_nCurrentMemId)) {
        SetHeapMemIds(nId);
    }
}

void CMemoryMgr::PopMemId() {
    int nId = 0;
    if (_MemIdStack.pop(&nId)) {
        SetHeapMemIds(nId);
    }
}

bool CMemoryMgr::IsRetired(const void* _pMemory) {
    const uintptr_t nAddress = addressOf(_pMemory);
    for (int i = 0; i < s_nRetired; ++i) {
        if (nAddress >= s_anRetired[i] && nAddress - s_anRetired[i] < MAIN_HEAP_BYTES) {
            return true;
        }
    }
    return false;
}

bool CMemoryMgr::IsRunning() {
    return _MainHeap._GetHeapSize() != 0;
}

void CMemoryMgr::EnterLock() {
    if (s_bLockReady) {
        EnterCriticalSection(&_Lock);
    }
}

void CMemoryMgr::LeaveLock() {
    if (s_bLockReady) {
        LeaveCriticalSection(&_Lock);
    }
}

CMemoryHeap* CMemoryMgr::HeapOf(const void* _pMemory) {
    if (_StaticHeap._IsHeapPointer(_pMemory)) {
        return &_StaticHeap;
    }
    if (_SmallHeap._IsHeapPointer(_pMemory)) {
        return &_SmallHeap;
    }
    if (_MainHeap._IsHeapPointer(_pMemory)) {
        return &_MainHeap;
    }
    return nullptr;
}

// The small heap for small requests, the main heap, and last an overflow block (*ppHeap null).
// Null, when even the C runtime cannot give the block.
void* CMemoryMgr::AllocBlock(UInt32 nSize, CMemoryHeap** ppHeap) {
    if (nSize <= SMALL_REQUEST_MAX) {
        void* pBlock = _SmallHeap.Malloc(nSize);
        if (pBlock) {
            *ppHeap = &_SmallHeap;
            return pBlock;
        }
    }
    void* pBlock = _MainHeap.Malloc(nSize);
    if (pBlock) {
        *ppHeap = &_MainHeap;
        return pBlock;
    }
    *ppHeap = nullptr;
    return _overflow.Malloc(nSize, _nCurrentMemId);
}

// A block in use of pHeap, or an overflow block when pHeap is null. A heap block moves or grows
// within the heaps; an overflow block stays while it is large enough. Otherwise the block moves
// wherever Malloc would put a new one (the heaps first, else an overflow block), and the old
// block is released. Null, with the old block left alone, when nothing can give the new one.
HEAP_INTERNAL void* CMemoryMgr::ReallocBlock(CMemoryHeap* pHeap, void* _pMemory, UInt32 nSize,
                                             CMemoryHeap** ppHeap) {
    const UInt32 nOldSize = static_cast<UInt32>(descOf(_pMemory)->_iSize);
    if (pHeap) {
        void* pNew = _ReallocInHeaps(_pMemory, nSize, ppHeap);
        if (pNew) {
            return pNew;
        }
    } else if (nOldSize >= nSize) {
        *ppHeap = nullptr;
        return _pMemory;
    }
    void* pNew = AllocBlock(nSize, ppHeap);
    if (!pNew) {
        return nullptr;
    }
    memcpy(pNew, _pMemory, nOldSize < nSize ? nOldSize : nSize);
    if (pHeap) {
        pHeap->Free(_pMemory);
    } else {
        _overflow.Free(_pMemory);
    }
    return pNew;
}

// A block that crosses 2048 bytes in either direction changes heaps, even when it would fit
// where it is; within one heap a block that is large enough stays.
void* CMemoryMgr::_ReallocInHeaps(void* _pMemory, UInt32 nSize, CMemoryHeap** ppHeap) {
    if (_StaticHeap._IsHeapPointer(_pMemory)) {
        *ppHeap = &_StaticHeap;
        return _StaticHeap.Realloc(_pMemory, nSize);
    }
    if (_SmallHeap._IsHeapPointer(_pMemory)) {
        if (nSize <= SMALL_REQUEST_MAX) {
            *ppHeap = &_SmallHeap;
            return _SmallHeap.Realloc(_pMemory, nSize);
        }
        *ppHeap = &_MainHeap;
        return MoveBlock(&_SmallHeap, _pMemory, &_MainHeap, nSize);
    }
    if (nSize > SMALL_REQUEST_MAX) {
        *ppHeap = &_MainHeap;
        return _MainHeap.Realloc(_pMemory, nSize);
    }
    *ppHeap = &_SmallHeap;
    void* pNew = MoveBlock(&_MainHeap, _pMemory, &_SmallHeap, nSize);
    if (!pNew) {
        *ppHeap = &_MainHeap;
        pNew = MoveBlock(&_MainHeap, _pMemory, &_MainHeap, nSize);
    }
    return pNew;
}

// Null, with the old block left alone, when the target heap has no room.
HEAP_INTERNAL void* CMemoryMgr::MoveBlock(CMemoryHeap* pFrom, void* _pMemory, CMemoryHeap* pTo,
                                          UInt32 nSize) {
    void* pNew = pTo->Malloc(nSize);
    if (!pNew) {
        return nullptr;
    }
    const UInt32 nOldSize = static_cast<UInt32>(descOf(_pMemory)->_iSize);
    memcpy(pNew, _pMemory, nOldSize < nSize ? nOldSize : nSize);
    pFrom->Free(_pMemory);
    return pNew;
}

// A pointer that no heap holds: a block in a retired region is dropped unread, an overflow
// block in use is unbooked and goes back to the C runtime, as do a retired overflow block and
// a block of the time before Init; anything else is reported by the main heap's checks, which
// leave it alone.
void CMemoryMgr::ReleaseOutsideHeaps(void* _pMemory) {
    if (IsRetired(_pMemory)) {
        return;
    }
    const HeapBlockDesc* pOverflow = _overflow.Find(_pMemory);
    if (pOverflow) {
        Unbook(static_cast<UInt32>(pOverflow->_iSize), pOverflow->_nMemId);
        _overflow.Free(_pMemory);
        return;
    }
    if (_overflow.IsRetired(_pMemory)) {
        _overflow.Free(_pMemory);
        return;
    }
    if (isOutsideBlock(_pMemory)) {
        freeOutside(_pMemory);
        return;
    }
    _MainHeap.Free(_pMemory);
}

// The same for a reallocation. An unbooked block from the C runtime (one of the time before
// Init, or a retired overflow block) stays while it is large enough and otherwise grows into
// a block of the front; any other pointer is reported and left alone, and the caller gets a
// fresh block.
HEAP_INTERNAL void* CMemoryMgr::ReallocOutsideHeaps(void* _pMemory, UInt32 nSize) {
    const bool bRetiredOverflow = _overflow.IsRetired(_pMemory);
    if (!bRetiredOverflow && (IsRetired(_pMemory) || !isOutsideBlock(_pMemory))) {
        _MainHeap.CheckUsedBlock(_pMemory);
        return Malloc(nSize);
    }
    const UInt32 nOldSize = static_cast<UInt32>(descOf(_pMemory)->_iSize);
    if (nOldSize >= nSize) {
        return _pMemory;
    }
    void* pNew = Malloc(nSize);
    memcpy(pNew, _pMemory, nOldSize);
    if (bRetiredOverflow) {
        _overflow.Free(_pMemory);
    } else {
        freeOutside(_pMemory);
    }
    return pNew;
}

HEAP_INTERNAL void CMemoryMgr::Book(const HeapBlockDesc* pDesc) {
    const UInt32 nBytes = static_cast<UInt32>(pDesc->_iSize) + HEAP_DESC_BYTES;
    _nTotalBytes += nBytes;
    ++_nTotalBlocks;
    const int nId = static_cast<Int16>(pDesc->_nMemId);
    if (nId == -1) {
        return;
    }
    ASSERT(nId >= 0 && nId < MEMID_COUNT);
    if (nId >= 0 && nId < MEMID_COUNT && _pMemIdBytes) {
        _pMemIdBytes[nId] += nBytes;
        ++_pMemIdBlocks[nId];
    }
}

void CMemoryMgr::Unbook(UInt32 nSize, UInt16 nMemId) {
    const UInt32 nBytes = nSize + HEAP_DESC_BYTES;
    _nTotalBytes -= nBytes;
    --_nTotalBlocks;
    const int nId = static_cast<Int16>(nMemId);
    if (nId >= 0 && nId < MEMID_COUNT && _pMemIdBytes) {
        _pMemIdBytes[nId] -= nBytes;
        --_pMemIdBlocks[nId];
    }
}

void CMemoryMgr::SetHeapMemIds(int nId) {
    _nCurrentMemId = nId;
    _MainHeap.SetCurrentMemId(nId);
    _SmallHeap.SetCurrentMemId(nId);
}

// Memory stays exhausted and the user has silenced the fatal message: rather than ask no more
// and spin, the run ends the way Cancel ends it, with the failure status.
void CMemoryMgr::EndOutOfMemory(UInt32 nSize) {
    ConsoleLog.PrintError("Out of memory: %u bytes could not be allocated!\n", nSize);
    COutputFile::FinishAll();
    Shutdown();
    CLog::CloseAll();
    fflush(nullptr);
    _Exit(OUT_OF_MEMORY_STATUS);
}
