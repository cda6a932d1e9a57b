// The memory heap: layout after Init, rounding, splitting, best fit, bins, merging,
// reallocation, the checks on bad releases, and random sequences under the heap checker.
#include "core/memory/MemoryHeap.h"

#include "core/memory/HeapBlockDesc.h"
#include "platform/Win32.h"
#include "tests/core/HeapChecker.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

const UInt32 REGION_BYTES = 256 * 1024;

// Heap regions of the tests live in static data, so that they outlast every heap over them.
alignas(16) UInt8 s_aRegion[REGION_BYTES];
alignas(16) UInt8 s_aForeign[256];

uintptr_t offsetIn(const void* p) {
    return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(s_aRegion);
}

class MemoryHeapTest : public ::testing::Test {
protected:
    void initHeap(UInt32 nSize, bool bUseBins) {
        ASSERT_TRUE(_heap.Init(s_aRegion, nSize, bUseBins));
        ASSERT_EQ(CHeapChecker::Check(_heap), "");
    }

    // A block of nSize payload bytes; the checker runs after the call.
    void* take(UInt32 nSize) {
        void* p = _heap.Malloc(nSize);
        EXPECT_NE(p, nullptr) << nSize;
        EXPECT_EQ(CHeapChecker::Check(_heap), "");
        return p;
    }

    void release(void* p) {
        EXPECT_TRUE(_heap.Free(p));
        EXPECT_EQ(CHeapChecker::Check(_heap), "");
    }

    Int32 sizeOf(const void* p) { return CHeapChecker::Block(p).iSize; }

    CMemoryHeap _heap;
};

TEST_F(MemoryHeapTest, InitLeavesOneFreeBlockAndTheBinsArray) {
    const struct {
        UInt32 nSize;
        bool bBins;
    } aCases[] = {{48, false}, {4096, false}, {REGION_BYTES, false}, {3872, true},
                  {4096, true}, {REGION_BYTES, true}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nSize << (c.bBins ? " with bins" : ""));
        initHeap(c.nSize, c.bBins);
        const std::vector<HeapBlockView> blocks = CHeapChecker::Blocks(_heap);
        EXPECT_EQ(_heap._GetHeapSize(), c.nSize);
        if (!c.bBins) {
            ASSERT_EQ(blocks.size(), 1u);
            EXPECT_FALSE(blocks[0].bInUse);
            EXPECT_EQ(blocks[0].iSize, static_cast<Int32>(c.nSize - 32));
            EXPECT_EQ(CHeapChecker::UsedBytes(_heap), 0u);
            EXPECT_EQ(CHeapChecker::BinsArray(_heap), nullptr);
            continue;
        }
        // The bins array is the first block, taken straight from the heap as a system block;
        // its hint word is still the fill of the fresh region.
        ASSERT_EQ(blocks.size(), c.nSize == 3872 ? 1u : 2u);
        EXPECT_EQ(blocks[0].pPayload, CHeapChecker::BinsArray(_heap));
        EXPECT_EQ(offsetIn(blocks[0].pPayload), 16u);
        EXPECT_TRUE(blocks[0].bInUse);
        EXPECT_EQ(blocks[0].iSize, 3840);
        EXPECT_EQ(blocks[0].nMemId, 0xFFFF);
        EXPECT_EQ(blocks[0].nFlags, HEAP_FLAG_HEAP_BLOCK);
        EXPECT_EQ(blocks[0].nHint, 0x77777777u);
        EXPECT_EQ(CHeapChecker::UsedBytes(_heap), 3840u + 16u);
        if (blocks.size() == 2) {
            EXPECT_EQ(blocks[1].iSize, static_cast<Int32>(c.nSize - 32 - 3856));
        }
    }
}

// True when nBytes bytes at p all hold nByte (read past any poisoning, as free space is).
HEAP_INTERNAL bool allBytesAre(const void* p, UInt32 nBytes, UInt8 nByte) {
    const UInt8* pBytes = static_cast<const UInt8*>(p);
    for (UInt32 i = 0; i < nBytes; ++i) {
        if (pBytes[i] != nByte) {
            return false;
        }
    }
    return true;
}

// The region is filled as blocks reach it: every block handed out holds the fill byte where
// it was never written, whichever way it comes (split from the top, whole, out of a bin),
// while the part of the region that no block has reached is left untouched.
TEST_F(MemoryHeapTest, BlocksHoldTheFillByteThoughTheRegionIsFilledAsTheyReachIt) {
    const UInt8 OLD_BYTE = 0xAB;
    HeapUnpoison(s_aRegion, REGION_BYTES);
    memset(s_aRegion, OLD_BYTE, REGION_BYTES);
    initHeap(REGION_BYTES, false);
    void* pSmall = take(100);
    void* pLarge = take(20000);
    // The first 16 bytes of a block split from a free one held that block's links.
    EXPECT_TRUE(allBytesAre(static_cast<UInt8*>(pSmall) + 16, 112 - 16, HEAP_FILL_BYTE));
    EXPECT_TRUE(allBytesAre(static_cast<UInt8*>(pLarge) + 16, 20000 - 16, HEAP_FILL_BYTE));
    EXPECT_EQ(CHeapChecker::Block(pLarge).nHint, 0x77777777u);
    const UInt8* pBehind = static_cast<const UInt8*>(pLarge) + 20000 + 32;
    EXPECT_TRUE(allBytesAre(pBehind, 1024, OLD_BYTE));

    // Heap with bins: the rest behind the bins array is a block of 512 bytes, which goes into
    // a bin with only its descriptor and links filled, and comes out whole.
    HeapUnpoison(s_aRegion, REGION_BYTES);
    memset(s_aRegion, OLD_BYTE, REGION_BYTES);
    initHeap(3888 + 512, true);
    void* pBinned = take(500);
    ASSERT_EQ(sizeOf(pBinned), 512);
    EXPECT_TRUE(allBytesAre(static_cast<UInt8*>(pBinned) + 16, 512 - 16, HEAP_FILL_BYTE));

    // The region of another heap is left to that heap's own filling; what follows it is
    // filled as ever.
    HeapUnpoison(s_aRegion, REGION_BYTES);
    memset(s_aRegion, OLD_BYTE, REGION_BYTES);
    initHeap(REGION_BYTES, false);
    void* pRegion = _heap.MallocRegion(4096);
    ASSERT_NE(pRegion, nullptr);
    EXPECT_EQ(CHeapChecker::Check(_heap), "");
    EXPECT_TRUE(CHeapChecker::Block(pRegion).bInUse);
    EXPECT_TRUE(allBytesAre(static_cast<UInt8*>(pRegion) + 16, 4096 - 16, OLD_BYTE));
    void* pAfter = take(64);
    EXPECT_TRUE(allBytesAre(static_cast<UInt8*>(pAfter) + 16, 48, HEAP_FILL_BYTE));
    release(pRegion);

    // A block freed and handed out again keeps what was written into it, as ever.
    initHeap(REGION_BYTES, false);
    void* pFirst = take(64);
    memset(pFirst, 0x11, 64);
    release(pFirst);
    void* pAgain = take(64);
    ASSERT_EQ(pAgain, pFirst);
    EXPECT_TRUE(allBytesAre(static_cast<UInt8*>(pAgain) + 16, 48, 0x11));
}

TEST_F(MemoryHeapTest, InitRefusesARegionItCannotUse) {
    const struct {
        UInt8* pMemory;
        UInt32 nSize;
        bool bBins;
    } aCases[] = {
        {s_aRegion + 8, 4096, false},  // not on a 16-byte boundary
        {s_aRegion, 4100, false},      // not a multiple of 16
        {s_aRegion, 32, false},        // no room for a block of 16 bytes
        {s_aRegion, 3856, true},       // no room for the bins array and a free block
        {nullptr, 4096, false},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nSize);
        ReportRecorder recorder(IDTRYAGAIN);
        EXPECT_FALSE(_heap.Init(c.pMemory, c.nSize, c.bBins));
        EXPECT_TRUE(recorder.saw("CMemoryHeap::Init"));
        EXPECT_EQ(_heap._GetHeapSize(), 0u);
        EXPECT_EQ(_heap.Malloc(16), nullptr);
        EXPECT_EQ(CHeapChecker::Check(_heap), "");
    }
}

TEST_F(MemoryHeapTest, RequestsAreRoundedUpToSixteenBytes) {
    const struct {
        UInt32 nRequest;
        Int32 iSize;
    } aCases[] = {{0, 16},    {1, 16},       {15, 16},      {16, 16},     {17, 32},
                  {1000, 1008}, {1024, 1024}, {1025, 1040}, {5000, 5008}};
    for (bool bBins : {false, true}) {
        initHeap(REGION_BYTES, bBins);
        for (const auto& c : aCases) {
            SCOPED_TRACE(testing::Message() << c.nRequest << (bBins ? " with bins" : ""));
            void* p = take(c.nRequest);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            EXPECT_EQ(sizeOf(p), c.iSize);
            EXPECT_TRUE(CHeapChecker::Block(p).bInUse);
        }
    }
}

TEST_F(MemoryHeapTest, RequestsThatCannotBeServedGiveNullAndChangeNothing) {
    initHeap(REGION_BYTES, true);
    void* pKept = take(100);
    const UInt32 nUsed = CHeapChecker::UsedBytes(_heap);
    for (UInt32 nRequest : {REGION_BYTES, REGION_BYTES - 16, HEAP_MAX_BYTES, HEAP_MAX_BYTES + 1,
                            0xFFFFFFF0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(nRequest);
        EXPECT_EQ(_heap.Malloc(nRequest), nullptr);
        EXPECT_EQ(CHeapChecker::UsedBytes(_heap), nUsed);
        EXPECT_EQ(CHeapChecker::Check(_heap), "");
    }
    release(pKept);
}

// A free block of 64 bytes between two blocks in use, then one request.
TEST_F(MemoryHeapTest, AFreeBlockIsSplitOnlyWhenTheRestCanStandAsABlock) {
    const struct {
        UInt32 nRequest;
        Int32 iGiven;
        Int32 iRest;  // free block left behind it; 0 for none
    } aCases[] = {{48, 64, 0}, {64, 64, 0}, {33, 64, 0}, {32, 32, 16}, {16, 16, 32}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nRequest);
        initHeap(REGION_BYTES, false);
        void* pHole = take(64);
        take(16);
        release(pHole);
        void* p = take(c.nRequest);
        ASSERT_EQ(p, pHole);
        EXPECT_EQ(sizeOf(p), c.iGiven);
        const HeapBlockView next = CHeapChecker::Block(static_cast<UInt8*>(p) + c.iGiven + 16);
        if (c.iRest == 0) {
            EXPECT_TRUE(next.bInUse);
        } else {
            EXPECT_FALSE(next.bInUse);
            EXPECT_EQ(next.iSize, c.iRest);
        }
    }
}

// Three neighbours a, b, c (32, 48, 64 bytes) below a block in use, freed in every order:
// in the end one free block spans all three.
TEST_F(MemoryHeapTest, FreeingMergesWithBothNeighboursInEveryOrder) {
    int aOrder[] = {0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << aOrder[0] << aOrder[1] << aOrder[2]);
        for (bool bBins : {false, true}) {
            initHeap(REGION_BYTES, bBins);
            void* ap[] = {take(32), take(48), take(64)};
            take(16);
            for (int i : aOrder) {
                release(ap[i]);
            }
            const HeapBlockView merged = CHeapChecker::Block(ap[0]);
            EXPECT_FALSE(merged.bInUse);
            EXPECT_EQ(merged.iSize, 32 + 48 + 64 + 2 * 16);
            EXPECT_EQ(merged.nFlags, HEAP_FLAG_HEAP_BLOCK);
            if (bBins) {
                EXPECT_EQ(CHeapChecker::BinPayloads(_heap, 176 / 16 - 1),
                          std::vector<const void*>{ap[0]});
            }
        }
    } while (std::next_permutation(aOrder, aOrder + 3));
}

TEST_F(MemoryHeapTest, BestFitTakesTheSmallestFitAndOfEqualOnesTheLastFiled) {
    initHeap(REGION_BYTES, false);
    void* p96 = take(96);
    take(16);
    void* p48a = take(48);
    take(16);
    void* p64 = take(64);
    take(16);
    void* p48b = take(48);
    take(16);
    for (void* p : {p96, p48a, p64, p48b}) {
        release(p);
    }
    const std::vector<Int32> sizes = CHeapChecker::FreeListSizes(_heap);
    ASSERT_GE(sizes.size(), 4u);
    EXPECT_EQ(std::vector<Int32>(sizes.begin(), sizes.begin() + 4),
              (std::vector<Int32>{48, 48, 64, 96}));
    EXPECT_EQ(take(40), p48b);
    EXPECT_EQ(take(40), p48a);
    EXPECT_EQ(take(49), p64);
    EXPECT_EQ(take(65), p96);
}

TEST_F(MemoryHeapTest, AFreedSmallBlockGoesToItsBinAndServesTheNextRequestOfItsSize) {
    initHeap(REGION_BYTES, true);
    void* p = take(48);
    take(16);
    release(p);
    EXPECT_EQ(CHeapChecker::BinPayloads(_heap, 2), std::vector<const void*>{p});
    EXPECT_EQ(CHeapChecker::BinFreeCount(_heap, 2), 1u);
    for (UInt32 nRequest : {33u, 40u, 48u}) {
        SCOPED_TRACE(nRequest);
        EXPECT_EQ(take(nRequest), p);
        EXPECT_EQ(sizeOf(p), 48);
        EXPECT_EQ(CHeapChecker::BinFreeCount(_heap, 2), 0u);
        release(p);
    }
}

TEST_F(MemoryHeapTest, AnEmptyBinClimbsToALargerBinWhichGivesItsBlockWhole) {
    initHeap(REGION_BYTES, true);
    void* p = take(80);
    take(16);
    release(p);
    std::vector<UInt32> misses;
    for (int i = 0; i < HEAP_BIN_COUNT; ++i) {
        misses.push_back(CHeapChecker::BinMisses(_heap, i));
    }
    EXPECT_EQ(take(16), p);
    EXPECT_EQ(sizeOf(p), 80);
    for (int i = 0; i < HEAP_BIN_COUNT; ++i) {
        EXPECT_EQ(CHeapChecker::BinMisses(_heap, i) - misses[i], i < 4 ? 1u : 0u) << i;
    }
}

// Each request climbs from its own bin to the first bin that holds a block, counting a miss in
// every empty bin on the way and in none beyond; a bin emptied by a request or by a merge
// counts as empty from then on.
TEST_F(MemoryHeapTest, EveryEmptyBinOnTheWayUpCountsAMissAndNoOtherDoes) {
    initHeap(REGION_BYTES, true);
    void* p48 = take(48);
    take(16);
    void* p160 = take(160);
    void* p160Above = take(32);
    void* p496 = take(496);
    take(16);
    for (void* p : {p48, p160, p496}) {
        release(p);
    }
    const struct {
        UInt32 nRequest;
        void* pExpected;  // null: no bin holds a block, the ordered list serves it
        int iFirstMiss;
        int iEndMiss;     // misses counted in bins iFirstMiss up to, not including, iEndMiss
    } aSteps[] = {
        {16, p48, 0, 2},
        {16, p160, 0, 9},
        {200, p496, 12, 30},
        {16, nullptr, 0, 64},
    };
    for (const auto& step : aSteps) {
        SCOPED_TRACE(testing::Message() << step.nRequest << " bytes, misses from bin "
                                        << step.iFirstMiss);
        std::vector<UInt32> misses;
        for (int i = 0; i < HEAP_BIN_COUNT; ++i) {
            misses.push_back(CHeapChecker::BinMisses(_heap, i));
        }
        void* p = take(step.nRequest);
        if (step.pExpected) {
            EXPECT_EQ(p, step.pExpected);
        }
        for (int i = 0; i < HEAP_BIN_COUNT; ++i) {
            const bool bMiss = i >= step.iFirstMiss && i < step.iEndMiss;
            EXPECT_EQ(CHeapChecker::BinMisses(_heap, i) - misses[i], bMiss ? 1u : 0u) << i;
        }
    }
    // The 48-byte block goes back to bin 2, the 160-byte one to bin 9; freeing the block just
    // above the latter merges both out into bin 12, so a request of 160 bytes misses in bin 9
    // and gets the merged block whole.
    release(p48);
    release(p160);
    release(p160Above);
    const UInt32 nMisses = CHeapChecker::BinMisses(_heap, 9);
    EXPECT_EQ(take(160), p160);
    EXPECT_EQ(sizeOf(p160), 208);
    EXPECT_EQ(CHeapChecker::BinMisses(_heap, 9), nMisses + 1);
    EXPECT_EQ(take(40), p48);
}

TEST_F(MemoryHeapTest, AFreeBlockOf1024BytesGoesToTheOrderedList) {
    initHeap(REGION_BYTES, true);
    void* p = take(1024);
    take(16);
    release(p);
    EXPECT_TRUE(CHeapChecker::BinPayloads(_heap, 63).empty());
    EXPECT_EQ(CHeapChecker::FreeListSizes(_heap).front(), 1024);
    const UInt32 nMisses = CHeapChecker::BinMisses(_heap, 63);
    EXPECT_EQ(take(1024), p);
    EXPECT_EQ(CHeapChecker::BinMisses(_heap, 63), nMisses + 1);
}

TEST_F(MemoryHeapTest, AMergeTakesANeighbourOutOfItsBinWithoutLoweringItsCount) {
    initHeap(REGION_BYTES, true);
    void* pLow = take(48);
    void* pHigh = take(48);
    take(16);
    release(pLow);
    EXPECT_EQ(CHeapChecker::BinPayloads(_heap, 2), std::vector<const void*>{pLow});
    release(pHigh);
    EXPECT_TRUE(CHeapChecker::BinPayloads(_heap, 2).empty());
    EXPECT_EQ(CHeapChecker::BinFreeCount(_heap, 2), 1u);
    EXPECT_EQ(CHeapChecker::BinPayloads(_heap, 6), std::vector<const void*>{pLow});
}

TEST_F(MemoryHeapTest, ReallocKeepsABlockThatIsLargeEnoughAndMovesOneThatIsNot) {
    const struct {
        UInt32 nNewSize;
        bool bSame;
    } aCases[] = {{0, true}, {50, true}, {100, true}, {112, true}, {113, false}, {4000, false}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.nNewSize);
        initHeap(REGION_BYTES, true);
        UInt8* pOld = static_cast<UInt8*>(take(100));
        for (int i = 0; i < 112; ++i) {
            pOld[i] = static_cast<UInt8>(i + 1);
        }
        UInt8* pNew = static_cast<UInt8*>(_heap.Realloc(pOld, c.nNewSize));
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(CHeapChecker::Check(_heap), "");
        EXPECT_EQ(pNew == pOld, c.bSame);
        if (c.bSame) {
            EXPECT_EQ(sizeOf(pNew), 112);
        } else {
            EXPECT_GE(sizeOf(pNew), static_cast<Int32>(c.nNewSize));
            EXPECT_FALSE(CHeapChecker::Block(pOld).bInUse);
        }
        for (int i = 0; i < 112; ++i) {
            ASSERT_EQ(pNew[i], static_cast<UInt8>(i + 1)) << i;
        }
    }
}

TEST_F(MemoryHeapTest, ReallocOfNullAllocatesAndAFailedOneLeavesTheOldBlock) {
    initHeap(REGION_BYTES, false);
    void* p = _heap.Realloc(nullptr, 40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sizeOf(p), 48);
    memset(p, 0x5A, 48);
    const UInt32 nUsed = CHeapChecker::UsedBytes(_heap);
    EXPECT_EQ(_heap.Realloc(p, REGION_BYTES), nullptr);
    EXPECT_EQ(CHeapChecker::Check(_heap), "");
    EXPECT_EQ(CHeapChecker::UsedBytes(_heap), nUsed);
    EXPECT_TRUE(CHeapChecker::Block(p).bInUse);
    EXPECT_EQ(static_cast<UInt8*>(p)[47], 0x5A);
}

TEST_F(MemoryHeapTest, BlocksCarryTheCurrentMemIdAndSetDebugInfoClearsTheHint) {
    initHeap(REGION_BYTES, true);
    void* pSystem = take(16);
    _heap.SetCurrentMemId(7);
    void* pSeven = take(16);
    _heap.SetCurrentMemId(0x12345);
    void* pLow = take(16);
    EXPECT_EQ(CHeapChecker::Block(pSystem).nMemId, 0xFFFF);
    EXPECT_EQ(CHeapChecker::Block(pSeven).nMemId, 7);
    EXPECT_EQ(CHeapChecker::Block(pLow).nMemId, 0x2345);
    EXPECT_EQ(CHeapChecker::Block(pSeven).nHint, 0x77777777u);
    _heap.SetDebugInfo(pSeven);
    EXPECT_EQ(CHeapChecker::Block(pSeven).nHint, 0u);
}

// Releases that the checks refuse: each raises its report, changes nothing, and a Realloc of
// the same pointer gives null and changes nothing either.
TEST_F(MemoryHeapTest, BadReleasesAreReportedAndLeaveTheHeapAsItWas) {
    enum Case { DOUBLE_FREE, DOUBLE_FREE_MERGED, FOREIGN, INSIDE_A_BLOCK, BOUND, END };
    const struct {
        Case eCase;
        const char* pszReport;
    } aCases[] = {
        {DOUBLE_FREE, "Memory block was already deallocated!"},
        {DOUBLE_FREE_MERGED, "Memory block was already deallocated!"},
        {FOREIGN, "this->_IsHeapPointer(_pMemory)"},
        {INSIDE_A_BLOCK, "Pointer is not a heap block!"},
        {BOUND, "Cannot free BOUND heap block!"},
        {END, "this->_IsHeapPointer(_pMemory)"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszReport);
        initHeap(REGION_BYTES, true);
        UInt8* pLow = static_cast<UInt8*>(take(64));
        UInt8* pBlock = static_cast<UInt8*>(take(64));
        take(16);
        memset(pBlock, 0, 64);
        void* pBad = nullptr;
        switch (c.eCase) {
        case DOUBLE_FREE:
            release(pBlock);
            pBad = pBlock;
            break;
        case DOUBLE_FREE_MERGED:
            release(pLow);
            release(pBlock);
            pBad = pBlock;
            break;
        case FOREIGN:
            pBad = s_aForeign + 32;
            break;
        case INSIDE_A_BLOCK:
            pBad = pBlock + 32;
            break;
        case BOUND:
            pBad = const_cast<UInt8*>(static_cast<const UInt8*>(CHeapChecker::BinsArray(_heap))) +
                   16;
            break;
        case END:
            pBad = s_aRegion + REGION_BYTES;
            break;
        }
        const std::vector<HeapBlockView> before = CHeapChecker::Blocks(_heap);
        const UInt32 nUsed = CHeapChecker::UsedBytes(_heap);
        {
            ReportRecorder recorder(IDTRYAGAIN);
            EXPECT_FALSE(_heap.Free(pBad));
            EXPECT_EQ(_heap.Realloc(pBad, 512), nullptr);
            ASSERT_EQ(recorder.reports().size(), 2u);
            EXPECT_TRUE(recorder.saw(c.pszReport));
            EXPECT_EQ(recorder.reports()[0].sCaption, "ASSERTATION FAILED");
        }
        EXPECT_EQ(CHeapChecker::Check(_heap), "");
        EXPECT_EQ(CHeapChecker::UsedBytes(_heap), nUsed);
        const std::vector<HeapBlockView> after = CHeapChecker::Blocks(_heap);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].iSize, before[i].iSize);
            EXPECT_EQ(after[i].bInUse, before[i].bInUse);
        }
    }
}

#if defined(TEV_SANITIZE)
// The sanitizer build poisons descriptors and free space: a user who reaches into them is
// stopped, while a descriptor opened through _GET_HEAP_DESC stays open until the next heap
// operation.
TEST_F(MemoryHeapTest, TheSanitizerStopsReachesIntoDescriptorsAndFreeSpace) {
    initHeap(REGION_BYTES, true);
    volatile UInt8* p = static_cast<volatile UInt8*>(take(16));
    volatile UInt8* pFreed = static_cast<volatile UInt8*>(take(32));
    take(16);
    release(const_cast<UInt8*>(pFreed));
    EXPECT_DEATH(p[16] = 1, "use-after-poison");
    EXPECT_DEATH(p[-1] = 1, "use-after-poison");
    EXPECT_DEATH(static_cast<void>(pFreed[20]), "use-after-poison");
    p[15] = 1;
    _GET_HEAP_DESC(const_cast<UInt8*>(p))->_nbFlags._bAllocatedUsingMgr = 1;
    p[-11] = p[-11];
    take(16);
    EXPECT_DEATH(p[-11] = 0, "use-after-poison");
}
#endif

// Random allocations, reallocations and releases against a model of the blocks in use: after
// every step the checker passes, every block holds its own pattern, and the figures add up.
class MemoryHeapRandomTest : public MemoryHeapTest,
                             public ::testing::WithParamInterface<std::tuple<bool, unsigned>> {};

struct ModelBlock {
    UInt32 nRequested;  // bytes asked for
    UInt8 nPattern;     // every requested byte holds it
};

bool holdsPattern(const void* p, const ModelBlock& block) {
    const UInt8* pBytes = static_cast<const UInt8*>(p);
    for (UInt32 i = 0; i < block.nRequested; ++i) {
        if (pBytes[i] != block.nPattern) {
            return false;
        }
    }
    return true;
}

TEST_P(MemoryHeapRandomTest, SequencesKeepTheHeapSound) {
    const bool bBins = std::get<0>(GetParam());
    std::mt19937 random(std::get<1>(GetParam()));
    initHeap(REGION_BYTES, bBins);
    std::map<void*, ModelBlock> model;
    std::vector<void*> live;
    auto randomSize = [&random]() -> UInt32 {
        const UInt32 nKind = random() % 10;
        if (nKind < 6) {
            return random() % 257;
        }
        return nKind < 9 ? 257 + random() % 1792 : 2049 + random() % 14000;
    };
    UInt8 nNextPattern = 1;
    for (int nStep = 0; nStep < 3000; ++nStep) {
        const UInt32 nOp = random() % 10;
        if (live.empty() || nOp < 4) {
            const UInt32 nSize = randomSize();
            void* p = _heap.Malloc(nSize);
            if (p) {
                ASSERT_EQ(model.count(p), 0u) << "a block handed out twice";
                ASSERT_GE(sizeOf(p), static_cast<Int32>(nSize));
                const ModelBlock block = {nSize, nNextPattern++};
                memset(p, block.nPattern, nSize);
                model[p] = block;
                live.push_back(p);
            }
        } else if (nOp < 7) {
            const size_t i = random() % live.size();
            void* pOld = live[i];
            const UInt32 nSize = randomSize();
            void* pNew = _heap.Realloc(pOld, nSize);
            ModelBlock block = model[pOld];
            if (pNew) {
                const ModelBlock kept = {std::min(block.nRequested, nSize), block.nPattern};
                ASSERT_TRUE(holdsPattern(pNew, kept));
                ASSERT_GE(sizeOf(pNew), static_cast<Int32>(nSize));
                block.nRequested = nSize;
                block.nPattern = nNextPattern++;
                memset(pNew, block.nPattern, nSize);
                model.erase(pOld);
                model[pNew] = block;
                live[i] = pNew;
            } else {
                ASSERT_TRUE(holdsPattern(pOld, block)) << "a failed Realloc changed the block";
            }
        } else {
            const size_t i = random() % live.size();
            ASSERT_TRUE(_heap.Free(live[i]));
            model.erase(live[i]);
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(CHeapChecker::Check(_heap), "") << "step " << nStep;
        UInt32 nUsed = bBins ? HEAP_BINS_BYTES + 16 : 0;
        for (const auto& entry : model) {
            nUsed += static_cast<UInt32>(sizeOf(entry.first)) + 16;
        }
        ASSERT_EQ(CHeapChecker::UsedBytes(_heap), nUsed) << "step " << nStep;
        if (nStep % 64 == 0) {
            for (const auto& entry : model) {
                ASSERT_TRUE(holdsPattern(entry.first, entry.second)) << "step " << nStep;
            }
        }
    }
    for (void* p : live) {
        ASSERT_TRUE(holdsPattern(p, model[p]));
        release(p);
    }
    // Everything released: one free block again, behind the bins array when there is one.
    EXPECT_EQ(CHeapChecker::Blocks(_heap).size(), bBins ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(BinsAndSeeds, MemoryHeapRandomTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1u, 2u, 3u)));

}  // namespace
