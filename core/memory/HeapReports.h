#pragma once
// The reports written when the program ends: the call statistics of the dummy functions
// (the leak reports are CMemoryHeap::DumpLeaks and COverflowBlocks::DumpLeaks).

#include "core/Types.h"

// One dummy function and the times it was called; the records form a list from
// g_pDummyCallRecords, ended by a null pointer or by a record that points to itself.
struct DummyCallRecord {
    const char* _pszFile;           // source file of the dummy function
    Int32 _nLine;                   // its line
    const char* _pszFunction;       // its function name
    UInt64 _nCalls;                 // times called in this run
    UInt32 _nReserved;              // kept for the dummy functions' own use; not reported
    DummyCallRecord* _pNextRecord;  // the next record
};

// Head of the record list; null when the program starts, and nothing in this program adds a
// record.
extern DummyCallRecord* g_pDummyCallRecords;

// Prints the table of the dummy calls on DebugLog, then closes all log channels. Returns 0.
// Registered to run at exit by the log module, right after the log channels exist.
int DumpDummyCalls();

// A count as a short text: "%d" up to 10,000, then thousands ("10.00 K") up to 10,000,000,
// then millions ("10.00 M"). The text lives in one static buffer that each call overwrites.
const char* formatCount(UInt64 nCount);
