// The exit reports on the debugger's output: the leak reports of a heap and of the overflow
// blocks, and the table of the dummy calls. None allocates; all format into fixed buffers.
#include "core/memory/HeapReports.h"

#include "core/memory/HeapBlockDesc.h"
#include "core/Log.h"
#include "core/memory/MemoryHeap.h"
#include "core/memory/OverflowBlocks.h"

#include <cstdint>
#include <cstdio>

DummyCallRecord* g_pDummyCallRecords = nullptr;

namespace {

const char* const RULE_107 =
    "---------------------------------------------------------------------------------------"
    "--------------------";
const int COUNT_TEXT_SIZE = 128;

char s_szCountText[COUNT_TEXT_SIZE];  // formatCount's result

unsigned long long addressText(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

// The first 16 payload bytes as "%02x" separated by single blanks (47 characters).
HEAP_INTERNAL void formatPayloadStart(HeapBlockDesc* pDesc, char* pszText, int nTextSize) {
    const UInt8* pPayload = pDesc->GetPayload();
    int nLength = 0;
    pszText[0] = '\0';
    for (int i = 0; i < 16 && nLength < nTextSize; ++i) {
        nLength += snprintf(pszText + nLength, static_cast<size_t>(nTextSize - nLength),
                            i == 0 ? "%02x" : " %02x", pPayload[i]);
    }
}

// One line of a leak report: status, id, descriptor, size, the block below (pBelow), first
// bytes and how the block was made.
HEAP_INTERNAL void printLeakLine(HeapBlockDesc* pDesc, const void* pBelow) {
    char szBytes[48];
    formatPayloadStart(pDesc, szBytes, sizeof(szBytes));
    char szLabel[32];
    szLabel[0] = '\0';
    if (!pDesc->_nbFlags._bAllocatedUsingMgr) {
        snprintf(szLabel, sizeof(szLabel), "[Hint: 0x%08x]", pDesc->_nHint);
    } else if (pDesc->_nbFlags._bAllocatedUsingNew) {
        snprintf(szLabel, sizeof(szLabel), "%s",
                 pDesc->_nbFlags._bIsArray ? "operator new[]" : "operator new");
    }
    DebugLog.Printf("  %6s [%03d]: 0x%016llx %11d bytes   ^ 0x%016llx   < %s >   %s\n",
                    pDesc->_nMemId == 0xFFFF ? "SYS" : "", pDesc->_nMemId & 0xFF,
                    addressText(pDesc), pDesc->_iSize, addressText(pBelow), szBytes, szLabel);
}

}  // namespace

HEAP_INTERNAL void CMemoryHeap::DumpLeaks() const {
    if (_nUsedBytes == 0) {
        return;
    }
    if (_pBins && _nUsedBytes == HEAP_BINS_BYTES + HEAP_DESC_BYTES) {
        return;
    }
    DebugLog.Printf("MemoryHeap 0x%016llx LEAKS (used %d bytes out of %d bytes total)\n",
                    addressText(_pFirstBlock), static_cast<int>(_nUsedBytes),
                    static_cast<int>(_GetHeapSize()));
    DebugLog.Printf("%s\n", RULE_107);
    // The next block is found before a line is printed: an output hook that allocates must
    // not send the walk astray (it should not allocate, or its blocks join the report).
    HeapBlockDesc* pNext = nullptr;
    for (HeapBlockDesc* pDesc = _pFirstBlock; pDesc < _pLastBlock; pDesc = pNext) {
        pNext = pDesc->_GetNextLocatedBlock();
        if (pDesc->_bInUse) {
            printLeakLine(pDesc, pDesc->GetPrevLocatedBlock());
        }
    }
}

// The overflow blocks in use, oldest first, in the lines of a heap's report. An overflow block
// has no block below it in memory: its "^" column shows 0.
HEAP_INTERNAL void COverflowBlocks::DumpLeaks() const {
    if (_nBlocks == 0) {
        return;
    }
    DebugLog.Printf("Overflow blocks LEAKS (used %llu bytes in %u blocks)\n",
                    static_cast<unsigned long long>(_nUsedBytes), _nBlocks);
    DebugLog.Printf("%s\n", RULE_107);
    OverflowLink* pNext = nullptr;
    for (OverflowLink* pLink = _liveHead._pNext; pLink != &_liveHead; pLink = pNext) {
        pNext = pLink->_pNext;
        printLeakLine(pLink->GetDesc(), nullptr);
    }
}

const char* formatCount(UInt64 nCount) {
    if (nCount <= 10000) {
        snprintf(s_szCountText, sizeof(s_szCountText), "%d", static_cast<int>(nCount));
    } else if (nCount <= 10000000) {
        snprintf(s_szCountText, sizeof(s_szCountText), "%.2f K",
                 static_cast<double>(static_cast<float>(nCount) / 1000.0f));
    } else {
        snprintf(s_szCountText, sizeof(s_szCountText), "%.2f M",
                 static_cast<double>(static_cast<float>(nCount) / 1000.0f / 1000.0f));
    }
    return s_szCountText;
}

int DumpDummyCalls() {
    DebugLog.Printf("\n %8s  %-48s %4s  %-32s\n", "Calls", "File", "Line", "Function");
    DebugLog.Printf("%s", RULE_107);
    UInt64 nTotalCalls = 0;
    int nRecords = 0;
    for (const DummyCallRecord* pRecord = g_pDummyCallRecords;
         pRecord && pRecord->_pNextRecord != pRecord; pRecord = pRecord->_pNextRecord) {
        DebugLog.Printf(" %8s  %-48s %-5d %-32s\n", formatCount(pRecord->_nCalls),
                        pRecord->_pszFile, pRecord->_nLine, pRecord->_pszFunction);
        nTotalCalls += pRecord->_nCalls;
        ++nRecords;
    }
    DebugLog.Printf("Dummies called in this session:    %d", nRecords);
    DebugLog.Printf("Total dummy calls in this session: %s", formatCount(nTotalCalls));
    CLog::CloseAll();
    return 0;
}
