#pragma once
// The checks of texts over two whole archives: every key that the game's archive and the
// translation both hold, table by table, text against text. --compare, --check with a
// reference, --update and the PO import all check through this one entry.

#include "core/Types.h"

class KeyDatabase;
class TevFile;
struct KeyEntry;

// Prints where a text of the translation stands, on the line after each warning about it
// (such as "  at PATH:LINE" of its label): iTable is the translation's table, key the entry.
typedef void (*TextLocator)(void* pContext, int iTable, const KeyEntry& key);

// What a check of two archives needs beside the archives.
struct ArchiveTextCheck {
    unsigned _nFamilies;       // TextCheckFamily bits to run
    KeyDatabase* _pNames;      // names the labels in warnings ("0x%08X" for a key it lacks); may be null
    TextLocator _pfnLocate;    // null: no location lines
    void* _pLocateContext;
};

// Checks the text of each key of the translation pTrans that the game's archive pRef holds
// in the partner table (paired as pairTables pairs them, without its warning, which the
// comparison and the update of the run say), in the order of the translation's values, and
// prints a warning per finding. Returns how many findings there were.
UInt32 checkArchiveTexts(const TevFile* pRef, const TevFile* pTrans,
                         const ArchiveTextCheck& check);
