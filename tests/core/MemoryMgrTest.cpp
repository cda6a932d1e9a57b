// The memory manager: start-up figures, routing by size and by address, reallocation across
// heaps, memory ids, the allocation operators and their checks, overflow blocks when the heaps
// are full, exhausted memory, the time before Init and after Shutdown, and random sequences
// under the heap checker.
#include "core/memory/MemoryMgr.h"

#include "core/memory/HeapBlockDesc.h"
#include "core/Log.h"
#include "platform/TestHooks.h"
#include "platform/Win32.h"
#include "tests/core/HeapChecker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const UInt32 HOG_BYTES = 40 * 1024 * 1024;

alignas(16) UInt8 s_aForeign[256];

// A plain buffer of the front, marked as its users mark it.
void* mgrMalloc(UInt32 nSize) {
    void* p = CMemoryMgr::Malloc(nSize);
    _GET_HEAP_DESC(p)->_nbFlags._bAllocatedUsingMgr = 1;
    return p;
}

void* mgrRealloc(void* pOld, UInt32 nSize) {
    void* p = CMemoryMgr::Realloc(pOld, nSize);
    _GET_HEAP_DESC(p)->_nbFlags._bAllocatedUsingMgr = 1;
    return p;
}

void fill(void* p, UInt32 nBytes, UInt8 nSeed) {
    UInt8* pBytes = static_cast<UInt8*>(p);
    for (UInt32 i = 0; i < nBytes; ++i) {
        pBytes[i] = static_cast<UInt8>(nSeed + i * 7);
    }
}

bool holds(const void* p, UInt32 nBytes, UInt8 nSeed) {
    const UInt8* pBytes = static_cast<const UInt8*>(p);
    for (UInt32 i = 0; i < nBytes; ++i) {
        if (pBytes[i] != static_cast<UInt8>(nSeed + i * 7)) {
            return false;
        }
    }
    return true;
}

bool inHeap(CMemoryHeap& heap, const void* p) {
    return heap._IsHeapPointer(p);
}

bool isOverflow(void* p) {
    return CHeapChecker::IsOverflowBlock(p);
}

// Caps the overflow blocks while it lives; a cap of 0 makes the overflow unavailable, so that
// a request that the heaps cannot serve meets the fatal message.
class OverflowLimit {
public:
    explicit OverflowLimit(UInt64 nBytes) { CHeapChecker::SetOverflowLimit(nBytes); }
    ~OverflowLimit() { CHeapChecker::SetOverflowLimit(~UInt64(0)); }
    OverflowLimit(const OverflowLimit&) = delete;
    OverflowLimit& operator=(const OverflowLimit&) = delete;
};

// Fills the main heap through the front with blocks of 1 MiB down to 4 KiB until no free
// block of 4096 bytes is left in it: from then on every request above 4096 bytes becomes an
// overflow block. Returns the blocks.
std::vector<void*> fillMainHeap() {
    std::vector<void*> blocks;
    blocks.reserve(256);
    for (UInt32 nSize = 1024 * 1024; nSize >= 4096; nSize /= 2) {
        for (;;) {
            void* p = mgrMalloc(nSize);
            if (isOverflow(p)) {
                CMemoryMgr::Free(p);
                break;
            }
            blocks.push_back(p);
        }
    }
    return blocks;
}

void freeAll(const std::vector<void*>& blocks) {
    for (void* p : blocks) {
        CMemoryMgr::Free(p);
    }
}

// A restart gives the figures of a fresh start; the test framework's own blocks stay behind
// in the retired region.
TEST(MemoryMgrTest, StartUpBooksTheTwoStatisticsArraysAsSystemBlocks) {
    CMemoryMgr::Shutdown();
    CMemoryMgr::Init();
    const UInt32 nBlocks = CHeapChecker::TotalBlocks();
    const UInt32 nBytes = CHeapChecker::TotalBytes();
    const UInt32 nSmallUsed = CHeapChecker::UsedBytes(CHeapChecker::SmallHeap());
    const UInt32 nMainUsed = CHeapChecker::UsedBytes(CHeapChecker::MainHeap());
    EXPECT_EQ(nBlocks, 2u);
    EXPECT_EQ(nBytes, 320u);
    EXPECT_EQ(nSmallUsed, 3856u + 320u);
    EXPECT_EQ(nMainUsed, 2150400u + 16u);
    EXPECT_EQ(CHeapChecker::CurrentMemId(), 1);
    EXPECT_EQ(CHeapChecker::MemIdStackCount(), 1);
    for (int i = 0; i < 2; ++i) {
        const HeapBlockView array = CHeapChecker::Block(CHeapChecker::MemIdArrays(i));
        EXPECT_TRUE(inHeap(CHeapChecker::SmallHeap(), array.pPayload));
        EXPECT_EQ(array.iSize, 144);
        EXPECT_EQ(array.nMemId, MEMID_SYSTEM);
        EXPECT_EQ(array.nFlags, HEAP_FLAG_HEAP_BLOCK | HEAP_FLAG_USING_MGR);
        EXPECT_EQ(array.nHint, 0u);
    }
    EXPECT_EQ(CHeapChecker::StaticHeap()._GetHeapSize(), 16384u);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

TEST(MemoryMgrTest, RequestsGoToTheSmallHeapUpTo2048Bytes) {
    const struct {
        UInt32 nSize;
        bool bSmall;
    } aCases[] = {{0, true}, {1, true}, {2048, true}, {2049, false}, {100000, false}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nSize);
        void* p = mgrMalloc(c.nSize);
        // The small heap's region is itself a block of the main heap.
        EXPECT_EQ(inHeap(CHeapChecker::SmallHeap(), p), c.bSmall);
        EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), p));
        EXPECT_EQ(CHeapChecker::Block(p).nMemId, 1);
        EXPECT_EQ(CHeapChecker::Block(p).nHint, 0u);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
        CMemoryMgr::Free(p);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
    }
}

TEST(MemoryMgrTest, AFullSmallHeapSendsSmallRequestsToTheMainHeap) {
    std::vector<void*> blocks;
    blocks.reserve(2000);
    void* p = nullptr;
    for (int i = 0; i < 2000; ++i) {
        p = mgrMalloc(2048);
        if (!inHeap(CHeapChecker::SmallHeap(), p)) {
            break;
        }
        blocks.push_back(p);
    }
    EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), p));
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
    CMemoryMgr::Free(p);
    for (void* pBlock : blocks) {
        CMemoryMgr::Free(pBlock);
    }
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

TEST(MemoryMgrTest, ReallocChangesHeapsWhenItCrosses2048Bytes) {
    enum Where { SMALL, MAIN };
    const struct {
        UInt32 nOld;
        UInt32 nNew;
        Where eFrom;
        Where eTo;
        bool bSame;
        UInt32 nCopied;  // old bytes that the new block holds
    } aCases[] = {
        {100, 3000, SMALL, MAIN, false, 112},  {100, 2048, SMALL, SMALL, false, 112},
        {100, 50, SMALL, SMALL, true, 112},    {3000, 2048, MAIN, SMALL, false, 2048},
        {3000, 100, MAIN, SMALL, false, 100},  {3000, 2500, MAIN, MAIN, true, 3008},
        {3000, 5000, MAIN, MAIN, false, 3008},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nOld << " -> " << c.nNew);
        void* pOld = mgrMalloc(c.nOld);
        const UInt32 nOldSize = static_cast<UInt32>(CHeapChecker::Block(pOld).iSize);
        fill(pOld, nOldSize, 3);
        const UInt32 nBlocks = CHeapChecker::TotalBlocks();
        void* pNew = mgrRealloc(pOld, c.nNew);
        EXPECT_EQ(pNew == pOld, c.bSame);
        EXPECT_EQ(inHeap(CHeapChecker::SmallHeap(), pNew), c.eTo == SMALL);
        EXPECT_EQ(inHeap(CHeapChecker::SmallHeap(), pOld), c.eFrom == SMALL);
        EXPECT_TRUE(holds(pNew, c.nCopied, 3));
        EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks);
        if (!c.bSame) {
            EXPECT_FALSE(CHeapChecker::Block(pOld).bInUse);
        }
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
        CMemoryMgr::Free(pNew);
    }
}

TEST(MemoryMgrTest, ReallocKeepsTheMemIdAndCountsTheBlockOnce) {
    CMemoryMgr::PushMemId(5);
    void* p = mgrMalloc(100);
    CMemoryMgr::PopMemId();
    EXPECT_EQ(CHeapChecker::MemIdBlocks(5), 1u);
    for (UInt32 nSize : {200u, 3000u, 100000u, 64u}) {
        SCOPED_TRACE(nSize);
        p = mgrRealloc(p, nSize);
        EXPECT_EQ(CHeapChecker::Block(p).nMemId, 5);
        EXPECT_EQ(CHeapChecker::MemIdBlocks(5), 1u);
        EXPECT_EQ(CHeapChecker::MemIdBytes(5),
                  static_cast<UInt32>(CHeapChecker::Block(p).iSize) + 16u);
        EXPECT_EQ(CHeapChecker::CurrentMemId(), 1);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
    }
    CMemoryMgr::Free(p);
    EXPECT_EQ(CHeapChecker::MemIdBlocks(5), 0u);
    EXPECT_EQ(CHeapChecker::MemIdBytes(5), 0u);

    // A system block stays one, and is booked by no id.
    CMemoryMgr::PushMemId(-1);
    void* pSystem = mgrMalloc(40);
    CMemoryMgr::PopMemId();
    pSystem = mgrRealloc(pSystem, 4000);
    EXPECT_EQ(CHeapChecker::Block(pSystem).nMemId, MEMID_SYSTEM);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
    CMemoryMgr::Free(pSystem);
}

TEST(MemoryMgrTest, MemIdsNestAndAFullStackChangesNothing) {
    // Start-up leaves one id on the stack: 14 more fit without a report.
    for (int nId = 2; nId < 16; ++nId) {
        CMemoryMgr::PushMemId(nId);
        EXPECT_EQ(CHeapChecker::CurrentMemId(), nId);
    }
    {
        ReportRecorder recorder(IDTRYAGAIN);
        CMemoryMgr::PushMemId(30);
        EXPECT_TRUE(recorder.saw("this->_nItemCount + 1 < _nSize"));
        EXPECT_EQ(CHeapChecker::CurrentMemId(), 15);
        // A reallocation needs no room on the stack.
        void* p = mgrRealloc(nullptr, 10);
        p = mgrRealloc(p, 5000);
        EXPECT_EQ(CHeapChecker::Block(p).nMemId, 15);
        EXPECT_EQ(recorder.reports().size(), 1u);
        CMemoryMgr::Free(p);
    }
    for (int nId = 14; nId >= 1; --nId) {
        CMemoryMgr::PopMemId();
        EXPECT_EQ(CHeapChecker::CurrentMemId(), nId);
    }
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

TEST(MemoryMgrTest, OperatorsMarkHowABlockWasMade) {
    int* pObject = new int(7);
    int* pArray = new int[4];
    void* pBuffer = mgrMalloc(4);
    EXPECT_EQ(CHeapChecker::Block(pObject).nFlags, 0x25);
    EXPECT_EQ(CHeapChecker::Block(pArray).nFlags, 0x65);
    EXPECT_EQ(CHeapChecker::Block(pBuffer).nFlags, 0x05);
    void* pNothrow = ::operator new(8, std::nothrow);
    EXPECT_EQ(CHeapChecker::Block(pNothrow).nFlags, 0x25);
    delete pObject;
    delete[] pArray;
    ::operator delete(pNothrow, std::nothrow);
    CMemoryMgr::Free(pBuffer);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

// A release that does not match the way the block was made is reported, and the block is
// released all the same.
TEST(MemoryMgrTest, ReleasesAreCheckedAgainstHowTheBlockWasMade) {
    enum Make { NEW, NEW_ARRAY, MALLOC };
    const struct {
        Make eMake;
        bool bArrayDelete;
        std::vector<std::string> reports;
    } aCases[] = {
        {NEW_ARRAY, false, {"! _GET_HEAP_DESC(_pMemory)->_nbFlags._bIsArray"}},
        {NEW, true, {"_GET_HEAP_DESC(_pMemory)->_nbFlags._bIsArray"}},
        {MALLOC, false, {"_GET_HEAP_DESC(_pMemory)->_nbFlags._bAllocatedUsingNew"}},
        {MALLOC, true,
         {"_GET_HEAP_DESC(_pMemory)->_nbFlags._bAllocatedUsingNew",
          "_GET_HEAP_DESC(_pMemory)->_nbFlags._bIsArray"}},
        {NEW, false, {}},
        {NEW_ARRAY, true, {}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.eMake << (c.bArrayDelete ? " delete[]" : " delete"));
        void* p = c.eMake == NEW         ? ::operator new(24)
                  : c.eMake == NEW_ARRAY ? ::operator new[](24)
                                         : mgrMalloc(24);
        ReportRecorder recorder(IDTRYAGAIN);
        if (c.bArrayDelete) {
            ::operator delete[](p);
        } else {
            ::operator delete(p);
        }
        ASSERT_EQ(recorder.reports().size(), c.reports.size());
        for (size_t i = 0; i < c.reports.size(); ++i) {
            EXPECT_NE(recorder.reports()[i].sText.find("Expression:\n   " + c.reports[i] + "\n"),
                      std::string::npos);
            EXPECT_NE(recorder.reports()[i].sText.find(c.bArrayDelete
                                                           ? "Function: operator delete[]\n"
                                                           : "Function: operator delete\n"),
                      std::string::npos);
        }
        EXPECT_FALSE(CHeapChecker::Block(p).bInUse);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
    }
}

// Double releases and pointers of no block: reported, and the figures still agree with the
// heaps (a release that was refused unbooked nothing). The freed block lies between blocks in
// use in the main heap, where nothing of the test framework takes it again.
TEST(MemoryMgrTest, BadPointersAreReportedAndChangeNoFigure) {
    void* pFreed = mgrMalloc(5000);
    void* pGuard = mgrMalloc(5000);
    void* pKept = mgrMalloc(64);
    memset(pKept, 0, 64);
    CMemoryMgr::Free(pFreed);
    const struct {
        void* p;
        const char* pszReport;
    } aCases[] = {
        {pFreed, "Memory block was already deallocated!"},
        {s_aForeign + 32, "this->_IsHeapPointer(_pMemory)"},
        {static_cast<UInt8*>(pKept) + 16, "Pointer is not a heap block!"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszReport);
        ReportRecorder recorder(IDTRYAGAIN);
        CMemoryMgr::Free(c.p);
        EXPECT_TRUE(recorder.saw(c.pszReport));
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
        // A reallocation of the same pointer leaves it alone and gives a fresh block.
        void* pFresh = mgrRealloc(c.p, 100);
        EXPECT_EQ(recorder.reports().size(), 2u);
        EXPECT_NE(pFresh, c.p);
        EXPECT_TRUE(CHeapChecker::Block(pFresh).bInUse);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
        CMemoryMgr::Free(pFresh);
    }
    CMemoryMgr::Free(pKept);
    CMemoryMgr::Free(pGuard);
}

TEST(MemoryMgrTest, TheStaticHeapTakesBackItsOwnBlocks) {
    CMemoryHeap& staticHeap = CHeapChecker::StaticHeap();
    void* p = staticHeap.Malloc(100);
    ASSERT_NE(p, nullptr);
    fill(p, 100, 9);
    void* pGrown = CMemoryMgr::Realloc(p, 1000);
    EXPECT_TRUE(inHeap(staticHeap, pGrown));
    EXPECT_TRUE(holds(pGrown, 100, 9));
    CMemoryMgr::Free(pGrown);
    EXPECT_EQ(CHeapChecker::UsedBytes(staticHeap), 0u);
    EXPECT_EQ(CHeapChecker::Check(staticHeap), "");
}

// With the main heap full, a request that no heap can serve comes from the C runtime: a block
// with the usual descriptor (size, flags, id and hint as in the heaps), 16-byte aligned, booked
// as any block, and unbooked and given back when it is released.
TEST(MemoryMgrTest, RequestsThatNoHeapCanServeBecomeBookedOverflowBlocks) {
    const std::vector<void*> fillBlocks = fillMainHeap();
    const struct {
        UInt32 nSize;
        Int32 iSize;
    } aCases[] = {{4097, 4112}, {100000, 100000}, {5000000, 5000000}};
    // Nothing else may allocate between the figures taken here and those compared below.
    std::vector<void*> blocks;
    blocks.reserve(3);
    const UInt32 nBlocks = CHeapChecker::TotalBlocks();
    const UInt32 nBytes = CHeapChecker::TotalBytes();
    CMemoryMgr::PushMemId(4);
    for (const auto& c : aCases) {
        blocks.push_back(mgrMalloc(c.nSize));
    }
    CMemoryMgr::PopMemId();
    const UInt32 nOverflowBytes = 4112 + 100000 + 5000000 + 3 * 16;
    EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks + 3);
    EXPECT_EQ(CHeapChecker::TotalBytes(), nBytes + nOverflowBytes);
    EXPECT_EQ(CHeapChecker::MemIdBlocks(4), 3u);
    EXPECT_EQ(CHeapChecker::MemIdBytes(4), nOverflowBytes);
    for (size_t i = 0; i < blocks.size(); ++i) {
        void* p = blocks[i];
        EXPECT_TRUE(isOverflow(p)) << aCases[i].nSize;
        EXPECT_FALSE(inHeap(CHeapChecker::MainHeap(), p)) << aCases[i].nSize;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << aCases[i].nSize;
        const HeapBlockView block = CHeapChecker::Block(p);
        EXPECT_EQ(block.iSize, aCases[i].iSize);
        EXPECT_TRUE(block.bInUse) << aCases[i].nSize;
        EXPECT_EQ(block.nFlags, HEAP_FLAG_HEAP_BLOCK | HEAP_FLAG_USING_MGR) << aCases[i].nSize;
        EXPECT_EQ(block.nMemId, 4) << aCases[i].nSize;
        EXPECT_EQ(block.nHint, 0u) << aCases[i].nSize;
        fill(p, static_cast<UInt32>(block.iSize), static_cast<UInt8>(i));
    }
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
    EXPECT_EQ(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()),
              std::vector<const void*>(blocks.begin(), blocks.end()));
    CMemoryMgr::Free(blocks[1]);
    EXPECT_EQ(CHeapChecker::TotalBytes(), nBytes + nOverflowBytes - 100016);
    EXPECT_EQ(CHeapChecker::MemIdBlocks(4), 2u);
    EXPECT_EQ(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()),
              (std::vector<const void*>{blocks[0], blocks[2]}));
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
    CMemoryMgr::Free(blocks[2]);
    CMemoryMgr::Free(blocks[0]);
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()).empty());
    EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks);
    EXPECT_EQ(CHeapChecker::TotalBytes(), nBytes);
    EXPECT_EQ(CHeapChecker::MemIdBlocks(4), 0u);
    EXPECT_EQ(CHeapChecker::MemIdBytes(4), 0u);
    freeAll(fillBlocks);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

// Small requests, and small blocks that must move, fall back from the full small heap to the
// main heap, and to overflow blocks only once the main heap is full too; a small request still
// prefers any room in the small heap.
TEST(MemoryMgrTest, SmallBlocksOverflowOnlyWhenBothHeapsAreFull) {
    void* pGrowing = mgrMalloc(100);
    fill(pGrowing, 112, 5);
    std::vector<void*> blocks;
    blocks.reserve(4096);
    for (UInt32 nSize = 2048; nSize >= 16; nSize /= 2) {
        void* p = nullptr;
        do {
            p = mgrMalloc(nSize);
            blocks.push_back(p);
        } while (inHeap(CHeapChecker::SmallHeap(), p));
        EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), p)) << nSize;
    }
    // No free block is left in the small heap: a block of it that must grow moves to the main
    // heap (and leaves its own 112 bytes free behind).
    void* pSmallGrowing = pGrowing;
    pGrowing = mgrRealloc(pGrowing, 1000);
    EXPECT_FALSE(inHeap(CHeapChecker::SmallHeap(), pGrowing));
    EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), pGrowing));
    EXPECT_TRUE(holds(pGrowing, 112, 5));
    void* pHole = mgrMalloc(112);
    EXPECT_EQ(pHole, pSmallGrowing);

    const std::vector<void*> fillBlocks = fillMainHeap();
    void* pOverflow = nullptr;
    while (!pOverflow) {
        void* p = mgrMalloc(16);
        EXPECT_FALSE(inHeap(CHeapChecker::SmallHeap(), p));
        if (isOverflow(p)) {
            pOverflow = p;
        } else {
            blocks.push_back(p);
        }
    }
    EXPECT_EQ(CHeapChecker::Block(pOverflow).iSize, 16);
    void* pEmpty = mgrMalloc(0);
    EXPECT_TRUE(isOverflow(pEmpty));
    EXPECT_EQ(CHeapChecker::Block(pEmpty).iSize, 16);
    pGrowing = mgrRealloc(pGrowing, 2000);
    EXPECT_TRUE(isOverflow(pGrowing));
    EXPECT_EQ(CHeapChecker::Block(pGrowing).iSize, 2000);
    EXPECT_TRUE(holds(pGrowing, 112, 5));
    EXPECT_EQ(CHeapChecker::CheckManager(), "");

    CMemoryMgr::Free(pHole);
    void* pSmall = mgrMalloc(16);
    EXPECT_EQ(pSmall, pHole);
    for (void* p : {pOverflow, pEmpty, pGrowing, pSmall}) {
        CMemoryMgr::Free(p);
    }
    freeAll(fillBlocks);
    freeAll(blocks);
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()).empty());
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

// Reallocation with the main heap full: a heap block that cannot grow moves to an overflow
// block with its contents and id, and the figures count it once; an overflow block grows into
// a larger one, stays while it is large enough, and moves back into the heaps once they have
// room.
TEST(MemoryMgrTest, ReallocMovesBlocksIntoOverflowBlocksAndBack) {
    CMemoryMgr::PushMemId(6);
    void* pMain = mgrMalloc(3000);
    void* pSmall = mgrMalloc(100);
    CMemoryMgr::PopMemId();
    fill(pMain, 3008, 1);
    fill(pSmall, 112, 2);
    const std::vector<void*> fillBlocks = fillMainHeap();
    const UInt32 nBlocks = CHeapChecker::TotalBlocks();
    auto expectBooked = [](void* pBlock, UInt32 nOtherBytes) {
        EXPECT_EQ(CHeapChecker::Block(pBlock).nMemId, 6);
        EXPECT_EQ(CHeapChecker::MemIdBlocks(6), 2u);
        EXPECT_EQ(CHeapChecker::MemIdBytes(6),
                  static_cast<UInt32>(CHeapChecker::Block(pBlock).iSize) + 16 + nOtherBytes);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
    };

    void* pMoved = mgrRealloc(pMain, 200000);
    EXPECT_TRUE(isOverflow(pMoved));
    EXPECT_TRUE(holds(pMoved, 3008, 1));
    EXPECT_FALSE(CHeapChecker::Block(pMain).bInUse);
    EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks);
    expectBooked(pMoved, 112 + 16);
    fill(pMoved, 200000, 3);

    void* pGrown = mgrRealloc(pMoved, 400000);
    EXPECT_TRUE(isOverflow(pGrown));
    EXPECT_TRUE(holds(pGrown, 200000, 3));
    EXPECT_EQ(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()),
              std::vector<const void*>{pGrown});
    expectBooked(pGrown, 112 + 16);
    for (UInt32 nSize : {1000u, 400000u}) {
        EXPECT_EQ(mgrRealloc(pGrown, nSize), pGrown) << nSize;
        EXPECT_EQ(CHeapChecker::Block(pGrown).iSize, 400000);
    }
    EXPECT_TRUE(holds(pGrown, 200000, 3));

    void* pSmallMoved = mgrRealloc(pSmall, 8000);
    EXPECT_TRUE(isOverflow(pSmallMoved));
    EXPECT_TRUE(holds(pSmallMoved, 112, 2));
    expectBooked(pSmallMoved, 400000 + 16);

    freeAll(fillBlocks);
    void* pBack = mgrRealloc(pGrown, 500000);
    EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), pBack));
    EXPECT_TRUE(holds(pBack, 200000, 3));
    EXPECT_EQ(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()),
              std::vector<const void*>{pSmallMoved});
    expectBooked(pBack, 8000 + 16);
    CMemoryMgr::Free(pBack);
    CMemoryMgr::Free(pSmallMoved);
    EXPECT_EQ(CHeapChecker::MemIdBlocks(6), 0u);
    EXPECT_EQ(CHeapChecker::MemIdBytes(6), 0u);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

// The allocation operators mark overflow blocks as any block, and their releases check the
// marks and give the blocks back.
TEST(MemoryMgrTest, TheOperatorsMarkAndCheckOverflowBlocks) {
    struct Large {
        UInt8 aBytes[300000];
    };
    const std::vector<void*> fillBlocks = fillMainHeap();
    const UInt32 nBlocks = CHeapChecker::TotalBlocks();
    char* pArray = new char[1 << 20];
    Large* pObject = new Large;
    EXPECT_TRUE(isOverflow(pArray));
    EXPECT_TRUE(isOverflow(pObject));
    EXPECT_EQ(CHeapChecker::Block(pArray).nFlags, 0x65);
    EXPECT_EQ(CHeapChecker::Block(pObject).nFlags, 0x25);
    memset(pArray, 1, 1 << 20);
    memset(pObject, 2, sizeof(Large));
    EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks + 2);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
    delete pObject;
    delete[] pArray;
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()).empty());
    EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks);

    // Held in a volatile: the compiler is not to see the mismatch that the test makes.
    void* volatile pMismatched = ::operator new[](10000);
    {
        ReportRecorder recorder(IDTRYAGAIN);
        ::operator delete(pMismatched);
        ASSERT_EQ(recorder.reports().size(), 1u);
        EXPECT_TRUE(recorder.saw("! _GET_HEAP_DESC(_pMemory)->_nbFlags._bIsArray"));
    }
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()).empty());
    EXPECT_EQ(CHeapChecker::TotalBlocks(), nBlocks);
    freeAll(fillBlocks);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

// Shutdown lets go of the overflow blocks still in use as it lets go of the main heap's
// region: they stay readable, and a release after Shutdown or after a restart gives them back
// without a report and without touching the new figures; a reallocation grows one into the
// new heaps.
TEST(MemoryMgrTest, OverflowBlocksOutliveShutdownAndAreReleasedSafely) {
    const std::vector<void*> fillBlocks = fillMainHeap();
    char* pArray = new char[100000];
    void* pBuffer = mgrMalloc(50000);
    void* pKept = mgrMalloc(20000);
    fill(pArray, 100000, 8);
    fill(pBuffer, 50000, 9);
    fill(pKept, 20000, 10);
    ReportRecorder recorder(IDTRYAGAIN);
    CMemoryMgr::Shutdown();
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()).empty());
    const std::vector<const void*> retired =
        CHeapChecker::OverflowPayloads(CHeapChecker::Overflow(), true);
    for (const void* p : {static_cast<const void*>(pArray), static_cast<const void*>(pBuffer),
                          static_cast<const void*>(pKept)}) {
        EXPECT_NE(std::find(retired.begin(), retired.end(), p), retired.end());
    }
    EXPECT_TRUE(holds(pArray, 100000, 8));
    EXPECT_EQ(CHeapChecker::Block(pArray).nFlags, 0x65);
    delete[] pArray;

    CMemoryMgr::Init();
    EXPECT_TRUE(holds(pBuffer, 50000, 9));
    CMemoryMgr::Free(pBuffer);
    EXPECT_EQ(CHeapChecker::TotalBlocks(), 2u);
    EXPECT_EQ(CHeapChecker::TotalBytes(), 320u);
    pKept = mgrRealloc(pKept, 30000);
    EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), pKept));
    EXPECT_TRUE(holds(pKept, 20000, 10));
    EXPECT_EQ(CHeapChecker::TotalBlocks(), 3u);
    const std::vector<const void*> left =
        CHeapChecker::OverflowPayloads(CHeapChecker::Overflow(), true);
    EXPECT_EQ(left.size(), retired.size() - 3);
    EXPECT_TRUE(recorder.reports().empty());
    CMemoryMgr::Free(pKept);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

#if defined(TEV_SANITIZE)
// The sanitizer guards an overflow block as any block of the C runtime: a reach past its end,
// or into it after its release, ends the run.
TEST(MemoryMgrDeathTest, TheSanitizerStopsReachesOutOfOverflowBlocks) {
    const std::vector<void*> fillBlocks = fillMainHeap();
    volatile UInt8* p = static_cast<volatile UInt8*>(mgrMalloc(100000));
    ASSERT_TRUE(isOverflow(const_cast<UInt8*>(p)));
    p[99999] = 1;
    EXPECT_DEATH(p[100000] = 1, "heap-buffer-overflow");
    volatile UInt8* pFreed = static_cast<volatile UInt8*>(mgrMalloc(5000));
    ASSERT_TRUE(isOverflow(const_cast<UInt8*>(pFreed)));
    CMemoryMgr::Free(const_cast<UInt8*>(pFreed));
    EXPECT_DEATH(static_cast<void>(pFreed[20]), "heap-use-after-free");
    CMemoryMgr::Free(const_cast<UInt8*>(p));
    freeAll(fillBlocks);
}
#endif

// Before Init and after Shutdown the front serves from the C runtime; blocks of a retired
// heap are dropped unread; a restart gives fresh heaps and figures.
TEST(MemoryMgrTest, ShutdownAndInitCanFollowEachOther) {
    int* pBefore = new int(11);
    void* pBeforeBuffer = mgrMalloc(100);
    CMemoryMgr::Shutdown();
    CMemoryMgr::Shutdown();
    EXPECT_TRUE(CMemoryMgr::IsRetired(pBefore));
    EXPECT_EQ(*pBefore, 11);

    // Stopped: outside blocks, flags as usual, a release of a retired block does nothing.
    int* pOutside = new int[3];
    EXPECT_FALSE(CMemoryMgr::IsRetired(pOutside));
    EXPECT_FALSE(isOverflow(pOutside));
    EXPECT_EQ(CHeapChecker::Block(pOutside).nFlags & 0x64, 0x64);
    void* pBuffer = mgrMalloc(10);
    fill(pBuffer, 16, 4);
    pBuffer = mgrRealloc(pBuffer, 5000);
    EXPECT_TRUE(holds(pBuffer, 16, 4));
    // Kept as a number: the block is compared with the new heap after its release.
    volatile uintptr_t nBeforeAddress = reinterpret_cast<uintptr_t>(pBefore);
    {
        ReportRecorder recorder(IDTRYAGAIN);
        delete pBefore;
        CMemoryMgr::Free(pBeforeBuffer);
        EXPECT_TRUE(recorder.reports().empty());
    }

    CMemoryMgr::Init();
    const UInt32 nBlocks = CHeapChecker::TotalBlocks();
    const UInt32 nBytes = CHeapChecker::TotalBytes();
    EXPECT_EQ(nBlocks, 2u);
    EXPECT_EQ(nBytes, 320u);
    EXPECT_FALSE(inHeap(CHeapChecker::MainHeap(), reinterpret_cast<const void*>(nBeforeAddress)));
    // Blocks from the stopped time: released to the C runtime, or grown into the heaps.
    delete[] pOutside;
    pBuffer = mgrRealloc(pBuffer, 6000);
    EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), pBuffer));
    EXPECT_TRUE(holds(pBuffer, 16, 4));
    CMemoryMgr::Free(pBuffer);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");

    // A second Init while running is reported and changes nothing.
    void* pLive = mgrMalloc(32);
    {
        ReportRecorder recorder(IDTRYAGAIN);
        CMemoryMgr::Init();
        EXPECT_TRUE(recorder.saw("The memory manager is already running!"));
    }
    EXPECT_TRUE(CHeapChecker::Block(pLive).bInUse);
    CMemoryMgr::Free(pLive);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

// The report hook of the exhaustion tests: it records the box and, the first time, frees the
// block that holds the memory, so that the retry can succeed. It allocates nothing.
void* s_pHog = nullptr;
int s_nBoxes = 0;
char s_szBoxText[4096];
char s_szBoxCaption[64];

int freeHogAndRetry(const char* pszText, const char* pszCaption, UINT) {
    ++s_nBoxes;
    snprintf(s_szBoxText, sizeof(s_szBoxText), "%s", pszText);
    snprintf(s_szBoxCaption, sizeof(s_szBoxCaption), "%s", pszCaption);
    CMemoryMgr::Free(s_pHog);
    s_pHog = nullptr;
    return IDTRYAGAIN;
}

// Exhausted memory: the heaps are full and the C runtime gives nothing either (the overflow is
// made unavailable).
TEST(MemoryMgrTest, ExhaustedMemoryRaisesTheFatalMessageAndRetries) {
    OverflowLimit noOverflow(0);
    for (bool bRealloc : {false, true}) {
        SCOPED_TRACE(bRealloc ? "Realloc" : "Malloc");
        void* pSmall = mgrMalloc(100);
        fill(pSmall, 112, 6);
        s_pHog = mgrMalloc(HOG_BYTES);
        s_nBoxes = 0;
        g_PlatformHooks.pfnMessageBox = &freeHogAndRetry;
        void* p = bRealloc ? mgrRealloc(pSmall, HOG_BYTES) : mgrMalloc(HOG_BYTES);
        g_PlatformHooks.pfnMessageBox = &failUnexpectedReport;
        EXPECT_EQ(s_nBoxes, 1);
        EXPECT_STREQ(s_szBoxCaption, "FATAL MESSAGE");
        EXPECT_NE(strstr(s_szBoxText, "Failed to allocate 41943040 bytes!"), nullptr);
        EXPECT_NE(strstr(s_szBoxText, bRealloc ? "CMemoryMgr::Realloc" : "CMemoryMgr::Malloc"),
                  nullptr);
        EXPECT_TRUE(inHeap(CHeapChecker::MainHeap(), p));
        EXPECT_FALSE(inHeap(CHeapChecker::SmallHeap(), p));
        if (bRealloc) {
            EXPECT_TRUE(holds(p, 112, 6));
        } else {
            CMemoryMgr::Free(pSmall);
        }
        CMemoryMgr::Free(p);
        EXPECT_EQ(CHeapChecker::CheckManager(), "");
    }
}

void debugToStderr(const char* pszText) {
    fputs(pszText, stderr);
}

int answerContinue(const char*, const char*, UINT) {
    return IDCONTINUE;
}

int answerCancel(const char*, const char*, UINT) {
    return IDCANCEL;
}

// Once the user has silenced the fatal message, memory that stays exhausted ends the run with
// status 1 instead of asking no more and trying for ever; Cancel ends it with status 3. Both
// take the exit path: the leak reports come out on the way. The C runtime gives nothing, or
// (last case) the second hog but not the third, which the overflow section then lists.
TEST(MemoryMgrDeathTest, ExhaustedMemoryEndsTheRunOnceTheReportIsSilencedOrCancelled) {
    const struct {
        int (*pfnAnswer)(const char*, const char*, UINT);
        bool bRealloc;
        UInt64 nOverflowBytes;
        int nStatus;
        std::vector<std::string> aOutput;
    } aCases[] = {
        {&answerContinue, false, 0, 1,
         {"Failed to allocate 41943040 bytes!", "Out of memory", "LEAKS"}},
        {&answerContinue, true, 0, 1,
         {"Failed to allocate 41943040 bytes!", "Out of memory", "LEAKS"}},
        {&answerCancel, false, 0, 3, {"Failed to allocate 41943040 bytes!", "LEAKS"}},
        {&answerCancel, false, HOG_BYTES + 16, 3,
         {"Failed to allocate 41943040 bytes!", "LEAKS",
          "Overflow blocks LEAKS (used 41943056 bytes in 1 blocks)"}},
    };
    for (const auto& c : aCases) {
        EXPECT_EXIT(
            {
                g_PlatformHooks.pfnMessageBox = c.pfnAnswer;
                g_PlatformHooks.pfnDebugOutput = &debugToStderr;
                CHeapChecker::SetOverflowLimit(c.nOverflowBytes);
                void* pSmall = mgrMalloc(10);
                mgrMalloc(HOG_BYTES);
                if (c.nOverflowBytes > 0) {
                    mgrMalloc(HOG_BYTES);
                }
                if (c.bRealloc) {
                    mgrRealloc(pSmall, HOG_BYTES);
                } else {
                    mgrMalloc(HOG_BYTES);
                }
            },
            ::testing::ExitedWithCode(c.nStatus), holdsInOrder(c.aOutput));
    }
}

// Random allocations, reallocations and releases through the front, with memory ids pushed
// and popped, against a model: after every step all three heaps and the overflow blocks are
// sound, the figures agree with the blocks, and every block holds its contents and its id.
// Counts the steps that left a block in an overflow block in *pnOverflowSteps.
void randomSequence(unsigned nSeed, int* pnOverflowSteps) {
    struct Live {
        void* p;
        UInt32 nBytes;
        UInt8 nSeed;
        int nId;
    };
    std::mt19937 random(nSeed);
    std::vector<Live> live;
    live.reserve(512);
    int nPushed = 0;
    *pnOverflowSteps = 0;
    for (int nStep = 0; nStep < 2000; ++nStep) {
        const UInt32 nOp = random() % 20;
        const UInt32 nSize = random() % 4 == 0 ? random() % 70000 : random() % 2100;
        const UInt8 nBlockSeed = static_cast<UInt8>(random());
        if (nOp == 0 && nPushed < 10) {
            CMemoryMgr::PushMemId(2 + static_cast<int>(random() % 30));
            ++nPushed;
        } else if (nOp == 1 && nPushed > 0) {
            CMemoryMgr::PopMemId();
            --nPushed;
        } else if (live.empty() || nOp < 9) {
            void* p = mgrMalloc(nSize);
            fill(p, nSize, nBlockSeed);
            live.push_back({p, nSize, nBlockSeed, CHeapChecker::CurrentMemId()});
            *pnOverflowSteps += isOverflow(p) ? 1 : 0;
        } else if (nOp < 14) {
            Live& block = live[random() % live.size()];
            block.p = mgrRealloc(block.p, nSize);
            ASSERT_TRUE(holds(block.p, std::min(block.nBytes, nSize), block.nSeed));
            fill(block.p, nSize, nBlockSeed);
            block.nBytes = nSize;
            block.nSeed = nBlockSeed;
            *pnOverflowSteps += isOverflow(block.p) ? 1 : 0;
        } else {
            const size_t i = random() % live.size();
            ASSERT_TRUE(holds(live[i].p, live[i].nBytes, live[i].nSeed));
            CMemoryMgr::Free(live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(CHeapChecker::CheckManager(), "") << "step " << nStep;
        for (const Live& block : live) {
            ASSERT_EQ(CHeapChecker::Block(block.p).nMemId, block.nId) << "step " << nStep;
        }
    }
    for (const Live& block : live) {
        ASSERT_TRUE(holds(block.p, block.nBytes, block.nSeed));
        CMemoryMgr::Free(block.p);
    }
    while (nPushed-- > 0) {
        CMemoryMgr::PopMemId();
    }
    EXPECT_EQ(CHeapChecker::CurrentMemId(), 1);
    EXPECT_EQ(CHeapChecker::CheckManager(), "");
}

TEST(MemoryMgrTest, RandomSequencesKeepHeapsAndFiguresSound) {
    int nOverflowSteps = 0;
    randomSequence(7, &nOverflowSteps);
    EXPECT_EQ(nOverflowSteps, 0);
}

// The same over a main heap with about 128 KiB left, in blocks of a few sizes: blocks move
// between the heaps and overflow blocks.
TEST(MemoryMgrTest, RandomSequencesOverACrowdedMainHeapKeepEverythingSound) {
    std::vector<void*> fillBlocks = fillMainHeap();
    for (UInt32 nFreed = 0; nFreed < 128 * 1024; fillBlocks.pop_back()) {
        nFreed += static_cast<UInt32>(CHeapChecker::Block(fillBlocks.back()).iSize);
        CMemoryMgr::Free(fillBlocks.back());
    }
    int nOverflowSteps = 0;
    randomSequence(8, &nOverflowSteps);
    EXPECT_GT(nOverflowSteps, 100);
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow()).empty());
    freeAll(fillBlocks);
}

}  // namespace
