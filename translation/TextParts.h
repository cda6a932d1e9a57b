#pragma once
// The parts of a text that the game fills in or reads when it shows the text: printf
// placeholders (%d, %5.2f, %1$s), brace placeholders ({0}, {name}) and markup tags (<b>, </b>,
// <br/>). The checks of a translation compare these parts with those of the game's text.

#include "archive/TevChar.h"
#include "core/Types.h"

// The argument that a printf placeholder takes: its kind times 16 plus its size, so that two
// placeholders that read the same argument type (%d and %i, %x and %u, %f and %5.2e) compare
// equal and those that do not (%d and %ld, %d and %s) differ.
enum PrintfKind {
    PRINTF_INT = 1,       // d i
    PRINTF_UNSIGNED = 2,  // o u x X
    PRINTF_DOUBLE = 3,    // e E f F g G a A
    PRINTF_CHAR = 4,      // c
    PRINTF_STRING = 5,    // s
    PRINTF_POINTER = 6,   // p
    PRINTF_COUNT = 7,     // n
    PRINTF_WIDE_CHAR = 8, // lc C
    PRINTF_WIDE_STRING = 9 // ls S
};

enum TagKind {
    TAG_OPEN = 1,   // <b>, <color=red>
    TAG_CLOSE = 2,  // </b>
    TAG_EMPTY = 3   // <br/>
};

// One part of a text.
struct TextPart {
    const TevChar* _pText;  // its first character, inside the text
    UInt32 _nChars;         // its characters
    UInt32 _iOrder;         // its place among the parts of its text, from 0
    UInt32 _nType;          // printf: kind * 16 + size; tags: TagKind; braces: 0
    UInt32 _nArg;           // printf: the argument it reads, from 1; otherwise 0
    bool _bNumbered;        // printf: the argument is written as a number (%2$s, *3$)
    bool _bMatched;         // the comparison found its partner in the other text
};

// The parts of one family found in one text, in the order of the text. The array grows to
// the longest text met and is reused.
class CTextParts {
public:
    CTextParts();
    ~CTextParts();
    CTextParts(const CTextParts&) = delete;
    CTextParts& operator=(const CTextParts&) = delete;

    // Each finds its parts in the nChars characters at pText and replaces what was found before.
    //
    // A printf placeholder is '%', an argument number "N$", flags (-+ #0'I), a width (digits,
    // '*' or "*N$"), a precision ('.' and the same), a size (hh h l ll q L j z t) and a
    // conversion letter, as the C library reads them. "%%" (also with flags or a width between,
    // "% 1%") and a '%' that starts no placeholder ("Done: 100%") are no parts. A '*' reads an int argument of its own, so it gives a part of its own, before the
    // placeholder's, with the same text.
    void FindPrintf(const TevChar* pText, UInt32 nChars);
    // A brace placeholder is '{', a name of letters, digits and '_', optionally ':' or ',' and a
    // format without braces, then '}'; "{{" and "}}" stand for braces and are no parts.
    void FindBraces(const TevChar* pText, UInt32 nChars);
    // A tag is '<', optionally '/', a letter, then up to '>' any characters but '<', '>' and
    // line ends; "/>" at its end makes it empty.
    void FindTags(const TevChar* pText, UInt32 nChars);

    UInt32 GetCount() const { return _nCount; }
    TextPart& GetPart(UInt32 i) { return _aParts[i]; }
    const TextPart& GetPart(UInt32 i) const { return _aParts[i]; }
    // Whether the printf placeholders read some arguments by number and others by order, which
    // leaves the order of the arguments undefined.
    bool IsMixed() const { return _bMixed; }

private:
    // Room for a text of nChars characters: no family finds more parts than characters.
    void reserve(UInt32 nChars);
    TextPart* add(const TevChar* pText, UInt32 nChars, UInt32 nType);

    TextPart* _aParts;   // owned, _nCapacity entries
    UInt32 _nCount;      // parts found
    UInt32 _nCapacity;   // entries of _aParts
    bool _bMixed;        // see IsMixed
};

// The name of a tag: the characters after '<' or "</" up to a blank, '=', '/' or '>'.
UInt32 tagNameLength(const TextPart& tag, const TevChar** ppName);
