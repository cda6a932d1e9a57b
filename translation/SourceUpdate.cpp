// Updating a translator's source in place: the bytes of the file are copied as they stand,
// with marks inserted before labels, never-translated texts replaced by the game's new ones,
// and the game's new texts appended.
#include "translation/SourceUpdate.h"

#include "archive/KeyOrder.h"
#include "archive/LabelPlaces.h"
#include "archive/TevFile.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/SourceEncoding.h"
#include "names/KeyDatabase.h"
#include "translation/ByteBuffer.h"
#include "translation/TableTexts.h"

#include <cstdio>
#include <cstring>

namespace {

// Why a text written as source would not compile back into the same text, or null when it
// would: the compiler keeps at most TEV_MAX_VALUE_CHARS characters, reads brackets, braces and
// line ends as structure, drops blanks before a text and blanks and tabs after it, ends a
// text at a NUL, and gives back only the codes that are bytes.
const char* whyNotSourceText(const TevChar* pText, UInt32 nChars) {
    if (nChars > TEV_MAX_VALUE_CHARS) {
        return "more than 1023 characters";
    }
    for (UInt32 i = 0; i < nChars; ++i) {
        const UInt16 nCode = static_cast<UInt16>(pText[i]);
        if (nCode >= 0x80 && nCode < 0xFF80) {
            return "a character that source text cannot hold";
        }
        if (nCode == '[' || nCode == ']' || nCode == '{' || nCode == '}') {
            return "a bracket or a brace";
        }
        if (nCode == '\r' || nCode == '\n') {
            return "a line break";
        }
    }
    if (nChars > 0 && pText[0] == ' ') {
        return "a blank at its start";
    }
    if (nChars > 0 && (pText[nChars - 1] == ' ' || pText[nChars - 1] == '\t')) {
        return "a blank or tab at its end";
    }
    return nullptr;
}

void appendText(CByteBuffer& out, const TevChar* pText, UInt32 nChars, bool bUtf8) {
    for (UInt32 i = 0; i < nChars; ++i) {
        appendSourceByte(out, static_cast<UInt8>(TevCharToByte(pText[i])), bUtf8);
    }
}

// Behind the ']' that ends the label at nLabelStart, as the compiler reads it: any closer
// closes whatever opened last, so a ']' inside a comment of the label closes that comment,
// and the label ends where its own opener is closed. 0 when that is no ']' (the compiler then
// gives the text after it no key of this label), when a '[' opens inside it (the text then
// belongs to that label), when it holds more openers than the compiler's stack has room for,
// or when the source ends first.
UInt32 labelEnd(const char* pSource, UInt32 nBytes, UInt32 nLabelStart) {
    UInt32 nOpen = 1;
    for (UInt32 i = nLabelStart + 1; i < nBytes; ++i) {
        const char c = pSource[i];
        if (c == '[') {
            return 0;
        }
        if (c == '{' && ++nOpen > TEV_MAX_OPEN_MODES) {
            return 0;
        }
        if ((c == ']' || c == '}') && --nOpen == 0) {
            return c == ']' ? i + 1 : 0;
        }
    }
    return 0;
}

// Whether the source's bytes from nStart to nEnd, less their line ends (which the compiler
// drops), are the text as the update would write it.
bool spanHoldsText(const char* pSource, UInt32 nStart, UInt32 nEnd, const KeyText& text,
                   bool bUtf8) {
    CByteBuffer written;
    appendText(written, text._pText, text._nChars, bUtf8);
    UInt32 iWritten = 0;
    for (UInt32 i = nStart; i < nEnd; ++i) {
        if (pSource[i] == '\r' || pSource[i] == '\n') {
            continue;
        }
        if (iWritten >= written.GetSize() || written.GetData()[iWritten] != pSource[i]) {
            return false;
        }
        ++iWritten;
    }
    return iWritten == written.GetSize();
}

// Where the text of the label at nLabelStart stands in the source, from its first character
// to behind its last, when it can be replaced as a whole: the label ends in its ']', nothing
// but text and line ends stands between it and the next label (a comment there is the
// translator's, and stays), and those bytes hold exactly the translation's text trans, so
// that the new text replaces that and nothing else.
bool findTextSpan(const char* pSource, UInt32 nBytes, UInt32 nLabelStart, const KeyText& trans,
                  bool bUtf8, UInt32* pnStart, UInt32* pnEnd) {
    const UInt32 nAfterLabel = labelEnd(pSource, nBytes, nLabelStart);
    if (nAfterLabel == 0) {
        return false;
    }
    UInt32 nEnd = nAfterLabel;
    while (nEnd < nBytes && pSource[nEnd] != '[') {
        const char c = pSource[nEnd];
        if (c == '{' || c == '}' || c == ']' || c == 0) {
            return false;
        }
        ++nEnd;
    }
    UInt32 nStart = nAfterLabel;
    while (nStart < nEnd &&
           (pSource[nStart] == ' ' || pSource[nStart] == '\r' || pSource[nStart] == '\n')) {
        ++nStart;
    }
    while (nEnd > nStart && (pSource[nEnd - 1] == ' ' || pSource[nEnd - 1] == '\t' ||
                             pSource[nEnd - 1] == '\r' || pSource[nEnd - 1] == '\n')) {
        --nEnd;
    }
    *pnStart = nStart;
    *pnEnd = nEnd;
    return nStart < nEnd && spanHoldsText(pSource, nStart, nEnd, trans, bUtf8);
}

bool holdsBytes(const CByteBuffer& buffer, const char* pBytes, UInt32 nBytes) {
    return buffer.GetSize() == nBytes &&
           (nBytes == 0 || memcmp(buffer.GetData(), pBytes, nBytes) == 0);
}

// Whether a mark of the kind, showing these texts, already stands before the label at
// nLabelStart.
bool isMarked(const char* pSource, const CMarkScan& marks, UInt32 nLabelStart, MarkKind eKind,
              const KeyText* pOld, const KeyText* pNew, bool bUtf8) {
    for (UInt32 i = 0; i < marks.GetCount(); ++i) {
        const FoundMark& mark = marks.Get(i);
        if (mark._nLabelStart != nLabelStart || mark._eKind != eKind) {
            continue;
        }
        if (eKind != MARK_CHANGED) {
            return true;
        }
        CByteBuffer was;
        CByteBuffer now;
        appendQuotedText(was, pOld->_pText, pOld->_nChars, bUtf8);
        appendQuotedText(now, pNew->_pText, pNew->_nChars, bUtf8);
        if (holdsBytes(was, pSource + mark._nWasStart, mark._nWasEnd - mark._nWasStart) &&
            holdsBytes(now, pSource + mark._nNowStart, mark._nNowEnd - mark._nNowStart)) {
            return true;
        }
    }
    return false;
}

// What the update does at one label.
struct LabelEdit {
    bool _bMark;  // write a mark of _eKind before the label
    MarkKind _eKind;
    bool _bTake;  // replace the text from _nTextStart to _nTextEnd by the new text
    UInt32 _nTextStart;
    UInt32 _nTextEnd;
};

// Decides the edit at one label of the translation: gone from the game; changed in the game
// (the translation then differs from the old text and from the new); never translated (it
// still equals the old text), which takes the new text when its place allows.
LabelEdit decideEdit(const char* pSource, UInt32 nBytes, const LabelPlace& place,
                     const KeyText& trans, const CTableTexts& newTexts, const CTableTexts& oldTexts,
                     bool bUtf8) {
    LabelEdit edit = {false, MARK_GONE, false, 0, 0};
    const KeyText* pNew = newTexts.Find(place._nHash);
    if (!pNew) {
        edit._bMark = true;
        return edit;
    }
    const KeyText* pOld = oldTexts.Find(place._nHash);
    if (!pOld || equalTexts(pOld->_pText, pOld->_nChars, pNew->_pText, pNew->_nChars) ||
        equalTexts(trans._pText, trans._nChars, pNew->_pText, pNew->_nChars)) {
        return edit;
    }
    edit._bMark = true;
    edit._eKind = MARK_CHANGED;
    if (equalTexts(trans._pText, trans._nChars, pOld->_pText, pOld->_nChars) &&
        !whyNotSourceText(pNew->_pText, pNew->_nChars) &&
        findTextSpan(pSource, nBytes, place._nStart, trans, bUtf8, &edit._nTextStart,
                     &edit._nTextEnd)) {
        edit._eKind = MARK_NOT_TRANSLATED;
        edit._bTake = true;
    }
    return edit;
}

// "[NAME]" as the key list names the key, else "[0x%08X]".
void appendLabel(CByteBuffer& out, KeyDatabase* pNames, UInt32 nHash, bool bUtf8) {
    const char* pszName = pNames ? pNames->getKeyName(nHash) : nullptr;
    out.AppendByte('[');
    if (pszName) {
        for (const char* p = pszName; *p; ++p) {
            appendSourceByte(out, static_cast<UInt8>(*p), bUtf8);
        }
    } else {
        char szKey[16];
        snprintf(szKey, sizeof(szKey), "0x%08X", nHash);
        out.AppendText(szKey);
    }
    out.AppendByte(']');
}

bool endsWithLineEnd(const CByteBuffer& out) {
    return out.GetSize() > 0 && out.GetData()[out.GetSize() - 1] == '\n';
}

// Whether the text ends with an empty line: a line end right behind another.
bool endsWithEmptyLine(const CByteBuffer& out) {
    const char* p = out.GetData();
    UInt32 n = out.GetSize();
    if (n == 0 || p[n - 1] != '\n') {
        return false;
    }
    --n;
    if (n > 0 && p[n - 1] == '\r') {
        --n;
    }
    return n == 0 || p[n - 1] == '\n';
}

// Appends, after an empty line, each text of the new table that the translation lacks, marked
// not yet translated, in the order of the game's source.
void appendNewTexts(CByteBuffer& out, const CTableTexts& newTexts, const CTableTexts& transTexts,
                    KeyDatabase* pNames, const char* pszEol, bool bUtf8, const char* pszTable,
                    SourceUpdateCounts* pCounts) {
    for (UInt32 i = 0; i < newTexts.GetCount(); ++i) {
        const KeyText& text = newTexts.GetInValueOrder(i);
        // A key that the game's table holds twice comes once, with the text it finds.
        if (transTexts.Find(text._nHash) || newTexts.Find(text._nHash)->_pText != text._pText) {
            continue;
        }
        if (out.GetSize() > 0) {
            if (!endsWithLineEnd(out)) {
                out.AppendText(pszEol);
            }
            if (!endsWithEmptyLine(out)) {
                out.AppendText(pszEol);
            }
        }
        appendMark(out, MARK_NOT_TRANSLATED, pszEol, nullptr, 0, nullptr, 0, bUtf8);
        appendLabel(out, pNames, text._nHash, bUtf8);
        out.AppendText(pszEol);
        appendText(out, text._pText, text._nChars, bUtf8);
        out.AppendText(pszEol);
        ++pCounts->_anMarks[MARK_NOT_TRANSLATED];
        ++pCounts->_nAppended;
        const char* pszWhy = whyNotSourceText(text._pText, text._nChars);
        if (pszWhy) {
            char szLabel[16];
            snprintf(szLabel, sizeof(szLabel), "0x%08X", text._nHash);
            const char* pszName = pNames ? pNames->getKeyName(text._nHash) : nullptr;
            ConsolePrint(
                "Warning: Text of label '%s' in table '%s' holds %s, it will not "
                "compile back unchanged!",
                pszName ? pszName : szLabel, pszTable, pszWhy);
        }
    }
}

UInt32 lastLine(const char* pSource, UInt32 nBytes) {
    UInt32 nLine = 1;
    for (UInt32 i = 0; i + 1 < nBytes; ++i) {
        nLine += pSource[i] == '\n' ? 1 : 0;
    }
    return nLine;
}

}  // namespace

const char* sourceLineEnd(const char* pSource, UInt32 nBytes) {
    const void* pLf = memchr(pSource, '\n', nBytes);
    if (!pLf) {
        return "\r\n";
    }
    const char* pc = static_cast<const char*>(pLf);
    return pc > pSource && pc[-1] == '\r' ? "\r\n" : "\n";
}

void updateSource(const char* pSource, UInt32 nBytes, const SourceUpdateTables& tables, bool bUtf8,
                  const char* pszTable, const char* pszPath, CByteBuffer* pOut,
                  SourceUpdateCounts* pCounts) {
    memset(pCounts, 0, sizeof(*pCounts));
    bool bBigEndian = false;
    if (startsWithUtf16Bom(pSource, nBytes, &bBigEndian) || looksLikeUtf16(pSource, nBytes)) {
        // Marks and texts go in as 8-bit text, which would break a file of 16-bit characters:
        // the file stays as it is.
        ConsolePrint("Warning: Source of table '%s' is UTF-16, the update leaves it as it is; "
                     "save it as UTF-8 (and give --utf8) or as Windows-1252 to update it!",
                     pszTable);
        PrintLocation(pszPath, 1);
        pOut->Append(pSource, nBytes);
        pCounts->_bLeftOut = true;
        return;
    }
    const char* pszEol = sourceLineEnd(pSource, nBytes);
    const CTableTexts transTexts(tables._pTrans, tables._iTrans);
    const CTableTexts newTexts(tables._pNew, tables._iNew);
    const CTableTexts oldTexts(tables._pOld, tables._iOld);
    CMarkScan marks;
    marks.Scan(pSource, nBytes);

    const CDataArray* pTransData =
        tables._pTrans ? tables._pTrans->getData(tables._iTrans) : nullptr;
    const UInt32 nPlaces = tables._pPlaces && pTransData ? tables._pPlaces->GetCount() : 0;
    UInt32 iCopied = 0;
    for (UInt32 i = 0; i < nPlaces; ++i) {
        const LabelPlace& place = tables._pPlaces->Get(i);
        // A label inside a comment or another label keeps the translator's bytes as they are.
        if (place._nStart < iCopied || place._nStart >= nBytes ||
            place._nValueOffset >= pTransData->_nCount || !marks.IsLabelInText(place._nStart)) {
            continue;
        }
        KeyText trans;
        trans._nHash = place._nHash;
        trans._pText = pTransData->_pData + place._nValueOffset;
        trans._nChars = valueLength(trans._pText, pTransData->_nCount - place._nValueOffset);
        const LabelEdit edit = decideEdit(pSource, nBytes, place, trans, newTexts, oldTexts, bUtf8);
        const KeyText* pNew = newTexts.Find(place._nHash);
        const KeyText* pOld = oldTexts.Find(place._nHash);
        const bool bMark =
            edit._bMark && !isMarked(pSource, marks, place._nStart, edit._eKind, pOld, pNew, bUtf8);
        if (!bMark && !edit._bTake) {
            continue;
        }
        pOut->Append(pSource + iCopied, place._nStart - iCopied);
        iCopied = place._nStart;
        if (bMark) {
            // A label that does not start its line gets a line of its own for the mark: the
            // line end falls into the text before it, where the compiler drops line ends.
            if (place._nStart > 0 && pSource[place._nStart - 1] != '\n') {
                pOut->AppendText(pszEol);
            }
            appendMark(*pOut, edit._eKind, pszEol, pOld ? pOld->_pText : nullptr,
                       pOld ? pOld->_nChars : 0, pNew ? pNew->_pText : nullptr,
                       pNew ? pNew->_nChars : 0, bUtf8);
            ++pCounts->_anMarks[edit._eKind];
        }
        if (edit._bTake) {
            pOut->Append(pSource + iCopied, edit._nTextStart - iCopied);
            appendText(*pOut, pNew->_pText, pNew->_nChars, bUtf8);
            iCopied = edit._nTextEnd;
            ++pCounts->_nTaken;
        }
    }
    pOut->Append(pSource + iCopied, nBytes - iCopied);

    if (marks.EndsOpen() || marks.EndsWithUnstoredText()) {
        UInt32 nMissing = 0;
        for (UInt32 i = 0; i < newTexts.GetCount(); ++i) {
            const KeyText& text = newTexts.GetInValueOrder(i);
            nMissing +=
                transTexts.Find(text._nHash) || newTexts.Find(text._nHash)->_pText != text._pText
                    ? 0
                    : 1;
        }
        if (nMissing > 0) {
            ConsolePrint(
                "Warning: Source of table '%s' %s, the game's %u new texts are not "
                "added to it!",
                pszTable,
                marks.EndsOpen() ? "ends inside a label or a comment"
                                 : "ends with text that no label takes",
                static_cast<unsigned>(nMissing));
            PrintLocation(pszPath, lastLine(pSource, nBytes));
            pCounts->_bLeftOut = true;
        }
        return;
    }
    appendNewTexts(*pOut, newTexts, transTexts, tables._pNames, pszEol, bUtf8, pszTable, pCounts);
}
