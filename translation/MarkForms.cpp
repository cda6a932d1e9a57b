// Writing the marks of an update and finding them in a source again.
#include "translation/MarkForms.h"

#include "archive/TevFile.h"
#include "core/SourceEncoding.h"
#include "translation/ByteBuffer.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const NOT_TRANSLATED_MARK = "{ Not yet translated }";
const char* const NEW_TEXTS_MARK = "{ New in this version: not yet translated }";
const char* const GONE_MARK = "{ No longer in the game }";
const char* const CHANGED_HEAD = "{ Changed in the game, was: \"";
const char* const CHANGED_INDENT = "                       ";  // puts "now:" under "was:"
const char* const CHANGED_NOW = "now: \"";
const char* const CHANGED_TAIL = "\" }";

// The four characters that the scan treats as openers and closers; quoted texts escape all four,
// so a mark's comment cannot end or nest early.
bool isStructural(char c) {
    return c == '[' || c == ']' || c == '{' || c == '}';
}

// nBytes is the end limit here, not a length from i, so it requires i <= nBytes; the callers keep
// i within nEnd.
bool startsWith(const char* pSource, UInt32 nBytes, UInt32 i, const char* pszText) {
    const UInt32 nText = static_cast<UInt32>(strlen(pszText));
    return nBytes - i >= nText && memcmp(pSource + i, pszText, nText) == 0;
}

// Used to require that the new text of a changed mark stays on the second line.
bool holdsLineEnd(const char* pSource, UInt32 nStart, UInt32 nEnd) {
    for (UInt32 i = nStart; i < nEnd; ++i) {
        if (pSource[i] == '\r' || pSource[i] == '\n') {
            return true;
        }
    }
    return false;
}

// The changed mark in the comment from nStart to nClose (its '}'): fills the quoted texts'
// places. Its first line ends with the old text's closing quote, its second starts with
// blanks and "now:".
bool matchChanged(const char* pSource, UInt32 nStart, UInt32 nClose, FoundMark* pMark) {
    // nEnd is the offset behind '}', so every search below is bounded by the comment's own range.
    const UInt32 nEnd = nClose + 1;
    if (!startsWith(pSource, nEnd, nStart, CHANGED_HEAD)) {
        return false;
    }
    const UInt32 nWasStart = nStart + static_cast<UInt32>(strlen(CHANGED_HEAD));
    UInt32 i = nWasStart;
    // Finds the end of the first line; the old text runs up to the last character before it.
    while (i < nEnd && pSource[i] != '\r' && pSource[i] != '\n') {
        ++i;
    }
    // Rejects a comment with no line end inside it, an empty first line after the head, or a first
    // line not ending in '"'. The old text is then [nWasStart, nWasEnd), without its closing
    // quote.
    if (i >= nEnd || i == nWasStart || pSource[i - 1] != '"') {
        return false;
    }
    const UInt32 nWasEnd = i - 1;
    // A CR LF pair counts as one line end, and a lone CR or LF counts as one too.
    i += pSource[i] == '\r' && i + 1 < nEnd && pSource[i + 1] == '\n' ? 2 : 1;
    // Any run of spaces is accepted here, not only the exact width of CHANGED_INDENT.
    while (i < nEnd && pSource[i] == ' ') {
        ++i;
    }
    if (!startsWith(pSource, nEnd, i, CHANGED_NOW)) {
        return false;
    }
    const UInt32 nNowStart = i + static_cast<UInt32>(strlen(CHANGED_NOW));
    const UInt32 nTail = static_cast<UInt32>(strlen(CHANGED_TAIL));
    // The tail must close the comment exactly, and the new text must hold no line end. With new
    // text Hi, nNowStart is the offset of H and nEnd - nTail is the offset just behind i.
    if (nEnd - nNowStart < nTail || !startsWith(pSource, nEnd, nEnd - nTail, CHANGED_TAIL) ||
        holdsLineEnd(pSource, nNowStart, nEnd - nTail)) {
        return false;
    }
    pMark->_eKind = MARK_CHANGED;
    pMark->_nWasStart = nWasStart;
    pMark->_nWasEnd = nWasEnd;
    pMark->_nNowStart = nNowStart;
    pMark->_nNowEnd = nEnd - nTail;
    return true;
}

// Whether the comment from nStart to nClose is a mark, and which.
bool matchMark(const char* pSource, UInt32 nStart, UInt32 nClose, FoundMark* pMark) {
    // The length includes both braces, as the fixed forms do.
    const UInt32 nLength = nClose + 1 - nStart;
    // Zeroed so that a fixed mark carries no quoted ranges.
    pMark->_nWasStart = pMark->_nWasEnd = pMark->_nNowStart = pMark->_nNowEnd = 0;
    const struct {
        const char* pszText;
        MarkKind eKind;
    } aFixed[] = {{NOT_TRANSLATED_MARK, MARK_NOT_TRANSLATED},
                  {NEW_TEXTS_MARK, MARK_NOT_TRANSLATED},
                  {GONE_MARK, MARK_GONE}};
    // A fixed form matches only the whole comment exactly; one extra space makes it an ordinary
    // comment.
    for (const auto& fixed : aFixed) {
        if (strlen(fixed.pszText) == nLength &&
            memcmp(pSource + nStart, fixed.pszText, nLength) == 0) {
            pMark->_eKind = fixed.eKind;
            return true;
        }
    }
    // Only the changed form is left to try, and it is checked line by line.
    return matchChanged(pSource, nStart, nClose, pMark);
}

}  // namespace

void appendSourceByte(CByteBuffer& out, UInt8 nByte, bool bUtf8) {
    // ASCII bytes, and every byte of a source that is not UTF-8, go out unchanged; only upper-half
    // bytes are recoded, and encodeUtf8 returns how many of the up to 4 bytes it filled.
    if (!bUtf8 || nByte < 0x80) {
        out.AppendByte(nByte);
        return;
    }
    char aUtf8[4];
    out.Append(aUtf8, encodeUtf8(cp1252ToUnicode(nByte), aUtf8));
}

const char* markKindWords(MarkKind eKind) {
    switch (eKind) {
        case MARK_NOT_TRANSLATED:
            return "not yet translated";
        case MARK_CHANGED:
            return "changed in the game";
        default:
            return "no longer in the game";
    }
}

void appendQuotedText(CByteBuffer& out, const TevChar* pText, UInt32 nChars, bool bUtf8) {
    for (UInt32 i = 0; i < nChars; ++i) {
        const UInt16 nCode = static_cast<UInt16>(pText[i]);
        char szEscape[8];
        // The backslash is doubled first, so that the escapes written below read back without
        // ambiguity.
        if (nCode == '\\') {
            out.AppendText("\\\\");
        } else if (nCode < 0x20 || nCode == 0x7F || isStructural(static_cast<char>(nCode))) {
            snprintf(szEscape, sizeof(szEscape), "\\x%02X", nCode);
            out.AppendText(szEscape);
        } else if (nCode < 0x80 || nCode >= 0xFF80) {
            appendSourceByte(out, static_cast<UInt8>(nCode), bUtf8);
        } else {
            snprintf(szEscape, sizeof(szEscape), "\\u%04X", nCode);
            out.AppendText(szEscape);
        }
    }
}

void appendMark(CByteBuffer& out, MarkKind eKind, const char* pszEol, const TevChar* pOld,
                UInt32 nOld, const TevChar* pNew, UInt32 nNew, bool bUtf8) {
    // The changed mark takes two lines: pszEol ends the old text's line, and the indent puts
    // "now:" under "was:".
    if (eKind == MARK_CHANGED) {
        out.AppendText(CHANGED_HEAD);
        appendQuotedText(out, pOld, nOld, bUtf8);
        out.AppendByte('"');
        out.AppendText(pszEol);
        out.AppendText(CHANGED_INDENT);
        out.AppendText(CHANGED_NOW);
        appendQuotedText(out, pNew, nNew, bUtf8);
        out.AppendText(CHANGED_TAIL);
    } else {
        out.AppendText(eKind == MARK_NOT_TRANSLATED ? NOT_TRANSLATED_MARK : GONE_MARK);
    }
    // Every mark ends with a line end, so that the label written next starts on a line of its own.
    out.AppendText(pszEol);
}

CMarkScan::CMarkScan()
    : _aMarks(nullptr),
      _nCount(0),
      _nCapacity(0),
      _aLabels(nullptr),
      _nLabels(0),
      _nLabelCapacity(0),
      _bEndsOpen(false),
      _bUnstoredText(false) {}

CMarkScan::~CMarkScan() {
    delete[] _aMarks;
    delete[] _aLabels;
}

void CMarkScan::addLabel(UInt32 nStart) {
    if (_nLabels == _nLabelCapacity) {
        // Grows to 64 entries first, then by half each time: 64, 96, 144.
        const UInt32 nCapacity = _nLabelCapacity < 64 ? 64 : _nLabelCapacity + _nLabelCapacity / 2;
        UInt32* aGrown = new UInt32[nCapacity];
        if (_nLabels > 0) {
            memcpy(aGrown, _aLabels, _nLabels * sizeof(UInt32));
        }
        delete[] _aLabels;
        _aLabels = aGrown;
        _nLabelCapacity = nCapacity;
    }
    // The offsets stay ascending because Scan adds labels in file order.
    _aLabels[_nLabels++] = nStart;
}

// This is a lower-bound binary search, which relies on _aLabels staying ascending.
bool CMarkScan::IsLabelInText(UInt32 nStart) const {
    UInt32 nLow = 0;
    UInt32 nHigh = _nLabels;
    while (nLow < nHigh) {
        const UInt32 nMiddle = nLow + (nHigh - nLow) / 2;
        if (_aLabels[nMiddle] < nStart) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle;
        }
    }
    return nLow < _nLabels && _aLabels[nLow] == nStart;
}

void CMarkScan::add(const FoundMark& mark) {
    if (_nCount == _nCapacity) {
        // Grows to 16 marks first, then by half each time: 16, 24, 36.
        const UInt32 nCapacity = _nCapacity < 16 ? 16 : _nCapacity + _nCapacity / 2;
        FoundMark* aGrown = new FoundMark[nCapacity];
        if (_nCount > 0) {
            // FoundMark holds only plain fields, so copying its bytes is enough.
            memcpy(aGrown, _aMarks, _nCount * sizeof(FoundMark));
        }
        delete[] _aMarks;
        _aMarks = aGrown;
        _nCapacity = nCapacity;
    }
    _aMarks[_nCount++] = mark;
}

// Follows the compiler's mode stack: openers and closers of labels and comments nest, a
// closer with nothing open is dropped, and openers past the stack's room only wait for their
// closers. A '{' met with nothing open starts a comment in the text: a mark when it matches.
void CMarkScan::Scan(const char* pSource, UInt32 nBytes) {
    // Only the counts are reset; the arrays are kept for reuse by a later Scan.
    _nCount = 0;
    _nLabels = 0;
    char aOpen[TEV_MAX_OPEN_MODES];  // the openers open, innermost last
    UInt32 nOpen = 0;
    UInt32 nDropped = 0;
    UInt32 nLine = 1;
    UInt32 iWaitingLabel = 0;  // marks from here on wait for the next '['
    bool bLabelEmpty = true;   // the label last opened holds no character
    bool bPending = false;     // text waits for the next '[' to be stored
    bool bClosedLast = false;  // a ']' came after the last '[': the end stores the text too
    for (UInt32 i = 0; i < nBytes; ++i) {
        const char c = pSource[i];
        // The line is counted before the byte is handled, so a mark records the line of its '{'.
        nLine += c == '\n' ? 1 : 0;
        if (c == '[' || c == '{') {
            // Text means nothing is open and nothing has been dropped past the stack's room.
            const bool bInText = nOpen == 0 && nDropped == 0;
            if (c == '[') {
                // Every '[', even one inside a comment or a label, becomes the label of the marks
                // still waiting; IsLabelInText tells whether that '[' opened a real label.
                for (; iWaitingLabel < _nCount; ++iWaitingLabel) {
                    _aMarks[iWaitingLabel]._nLabelStart = i;
                }
                if (bInText) {
                    addLabel(i);
                }
            }
            if (c == '{' && bInText) {
                // A comment is matched only up to its first structural character, and that
                // character must be '}', so a comment holding a nested opener is never a mark.
                UInt32 nClose = i + 1;
                while (nClose < nBytes && !isStructural(pSource[nClose])) {
                    ++nClose;
                }
                FoundMark mark;
                if (nClose < nBytes && pSource[nClose] == '}' &&
                    matchMark(pSource, i, nClose, &mark)) {
                    mark._nStart = i;
                    mark._nEnd = nClose + 1;
                    mark._nLine = nLine;
                    mark._nLabelStart = NO_OFFSET;
                    add(mark);
                }
            }
            // Once an opener has been dropped, every later opener is dropped too, until closers
            // have balanced all the dropped ones.
            if (nDropped > 0 || nOpen >= TEV_MAX_OPEN_MODES) {
                ++nDropped;
            } else {
                if (c == '[') {
                    bPending = false;  // stored here, under the key 0 before any label
                    bLabelEmpty = true;
                    bClosedLast = false;
                }
                aOpen[nOpen++] = c;
            }
        } else if (c == ']' || c == '}') {
            // Closers take the dropped openers first, then the stack, without checking kind: a ']'
            // can close a '{'. A closer with nothing open is ignored.
            if (nDropped > 0) {
                --nDropped;
            } else if (nOpen > 0) {
                --nOpen;
                // The compiler takes a label from every ']' that closes something.
                if (c == ']') {
                    bPending = false;
                    bClosedLast = true;
                }
            }
        } else if (nOpen > 0) {
            // Only a nonzero character directly inside a label makes it non-empty; characters
            // inside a comment do not count.
            bLabelEmpty = bLabelEmpty && (aOpen[nOpen - 1] != '[' || c == 0);
        } else if (c != ' ' && c != '\r' && c != '\n') {
            // Any non-blank character outside everything is text that waits for a label.
            bPending = true;
        }
    }
    _bEndsOpen = nOpen > 0 || nDropped > 0;
    // Text left pending is unstored when no ']' followed the last '[', or when the last label was
    // empty. "hello" or "[]hello" gives true; "[a]hello" gives false.
    _bUnstoredText = bPending && (!bClosedLast || bLabelEmpty);
}

void labelTextAt(const char* pSource, UInt32 nBytes, UInt32 nStart, char* pszLabel, UInt32 nSize) {
    UInt32 nChars = 0;
    UInt32 nDepth = 0;
    // Starts behind the '['. Comments are tracked by depth and skipped, and the copy stops at the
    // first '[' or ']' outside a comment. It requires nSize >= 1 for the terminator.
    for (UInt32 i = nStart + 1; i < nBytes; ++i) {
        const char c = pSource[i];
        if (c == '{') {
            ++nDepth;
        } else if (c == '}') {
            // A '}' that closes no comment leaves the depth at 0, and no brace is ever copied.
            nDepth -= nDepth > 0 ? 1 : 0;
        } else if (c == ']' || c == '[') {
            if (nDepth == 0) {
                break;
            }
        } else if (nDepth == 0 && nChars + 1 < nSize) {
            pszLabel[nChars++] = c;
        }
    }
    pszLabel[nChars] = 0;
}
