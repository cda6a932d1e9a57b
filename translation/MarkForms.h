#pragma once
// The marks that an update puts into a translator's sources, and how they are found again.
// A mark is a comment on lines of its own before a label, so a plain compile drops it; the
// exact forms:
//   { Not yet translated }
//   { Changed in the game, was: "OLD"
//                          now: "NEW" }
//   { No longer in the game }
// The game's texts stand in double quotes whole; a backslash is written \\, the brackets,
// braces and control characters as \xNN with their code, and codes that source text cannot
// hold as \uXXXX, so that the comment stays one comment whatever the texts hold. The update of
// an archive writes "{ New in this version: not yet translated }" before its first new text;
// that counts as a not-yet-translated mark too. A comment that matches none of the forms
// exactly (a mark edited by hand) is an ordinary comment.

#include "archive/TevChar.h"
#include "core/Types.h"

class CByteBuffer;

enum MarkKind {
    MARK_NOT_TRANSLATED,  // the game's text stands where a translation belongs
    MARK_CHANGED,         // the game changed the text since the translation was made
    MARK_GONE,            // the game no longer has the label
    MARK_KIND_COUNT
};

// One byte of source text: as it stands, or under --utf8 the UTF-8 form of the Windows-1252
// character that it is.
void appendSourceByte(CByteBuffer& out, UInt8 nByte, bool bUtf8);

// The kind in words, as warnings and lists give it: "not yet translated", ...
const char* markKindWords(MarkKind eKind);

// A text as a mark shows it, between its quotes, in the source's encoding.
void appendQuotedText(CByteBuffer& out, const TevChar* pText, UInt32 nChars, bool bUtf8);

// Writes a mark and the line end pszEol behind it. The changed mark shows the game's old and
// new text; the others take none (null).
void appendMark(CByteBuffer& out, MarkKind eKind, const char* pszEol, const TevChar* pOld,
                UInt32 nOld, const TevChar* pNew, UInt32 nNew, bool bUtf8);

const UInt32 NO_OFFSET = 0xFFFFFFFFu;

// One mark found in a source.
struct FoundMark {
    MarkKind _eKind;
    UInt32 _nStart;       // offset of its '{'
    UInt32 _nEnd;         // offset behind its '}'
    UInt32 _nLine;        // line of its '{', from 1
    UInt32 _nLabelStart;  // offset of the next '[' behind it, the label it marks; NO_OFFSET
    UInt32 _nWasStart;    // the changed mark: its old text's quoted bytes
    UInt32 _nWasEnd;
    UInt32 _nNowStart;  // and its new text's
    UInt32 _nNowEnd;
};

// The marks of one source, in file order. A mark counts where the compiler reads text: a
// comment inside a label or inside another comment is none.
class CMarkScan {
public:
    CMarkScan();
    ~CMarkScan();
    CMarkScan(const CMarkScan&) = delete;
    CMarkScan& operator=(const CMarkScan&) = delete;

    void Scan(const char* pSource, UInt32 nBytes);
    UInt32 GetCount() const { return _nCount; }
    const FoundMark& Get(UInt32 i) const { return _aMarks[i]; }
    // Whether the source ends inside a label or a comment: text added behind it would not
    // compile as text.
    bool EndsOpen() const { return _bEndsOpen; }
    // Whether the source ends with text that no label takes (text before any label, or that
    // of an empty label '[]'), which the compiler leaves out: a label added behind it would
    // store it.
    bool EndsWithUnstoredText() const { return _bUnstoredText; }
    // Whether the '[' at nStart opens a label in the text, outside any comment or label: only
    // there does a mark written before it stand in the text, where it is found again.
    bool IsLabelInText(UInt32 nStart) const;

private:
    void add(const FoundMark& mark);
    void addLabel(UInt32 nStart);

    FoundMark* _aMarks;  // owned
    UInt32 _nCount;
    UInt32 _nCapacity;
    UInt32* _aLabels;  // owned: offsets of the labels opened in the text, ascending
    UInt32 _nLabels;
    UInt32 _nLabelCapacity;
    bool _bEndsOpen;
    bool _bUnstoredText;
};

// The label that starts at the '[' at nStart, as written (comments inside it left out, at
// most nSize - 1 bytes).
void labelTextAt(const char* pSource, UInt32 nBytes, UInt32 nStart, char* pszLabel, UInt32 nSize);
