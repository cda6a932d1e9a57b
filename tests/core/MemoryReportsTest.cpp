// The exit reports: the leak report of a heap, the memory manager's reports at Shutdown in a
// clean run and with blocks left behind in the heaps or in overflow blocks, the dummy call
// table and formatCount.
#include "core/memory/HeapReports.h"

#include "core/memory/HeapBlockDesc.h"
#include "core/memory/MemoryHeap.h"
#include "core/memory/MemoryMgr.h"
#include "platform/TestHooks.h"
#include "tests/core/HeapChecker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Sixteen-byte alignment keeps the heap's 16-byte descriptors and rounded payloads aligned from
// the region's start, so the first block's descriptor sits at s_aRegion itself, as the header line
// expects.
alignas(16) UInt8 s_aRegion[64 * 1024];

// The separator line that every report prints under its header.
const char* const RULE =
    "-----------------------------------------------------------------------------------------"
    "------------------";

// Debugger output collected into a fixed buffer: the leak report walks the heaps, so the
// capture must not allocate from them while it runs.
char s_szDebug[64 * 1024];
size_t s_nDebug = 0;

// Text that would not fit together with its terminator is dropped whole; the strict "<" keeps one
// byte for the NUL that memcpy copies along with the text.
void collectDebug(const char* pszText) {
    const size_t nLength = strlen(pszText);
    if (s_nDebug + nLength < sizeof(s_szDebug)) {
        memcpy(s_szDebug + s_nDebug, pszText, nLength + 1);
        s_nDebug += nLength;
    }
}

// Output is routed into the buffer only between startCapture and endCapture; each start discards
// what an earlier capture collected.
void startCapture() {
    s_nDebug = 0;
    s_szDebug[0] = '\0';
    g_PlatformHooks.pfnDebugOutput = &collectDebug;
}

// The hook is cleared before the string is built, so nothing printed from here on reaches the
// buffer.
std::string endCapture() {
    g_PlatformHooks.pfnDebugOutput = nullptr;
    return std::string(s_szDebug, s_nDebug);
}

unsigned long long address(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

// A block's descriptor takes the 16 bytes just below its payload, which is the address the reports
// print for a block.
const void* descOf(const void* pPayload) {
    return static_cast<const UInt8*>(pPayload) - 16;
}

// nUsed counts each block in use plus its 16-byte descriptor; nTotal is the heap's whole size.
std::string headerLine(const void* pFirst, UInt32 nUsed, UInt32 nTotal) {
    char sz[256];
    snprintf(sz, sizeof(sz), "MemoryHeap 0x%016llx LEAKS (used %u bytes out of %u bytes total)\n",
             address(pFirst), nUsed, nTotal);
    return sz;
}

// The id is printed with "%03d", so a caller passes only the id's low byte, as 0x34 stands for id
// 0x1234.
std::string blockLine(const char* pszStatus, int nId, const void* pPayload, int iSize,
                      const void* pPrevDesc, const char* pszBytes, const char* pszLabel) {
    char sz[512];
    snprintf(sz, sizeof(sz), "  %6s [%03d]: 0x%016llx %11d bytes   ^ 0x%016llx   < %s >   %s\n",
             pszStatus, nId, address(descOf(pPayload)), iSize, address(pPrevDesc), pszBytes,
             pszLabel);
    return sz;
}

const char* const ZERO_BYTES = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
const char* const COUNT_BYTES = "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f";

// Writes 0 to 15 into the first 16 payload bytes, which the report shows as COUNT_BYTES; every
// block passed in must hold at least 16 bytes.
void fillCount(void* p) {
    for (int i = 0; i < 16; ++i) {
        static_cast<UInt8*>(p)[i] = static_cast<UInt8>(i);
    }
}

TEST(MemoryReportsTest, AHeapWithNothingInUsePrintsNothing) {
    // Both bin modes are checked: a freed block leaves nothing in use, so the report stays empty
    // in either.
    for (bool bBins : {false, true}) {
        CMemoryHeap heap;
        ASSERT_TRUE(heap.Init(s_aRegion, sizeof(s_aRegion), bBins));
        void* p = heap.Malloc(100);
        heap.Free(p);
        startCapture();
        heap.DumpLeaks();
        EXPECT_EQ(endCapture(), "") << bBins;
    }
}

// Each line names the block's status, id, descriptor, size, lower neighbour, first bytes and
// how it was made; free blocks print nothing.
TEST(MemoryReportsTest, TheLeakReportListsEveryBlockInUse) {
    CMemoryHeap heap;
    ASSERT_TRUE(heap.Init(s_aRegion, sizeof(s_aRegion), false));
    // Allocated before any id is set; its expected line shows it as SYS with id 255 and the
    // 0x77777777 hint.
    void* pRaw = heap.Malloc(20);
    heap.SetCurrentMemId(1);
    void* pFreed = heap.Malloc(16);
    void* pBuffer = heap.Malloc(40);
    void* pObject = heap.Malloc(8);
    heap.SetCurrentMemId(0x1234);
    void* pArray = heap.Malloc(200);
    // An id of -1 shows up as 255, the low byte of -1.
    heap.SetCurrentMemId(-1);
    void* pCleared = heap.Malloc(16);
    // The freed block prints no line of its own, yet it is still the lower neighbour in pBuffer's
    // "^" column.
    heap.Free(pFreed);
    for (void* p : {pRaw, pBuffer, pObject, pArray, pCleared}) {
        fillCount(p);
    }
    // The flags set here choose each label: the manager flag alone gives an empty label, adding
    // the new flag gives "operator new", and adding the array flag gives "operator new[]". Blocks
    // left without them print their hint instead.
    _GET_HEAP_DESC(pBuffer)->_nbFlags._bAllocatedUsingMgr = 1;
    _GET_HEAP_DESC(pObject)->_nbFlags._bAllocatedUsingMgr = 1;
    _GET_HEAP_DESC(pObject)->_nbFlags._bAllocatedUsingNew = 1;
    _GET_HEAP_DESC(pArray)->_nbFlags._bAllocatedUsingMgr = 1;
    _GET_HEAP_DESC(pArray)->_nbFlags._bAllocatedUsingNew = 1;
    _GET_HEAP_DESC(pArray)->_nbFlags._bIsArray = 1;
    // After this call pCleared's hint reads 0x00000000.
    heap.SetDebugInfo(pCleared);

    startCapture();
    heap.DumpLeaks();
    const std::string sReport = endCapture();
    // Sizes are rounded up to 16 bytes (20 becomes 32, 40 becomes 48, 8 becomes 16, 200 becomes
    // 208), and each block adds its descriptor: 48 + 64 + 32 + 224 + 32 = 400 bytes.
    const UInt32 nUsed = (32 + 16) + (48 + 16) + (16 + 16) + (208 + 16) + (16 + 16);
    const std::string sExpected =
        headerLine(s_aRegion, nUsed, sizeof(s_aRegion)) + RULE + "\n" +
        blockLine("SYS", 255, pRaw, 32, nullptr, COUNT_BYTES, "[Hint: 0x77777777]") +
        blockLine("", 1, pBuffer, 48, descOf(pFreed), COUNT_BYTES, "") +
        blockLine("", 1, pObject, 16, descOf(pBuffer), COUNT_BYTES, "operator new") +
        blockLine("", 0x34, pArray, 208, descOf(pObject), COUNT_BYTES, "operator new[]") +
        blockLine("SYS", 255, pCleared, 16, descOf(pArray), COUNT_BYTES, "[Hint: 0x00000000]");
    EXPECT_EQ(sReport, sExpected);
}

// A clean run leaves the small heap's three system blocks: the bins array, taken straight from
// the heap with the fill bytes in its hint, and the two statistics arrays.
TEST(MemoryReportsTest, ShutdownAfterACleanRunListsOnlyTheSystemBlocks) {
    // Shutdown then Init gives a fresh manager, so only its own system blocks are present; the
    // Init at the end leaves the manager running for later tests.
    CMemoryMgr::Shutdown();
    CMemoryMgr::Init();
    const void* pSmall = CHeapChecker::FirstBlock(CHeapChecker::SmallHeap());
    const void* pBins = CHeapChecker::BinsArray(CHeapChecker::SmallHeap());
    const void* pBytes = CHeapChecker::MemIdArrays(0);
    const void* pBlocks = CHeapChecker::MemIdArrays(1);
    startCapture();
    CMemoryMgr::Shutdown();
    const std::string sReport = endCapture();
    // The used count is the bins array (3840 + 16) plus two statistics arrays of 144 + 16 each,
    // which gives 320.
    const std::string sExpected =
        headerLine(pSmall, 3856 + 320, 2150400) + RULE + "\n" +
        blockLine("SYS", 255, pBins, 3840, nullptr,
                  "00 00 00 00 00 03 ff ff 00 00 00 00 00 00 00 00", "[Hint: 0x77777777]") +
        blockLine("SYS", 255, pBytes, 144, descOf(pBins), ZERO_BYTES, "") +
        blockLine("SYS", 255, pBlocks, 144, descOf(pBytes), ZERO_BYTES, "");
    EXPECT_EQ(sReport, sExpected);
    CMemoryMgr::Init();
}

// Sixteen bytes, so its block needs no rounding and fillCount stays inside it.
struct Tiny {
    UInt8 aBytes[16];
};

TEST(MemoryReportsTest, ShutdownListsWhatTheProgramDidNotRelease) {
    CMemoryMgr::Shutdown();
    CMemoryMgr::Init();
    const void* pSmall = CHeapChecker::FirstBlock(CHeapChecker::SmallHeap());
    const void* pMain = CHeapChecker::FirstBlock(CHeapChecker::MainHeap());
    const void* pStats = CHeapChecker::MemIdArrays(1);
    // Four ints take 16 bytes, so this block is 16 bytes long like Tiny's.
    int* pArray = new int[4];
    Tiny* pObject = new Tiny;
    void* pBuffer = CMemoryMgr::Malloc(40);
    // The flag is set by hand so that this line's label comes out empty, as for pBuffer in the
    // single-heap test.
    _GET_HEAP_DESC(pBuffer)->_nbFlags._bAllocatedUsingMgr = 1;
    // At 100000 bytes, already a multiple of 16, the block lands in the main heap; its header
    // counts 100000 + 16 = 100016 bytes in use.
    void* pLarge = CMemoryMgr::Malloc(100000);
    _GET_HEAP_DESC(pLarge)->_nbFlags._bAllocatedUsingMgr = 1;
    for (void* p : {static_cast<void*>(pArray), static_cast<void*>(pObject), pBuffer, pLarge}) {
        fillCount(p);
    }
    startCapture();
    CMemoryMgr::Shutdown();
    const std::string sReport = endCapture();

    const std::string sSmallLeaks =
        blockLine("", 1, pArray, 16, descOf(pStats), COUNT_BYTES, "operator new[]") +
        blockLine("", 1, pObject, 16, descOf(pArray), COUNT_BYTES, "operator new") +
        blockLine("", 1, pBuffer, 48, descOf(pObject), COUNT_BYTES, "");
    const std::string sMain = headerLine(pMain, 100016, 67108864) + RULE + "\n" +
                              blockLine("", 1, pLarge, 100000, pMain, COUNT_BYTES, "");
    // On top of the clean run's system blocks, the small heap now holds three leaks: 16 + 16, 16 +
    // 16 and 48 + 16 bytes, which give 32 + 32 + 64.
    const size_t nSmallHeader = sReport.find(headerLine(pSmall, 3856 + 320 + 32 + 32 + 64,
                                                        2150400));
    const size_t nSmallLeaks = sReport.find(sSmallLeaks);
    const size_t nMain = sReport.find(sMain);
    EXPECT_EQ(nSmallHeader, 0u) << sReport;
    EXPECT_NE(nSmallLeaks, std::string::npos) << sReport;
    EXPECT_NE(nMain, std::string::npos) << sReport;
    EXPECT_LT(nSmallLeaks, nMain);
    // The main heap's part must end the report, so nothing is printed after it.
    EXPECT_EQ(nMain + sMain.size(), sReport.size()) << sReport;
    CMemoryMgr::Init();
}

// Overflow blocks still in use at Shutdown come after the main heap's report: a header of their
// own, the rule, and one line each in the heaps' format, oldest first, with 0 in the "^" column
// (no block lies below one). The blocks stay readable, and releasing them later reports nothing.
TEST(MemoryReportsTest, ShutdownListsLeakedOverflowBlocksAfterTheHeaps) {
    CMemoryMgr::Shutdown();
    CMemoryMgr::Init();
    const void* pSmall = CHeapChecker::FirstBlock(CHeapChecker::SmallHeap());
    const void* pBins = CHeapChecker::BinsArray(CHeapChecker::SmallHeap());
    const void* pBytes = CHeapChecker::MemIdArrays(0);
    const void* pBlocks = CHeapChecker::MemIdArrays(1);
    // The main heap is filled, two overflow blocks are taken, and the fill is given back.
    void* apFill[128] = {};
    int nFill = 0;
    void* pBuffer = nullptr;
    // At 1 MiB each, 128 blocks come to twice the main heap's 67108864 bytes, so the loop reaches
    // an overflow block well before the cap; the cap only bounds apFill.
    while (!pBuffer && nFill < 128) {
        void* p = CMemoryMgr::Malloc(1 << 20);
        _GET_HEAP_DESC(p)->_nbFlags._bAllocatedUsingMgr = 1;
        if (CHeapChecker::IsOverflowBlock(p)) {
            pBuffer = p;
        } else {
            apFill[nFill++] = p;
        }
    }
    char* pArray = new char[2 << 20];
    ASSERT_TRUE(CHeapChecker::IsOverflowBlock(pArray));
    // With the fill given back, the main heap has nothing in use and prints no section, so the
    // expected report goes straight from the small heap to the overflow blocks.
    for (int i = 0; i < nFill; ++i) {
        CMemoryMgr::Free(apFill[i]);
    }
    fillCount(pBuffer);
    fillCount(pArray);
    startCapture();
    CMemoryMgr::Shutdown();
    const std::string sReport = endCapture();
    // The overflow total is 1 MiB + 2 MiB plus two 16-byte descriptors: 3145728 + 32 = 3145760.
    const std::string sExpected =
        headerLine(pSmall, 3856 + 320, 2150400) + RULE + "\n" +
        blockLine("SYS", 255, pBins, 3840, nullptr,
                  "00 00 00 00 00 03 ff ff 00 00 00 00 00 00 00 00", "[Hint: 0x77777777]") +
        // The statistics of id 1 hold the two overflow blocks: 3145760 (0x300020) bytes.
        blockLine("SYS", 255, pBytes, 144, descOf(pBins),
                  "00 00 00 00 20 00 30 00 00 00 00 00 00 00 00 00", "") +
        blockLine("SYS", 255, pBlocks, 144, descOf(pBytes),
                  "00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00", "") +
        "Overflow blocks LEAKS (used 3145760 bytes in 2 blocks)\n" + RULE + "\n" +
        blockLine("", 1, pBuffer, 1 << 20, nullptr, COUNT_BYTES, "") +
        blockLine("", 1, pArray, 2 << 20, nullptr, COUNT_BYTES, "operator new[]");
    EXPECT_EQ(sReport, sExpected);
    // Reading payload bytes after Shutdown shows the report leaves overflow blocks mapped and
    // untouched.
    EXPECT_EQ(static_cast<UInt8*>(pBuffer)[15], 15);
    EXPECT_EQ(pArray[15], 15);
    delete[] pArray;
    CMemoryMgr::Free(pBuffer);
    EXPECT_TRUE(CHeapChecker::OverflowPayloads(CHeapChecker::Overflow(), true).empty());
    CMemoryMgr::Init();
}

TEST(MemoryReportsTest, FormatCountPicksUnitsOfAThousand) {
    // Counts up to 10000 print as plain integers. Larger ones are divided by 1000 and printed with
    // two decimals and "K" up to 10000 K, then divided by 1000000 with "M". With no larger unit,
    // 5000000000000 stays in M. Rounding takes 12345 to 12.35 K.
    const struct {
        UInt64 nCount;
        const char* pszText;
    } aCases[] = {
        {0, "0"},
        {1, "1"},
        {10000, "10000"},
        {10001, "10.00 K"},
        {12345, "12.35 K"},
        {10000000, "10000.00 K"},
        {10000001, "10.00 M"},
        {123456789, "123.46 M"},
        {5000000000000ULL, "5000000.00 M"},
    };
    for (const auto& c : aCases) {
        EXPECT_STREQ(formatCount(c.nCount), c.pszText) << c.nCount;
    }
}

std::string dummyHeader() {
    char sz[256];
    snprintf(sz, sizeof(sz), "\n %8s  %-48s %4s  %-32s\n", "Calls", "File", "Line", "Function");
    return sz;
}

std::string dummyLine(const char* pszCalls, const char* pszFile, int nLine,
                      const char* pszFunction) {
    char sz[256];
    snprintf(sz, sizeof(sz), " %8s  %-48s %-5d %-32s\n", pszCalls, pszFile, nLine, pszFunction);
    return sz;
}

TEST(MemoryReportsTest, DumpDummyCallsPrintsTheTableAndItsTotals) {
    // The records form a list through their last field. The expectations show that aRecords[2],
    // which links to itself, is never printed, so the table ends at aRecords[1].
    DummyCallRecord aRecords[3] = {};
    aRecords[0] = {"Render.cpp", 12, "Render::draw", 7, 0, &aRecords[1]};
    aRecords[1] = {"Sound.cpp", 300, "Sound::play", 20000, 0, &aRecords[2]};
    aRecords[2] = {"Never.cpp", 1, "Never::shown", 99, 0, &aRecords[2]};
    const struct {
        DummyCallRecord* pHead;
        std::string sRows;
        const char* pszCount;
        // The totals add the shown rows' calls: 7 + 20000 = 20007, which formatCount prints as
        // "20.01 K". A null head gives an empty table and zero totals.
        const char* pszTotal;
    } aCases[] = {
        {nullptr, "", "0", "0"},
        {&aRecords[0],
         dummyLine("7", "Render.cpp", 12, "Render::draw") +
             dummyLine("20.00 K", "Sound.cpp", 300, "Sound::play"),
         "2", "20.01 K"},
    };
    for (const auto& c : aCases) {
        g_pDummyCallRecords = c.pHead;
        startCapture();
        EXPECT_EQ(DumpDummyCalls(), 0);
        EXPECT_EQ(endCapture(), dummyHeader() + RULE + "\n" + c.sRows +
                                    "Dummies called in this session:    " + c.pszCount + "\n" +
                                    "Total dummy calls in this session: " + c.pszTotal + "\n");
    }
    // The global list is reset so no later code walks these stack records.
    g_pDummyCallRecords = nullptr;
}

}  // namespace
