#pragma once
// The update of one translator's source in place: every byte the translator wrote stays as it
// is; marks go before the labels whose texts need a look (changed in the game, not yet
// translated, no longer in the game), a text the translator never translated takes the
// game's new text, and the game's new texts are appended at the end, in the file's own
// encoding and line ends. A mark that already stands before its label is not written again.

#include "translation/MarkForms.h"

class CByteBuffer;
class CLabelPlaces;
class KeyDatabase;
class TevFile;

// The tables that one source's update compares. A table that an archive lacks is -1.
struct SourceUpdateTables {
    const TevFile* _pTrans;  // the translation compiled from the source; null for a new file
    int _iTrans;
    const CLabelPlaces* _pPlaces;  // where the compile found its labels; null for a new file
    const TevFile* _pNew;          // the game's new version
    int _iNew;
    const TevFile* _pOld;  // the version the translation was made from (--since), or null
    int _iOld;
    KeyDatabase* _pNames;  // the names of the labels appended
};

// What an update did to one source.
struct SourceUpdateCounts {
    UInt32 _anMarks[MARK_KIND_COUNT];  // marks written, by kind
    UInt32 _nTaken;                    // texts never translated that took the game's new text
    UInt32 _nAppended;                 // new texts appended
    bool _bLeftOut;  // new texts left out: the source ends inside a label or a comment, or
                     // is UTF-16, which the update leaves as it is
};

// Writes the updated source into pOut. pszTable and pszPath name the table and the file in
// warnings: about a new text that source text cannot hold, and about new texts left out
// because the source ends inside a label or a comment (where they would not be texts).
void updateSource(const char* pSource, UInt32 nBytes, const SourceUpdateTables& tables, bool bUtf8,
                  const char* pszTable, const char* pszPath, CByteBuffer* pOut,
                  SourceUpdateCounts* pCounts);

// The line end of a source: that of its first line, or CR LF, as the decompiler writes, for
// a source of one line.
const char* sourceLineEnd(const char* pSource, UInt32 nBytes);
