#pragma once
// The update of a translator's sources in place: each source compared with its table of the
// game's new archive (and of the version the translation was made from, --since), and written
// again whole when the update changes it, the old file kept as NAME.txt.bak; a table that
// only the game has becomes a new source of the folder (a single source file is the table
// MAIN alone).

#include "translation/MarkForms.h"

class CSourceSet;
class KeyDatabase;
class TevFile;

// What the update did to all sources.
struct UpdateTotals {
    UInt32 _anMarks[MARK_KIND_COUNT];  // marks written, by kind
    UInt32 _nTaken;                    // never-translated texts that took the game's new text
    UInt32 _nAppended;                 // new texts appended
    UInt32 _nWritten;                  // sources written (changed or new)
    bool _bLeftOut;                    // new texts of a table were left out (said in a warning)
};

// Updates the sources of the set (the input pszSources), compiled into pTrans, against pNew
// (named pszNew) and pOld (or null); names the labels it appends by pNames. Prints a line for each
// source it writes. With bWrite false nothing is written (the lines say what would be). False when
// a source could not be written.
bool updateSourceSet(const CSourceSet& sources, const char* pszSources, const TevFile* pTrans,
                     const TevFile* pNew, const char* pszNew, const TevFile* pOld,
                     KeyDatabase* pNames, bool bUtf8, bool bWrite, UpdateTotals* pTotals);
