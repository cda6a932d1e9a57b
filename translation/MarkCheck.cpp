// Reporting and counting the marks of a source.
#include "translation/MarkCheck.h"

#include "core/Log.h"
#include "core/ProblemLines.h"

namespace {

const UInt32 SHOWN_LABEL_SIZE = 256;  // a label as a warning shows it, cut to fit

}  // namespace

UInt32 checkMarks(const char* pSource, UInt32 nBytes, const char* pszTable, const char* pszPath,
                  bool bReport, UInt32* anCounts) {
    CMarkScan marks;
    marks.Scan(pSource, nBytes);
    for (UInt32 i = 0; i < marks.GetCount(); ++i) {
        const FoundMark& mark = marks.Get(i);
        ++anCounts[mark._eKind];
        if (!bReport) {
            continue;
        }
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
