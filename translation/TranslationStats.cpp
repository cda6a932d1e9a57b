// Counting how far a translation covers the game.
#include "translation/TranslationStats.h"

#include "core/Log.h"
#include "translation/TableTexts.h"

#include <cstdio>

namespace {

// Only blanks, tabs, carriage returns and line feeds split words, so any other character, other
// whitespace included, is part of a word.
bool isWordBreak(TevChar c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What the translation's text (null when it lacks the key) is, against the game's new and old
// texts (null when the old version is not known or lacks the key).
TextState classify(const KeyText& newText, const KeyText* pTrans, const KeyText* pOld) {
    if (!pTrans) {
        return TEXT_NOT_TRANSLATED;
    }
    // Identity is tested first, so a translation equal to the new text counts as identical even
    // when the game changed that text.
    if (equalTexts(pTrans->_pText, pTrans->_nChars, newText._pText, newText._nChars)) {
        return TEXT_IDENTICAL;
    }
    // Only a known old text that differs from the new one can make a translation stale: if "Open"
    // became "Open door", a translation still reading "Open" is not translated, and any other text
    // is changed.
    if (pOld && !equalTexts(pOld->_pText, pOld->_nChars, newText._pText, newText._nChars)) {
        return equalTexts(pTrans->_pText, pTrans->_nChars, pOld->_pText, pOld->_nChars)
                   ? TEXT_NOT_TRANSLATED
                   : TEXT_CHANGED;
    }
    // With no old text, or one the game left unchanged, any differing translation counts as
    // translated.
    return TEXT_TRANSLATED;
}

double share(UInt32 nPart, UInt32 nWhole) {
    // An empty whole reads as fully covered instead of dividing by zero.
    return nWhole > 0 ? 100.0 * nPart / nWhole : 100.0;
}

}  // namespace

UInt32 countWords(const TevChar* pText, UInt32 nChars) {
    UInt32 nWords = 0;
    for (UInt32 i = 0; i < nChars; ++i) {
        // A word is counted at its first character, so "  a b" has starts at 2 and 4, giving 2.
        if (!isWordBreak(pText[i]) && (i == 0 || isWordBreak(pText[i - 1]))) {
            ++nWords;
        }
    }
    return nWords;
}

void addTableStats(const TevFile* pNew, int iNew, const TevFile* pTrans, int iTrans,
                   const TevFile* pOld, int iOld, TranslationStats* pStats) {
    const CTableTexts newTexts(pNew, iNew);
    const CTableTexts transTexts(pTrans, iTrans);
    const CTableTexts oldTexts(pOld, iOld);
    for (UInt32 i = 0; i < newTexts.GetCount(); ++i) {
        const KeyText& text = newTexts.GetInValueOrder(i);
        // Find yields one entry per key, so only the occurrence it returns is counted.
        if (newTexts.Find(text._nHash)->_pText != text._pText) {
            continue;  // a key held twice counts once
        }
        const TextState eState =
            classify(text, transTexts.Find(text._nHash), oldTexts.Find(text._nHash));
        ++pStats->_anTexts[eState];
        pStats->_anWords[eState] += countWords(text._pText, text._nChars);
    }
    for (UInt32 i = 0; i < transTexts.GetCount(); ++i) {
        const KeyText& text = transTexts.GetInValueOrder(i);
        // Keys the game lacks are counted as gone with the translation's words, once per key by
        // the same Find test.
        if (!newTexts.Find(text._nHash) && transTexts.Find(text._nHash)->_pText == text._pText) {
            ++pStats->_anTexts[TEXT_GONE];
            pStats->_anWords[TEXT_GONE] += countWords(text._pText, text._nChars);
        }
    }
}

void printStats(const TranslationStats& stats) {
    const char* const apszWhat[] = {"Texts", "Words"};
    const UInt32* const apnCounts[] = {stats._anTexts, stats._anWords};
    UInt32 anGame[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const UInt32* pn = apnCounts[i];
        ConsolePrint(
            "%s: %u translated, %u not yet translated, %u changed, %u identical to the "
            "game's (probably untranslated), %u gone from the game\n",
            apszWhat[i], pn[TEXT_TRANSLATED], pn[TEXT_NOT_TRANSLATED], pn[TEXT_CHANGED],
            pn[TEXT_IDENTICAL], pn[TEXT_GONE]);
        // Gone texts stay out of the game's total, so coverage is measured against the game's own
        // texts.
        anGame[i] =
            pn[TEXT_TRANSLATED] + pn[TEXT_NOT_TRANSLATED] + pn[TEXT_CHANGED] + pn[TEXT_IDENTICAL];
    }
    // Only translated texts count as covered, not changed or identical ones.
    ConsolePrint("Covered: %.1f%% of the game's texts, %.1f%% of its words\n",
                 share(stats._anTexts[TEXT_TRANSLATED], anGame[0]),
                 share(stats._anWords[TEXT_TRANSLATED], anGame[1]));
}
