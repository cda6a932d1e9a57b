#pragma once
// The marks still standing in a translator's source, which gate its build: --check reports
// each as a warning with its location, --list counts them per table.

#include "translation/MarkForms.h"

class CSourceSet;

// Counts the marks of the source by kind into anCounts (MARK_KIND_COUNT entries, added to).
// With bReport, each is also a warning naming its label and table, followed by its location
// in pszPath. Returns how many marks the source holds.
UInt32 checkMarks(const char* pSource, UInt32 nBytes, const char* pszTable, const char* pszPath,
                  bool bReport, UInt32* anCounts);

// The marks of every source of the set: with bReport each a warning; with bList, when there
// are any, a table of how many texts of each table carry each kind. Returns how many.
UInt32 checkSourceMarks(const CSourceSet& sources, bool bReport, bool bList);
