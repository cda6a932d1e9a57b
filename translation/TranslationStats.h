#pragma once
// How far a translation covers the game, as translators' tools count it: each text of the
// game's archive is translated, not yet translated, changed in the game since it was
// translated, or identical to the game's (probably untranslated); each text of the
// translation that the game no longer has is gone. Counted in texts and in the game's words.

#include "archive/TevChar.h"
#include "core/Types.h"

class TevFile;

enum TextState {
    TEXT_TRANSLATED,
    TEXT_NOT_TRANSLATED,  // missing, or still the old version's text
    TEXT_CHANGED,         // the game changed it since; the translation follows the old text
    TEXT_IDENTICAL,       // the same as the game's text
    TEXT_GONE,            // only the translation has it
    TEXT_STATE_COUNT
};

struct TranslationStats {
    UInt32 _anTexts[TEXT_STATE_COUNT];
    UInt32 _anWords[TEXT_STATE_COUNT];  // of the game's text; of the translation's when gone
};

// Words: runs of characters other than blanks, tabs and line ends.
UInt32 countWords(const TevChar* pText, UInt32 nChars);

// Adds the texts of one table of the game's archive (pNew) and of the translation, and of the
// game's version that the translation was made from (pOld, or null). A table that an archive
// lacks is -1.
void addTableStats(const TevFile* pNew, int iNew, const TevFile* pTrans, int iTrans,
                   const TevFile* pOld, int iOld, TranslationStats* pStats);

// The statistics as three lines: texts, words, and the share of the game covered.
void printStats(const TranslationStats& stats);
