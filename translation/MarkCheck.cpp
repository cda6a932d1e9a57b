// Reporting and counting the marks of a source.
#include "translation/MarkCheck.h"

#include "core/Log.h"
#include "archive/TevFile.h"
#include "core/ProblemLines.h"
#include "translation/SourceSet.h"

namespace {

// Room for 255 bytes of label text and the terminating zero, since labelTextAt copies at most
// nSize - 1 bytes.
const UInt32 SHOWN_LABEL_SIZE = 256;  // a label as a warning shows it, cut to fit

}  // namespace

UInt32 checkMarks(const char* pSource, UInt32 nBytes, const char* pszTable, const char* pszPath,
                  bool bReport, UInt32* anCounts) {
    // The scan finds the marks only where the compiler reads text, so braces inside a label or
    // another comment never count.
    CMarkScan marks;
    marks.Scan(pSource, nBytes);
    for (UInt32 i = 0; i < marks.GetCount(); ++i) {
        const FoundMark& mark = marks.Get(i);
        // Counts are added to and never reset, so the caller must zero anCounts before the first
        // call.
        ++anCounts[mark._eKind];
        if (!bReport) {
            continue;
        }
        // NO_OFFSET means no '[' follows the mark anywhere in the source, so there is no label to
        // name.
        if (mark._nLabelStart == NO_OFFSET) {
            ConsolePrint("Warning: Mark '%s' in table '%s' stands before no label!",
                         markKindWords(mark._eKind), pszTable);
        } else {
            char szLabel[SHOWN_LABEL_SIZE];
            labelTextAt(pSource, nBytes, mark._nLabelStart, szLabel, sizeof(szLabel));
            ConsolePrint("Warning: Label '%s' in table '%s' is marked %s!", szLabel, pszTable,
                         markKindWords(mark._eKind));
        }
        PrintLocation(pszPath, mark._nLine);
    }
    return marks.GetCount();
}

UInt32 checkSourceMarks(const CSourceSet& sources, bool bReport, bool bList) {
    // One zeroed row of counts per source, indexed like the set, so row i holds only source i's
    // marks.
    UInt32 aanCounts[TEV_MAX_TABLES][MARK_KIND_COUNT] = {};
    UInt32 anTotal[MARK_KIND_COUNT] = {};
    UInt32 nMarks = 0;
    for (int i = 0; i < sources.GetCount(); ++i) {
        nMarks += checkMarks(sources.GetBytes(i), sources.GetSize(i), sources.GetTableName(i),
                             sources.GetPath(i), bReport, aanCounts[i]);
        // The totals are summed after each source is scanned, since its row is complete only then.
        for (int k = 0; k < MARK_KIND_COUNT; ++k) {
            anTotal[k] += aanCounts[i][k];
        }
    }
    // The table is printed only when listing is asked for and at least one mark was found.
    if (!bList || nMarks == 0) {
        return nMarks;
    }
    ConsolePrint("%-7s %18s  %19s  %21s\n", "Marks", "Not yet translated", "Changed in the game",
                 "No longer in the game");
    // The loop runs one step past the last source, and that extra step prints the Total row: with
    // 3 sources, i = 0..2 print the tables and i = 3 prints the totals.
    for (int i = 0; i <= sources.GetCount(); ++i) {
        const bool bTotal = i == sources.GetCount();
        const UInt32* anCounts = bTotal ? anTotal : aanCounts[i];
        ConsolePrint("%-7s %18u  %19u  %21u\n", bTotal ? "Total" : sources.GetTableName(i),
                     static_cast<unsigned>(anCounts[MARK_NOT_TRANSLATED]),
                     static_cast<unsigned>(anCounts[MARK_CHANGED]),
                     static_cast<unsigned>(anCounts[MARK_GONE]));
    }
    return nMarks;
}
