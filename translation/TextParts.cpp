// Finding the printf placeholders, brace placeholders and markup tags of a text. Every scan
// stays inside the nChars characters it is given, whatever the text holds.
#include "translation/TextParts.h"

namespace {

// Sizes of printf placeholders, the low four bits of a part's type.
enum PrintfSize {
    SIZE_NONE = 0,
    SIZE_CHAR = 1,         // hh
    SIZE_SHORT = 2,        // h
    SIZE_LONG = 3,         // l
    SIZE_LONG_LONG = 4,    // ll, q, and L before an integer conversion
    SIZE_LONG_DOUBLE = 5,  // L
    SIZE_INTMAX = 6,       // j
    SIZE_SIZE = 7,         // z
    SIZE_PTRDIFF = 8       // t
};

// Argument numbers beyond this are taken for text, not for a placeholder: no call passes so
// many arguments, and the number cannot overflow.
const UInt32 MAX_ARG_NUMBER = 9999;

bool isDigit(TevChar c) {
    return c >= '0' && c <= '9';
}

bool isLetter(TevChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameChar(TevChar c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

// The character at i, or 0 past the end, so that the scans can look ahead freely.
TevChar at(const TevChar* pText, UInt32 nChars, UInt32 i) {
    return i < nChars ? pText[i] : 0;
}

// Reads "N$" at *pi, N from 1 to MAX_ARG_NUMBER; *pi moves past it only when it is one.
bool readArgNumber(const TevChar* pText, UInt32 nChars, UInt32* pi, UInt32* pnArg) {
    UInt32 i = *pi;
    UInt32 nArg = 0;
    if (at(pText, nChars, i) < '1' || at(pText, nChars, i) > '9') {
        return false;
    }
    while (isDigit(at(pText, nChars, i))) {
        nArg = nArg * 10 + static_cast<UInt32>(pText[i] - '0');
        if (nArg > MAX_ARG_NUMBER) {
            return false;
        }
        ++i;
    }
    if (at(pText, nChars, i) != '$') {
        return false;
    }
    *pi = i + 1;
    *pnArg = nArg;
    return true;
}

void skipDigits(const TevChar* pText, UInt32 nChars, UInt32* pi) {
    while (isDigit(at(pText, nChars, *pi))) {
        ++*pi;
    }
}

// One argument that a placeholder reads: by number (0 when by order) and of which type.
struct PrintfArg {
    UInt32 _nArg;
    UInt32 _nType;
};

// A width or precision of '*' or "*N$" at *pi adds its int argument to aArgs.
void readStar(const TevChar* pText, UInt32 nChars, UInt32* pi, PrintfArg* aArgs, UInt32* pnArgs) {
    if (at(pText, nChars, *pi) != '*') {
        skipDigits(pText, nChars, pi);
        return;
    }
    ++*pi;
    UInt32 nArg = 0;
    readArgNumber(pText, nChars, pi, &nArg);
    aArgs[*pnArgs]._nArg = nArg;
    aArgs[*pnArgs]._nType = PRINTF_INT * 16 + SIZE_NONE;
    ++*pnArgs;
}

UInt32 readSize(const TevChar* pText, UInt32 nChars, UInt32* pi) {
    const TevChar c = at(pText, nChars, *pi);
    const TevChar cNext = at(pText, nChars, *pi + 1);
    UInt32 nSize = SIZE_NONE;
    UInt32 nLength = 1;
    if (c == 'h') {
        nSize = cNext == 'h' ? SIZE_CHAR : SIZE_SHORT;
        nLength = cNext == 'h' ? 2 : 1;
    } else if (c == 'l') {
        nSize = cNext == 'l' ? SIZE_LONG_LONG : SIZE_LONG;
        nLength = cNext == 'l' ? 2 : 1;
    } else if (c == 'q') {
        nSize = SIZE_LONG_LONG;
    } else if (c == 'L') {
        nSize = SIZE_LONG_DOUBLE;
    } else if (c == 'j') {
        nSize = SIZE_INTMAX;
    } else if (c == 'z') {
        nSize = SIZE_SIZE;
    } else if (c == 't') {
        nSize = SIZE_PTRDIFF;
    } else {
        nLength = 0;
    }
    *pi += nLength;
    return nSize;
}

// The type that conversion letter c with size nSize reads, or 0 when c converts nothing.
UInt32 conversionType(TevChar c, UInt32 nSize) {
    const UInt32 nIntSize = nSize == SIZE_LONG_DOUBLE ? UInt32(SIZE_LONG_LONG) : nSize;
    switch (c) {
        case 'd':
        case 'i':
            return PRINTF_INT * 16 + nIntSize;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            return PRINTF_UNSIGNED * 16 + nIntSize;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Only L changes the argument of a floating conversion; l is ignored there.
            return PRINTF_DOUBLE * 16 + (nSize == SIZE_LONG_DOUBLE ? nSize : UInt32(SIZE_NONE));
        case 'c':
            return (nSize == SIZE_LONG ? PRINTF_WIDE_CHAR : PRINTF_CHAR) * 16;
        case 's':
            return (nSize == SIZE_LONG ? PRINTF_WIDE_STRING : PRINTF_STRING) * 16;
        case 'C':
            return PRINTF_WIDE_CHAR * 16;
        case 'S':
            return PRINTF_WIDE_STRING * 16;
        case 'p':
            return PRINTF_POINTER * 16;
        case 'n':
            return PRINTF_COUNT * 16 + nIntSize;
        default:
            return 0;
    }
}

bool isFlag(TevChar c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I';
}

// Reads the placeholder whose '%' stands at iStart: the arguments it reads in the order it
// reads them (width, precision, value), at most three, and its end. False when the '%'
// starts no placeholder.
bool readPlaceholder(const TevChar* pText, UInt32 nChars, UInt32 iStart, PrintfArg* aArgs,
                     UInt32* pnArgs, UInt32* piEnd) {
    UInt32 i = iStart + 1;
    UInt32 nValueArg = 0;
    readArgNumber(pText, nChars, &i, &nValueArg);
    while (isFlag(at(pText, nChars, i))) {
        ++i;
    }
    *pnArgs = 0;
    readStar(pText, nChars, &i, aArgs, pnArgs);
    if (at(pText, nChars, i) == '.') {
        ++i;
        readStar(pText, nChars, &i, aArgs, pnArgs);
    }
    const UInt32 nSize = readSize(pText, nChars, &i);
    if (at(pText, nChars, i) == '%') {
        // "%5%" prints a '%' as "%%" does and reads nothing.
        *pnArgs = 0;
        *piEnd = i + 1;
        return true;
    }
    const UInt32 nType = i < nChars ? conversionType(pText[i], nSize) : 0;
    if (nType == 0) {
        return false;
    }
    aArgs[*pnArgs]._nArg = nValueArg;
    aArgs[*pnArgs]._nType = nType;
    ++*pnArgs;
    *piEnd = i + 1;
    return true;
}

}  // namespace

CTextParts::CTextParts() : _aParts(nullptr), _nCount(0), _nCapacity(0), _bMixed(false) {}

CTextParts::~CTextParts() {
    delete[] _aParts;
}

void CTextParts::reserve(UInt32 nChars) {
    _nCount = 0;
    _bMixed = false;
    if (nChars <= _nCapacity) {
        return;
    }
    delete[] _aParts;
    _nCapacity = nChars;
    _aParts = new TextPart[_nCapacity];
}

TextPart* CTextParts::add(const TevChar* pText, UInt32 nChars, UInt32 nType) {
    if (_nCount >= _nCapacity) {
        return nullptr;
    }
    TextPart* pPart = &_aParts[_nCount];
    pPart->_pText = pText;
    pPart->_nChars = nChars;
    pPart->_iOrder = _nCount;
    pPart->_nType = nType;
    pPart->_nArg = 0;
    pPart->_bNumbered = false;
    pPart->_bMatched = false;
    ++_nCount;
    return pPart;
}

// Each argument read by order takes the next number after the last one read by order, as
// printf counts them; a text that mixes both ways is marked.
void CTextParts::FindPrintf(const TevChar* pText, UInt32 nChars) {
    reserve(nChars);
    UInt32 nNextArg = 1;
    bool bByNumber = false;
    bool bByOrder = false;
    UInt32 i = 0;
    while (i < nChars) {
        if (pText[i] != '%') {
            ++i;
            continue;
        }
        if (at(pText, nChars, i + 1) == '%') {
            i += 2;
            continue;
        }
        PrintfArg aArgs[3];
        UInt32 nArgs = 0;
        UInt32 iEnd = 0;
        if (!readPlaceholder(pText, nChars, i, aArgs, &nArgs, &iEnd)) {
            ++i;
            continue;
        }
        for (UInt32 iArg = 0; iArg < nArgs; ++iArg) {
            TextPart* pPart = add(pText + i, iEnd - i, aArgs[iArg]._nType);
            if (!pPart) {
                break;
            }
            pPart->_bNumbered = aArgs[iArg]._nArg != 0;
            pPart->_nArg = pPart->_bNumbered ? aArgs[iArg]._nArg : nNextArg++;
            bByNumber = bByNumber || pPart->_bNumbered;
            bByOrder = bByOrder || !pPart->_bNumbered;
        }
        i = iEnd;
    }
    _bMixed = bByNumber && bByOrder;
}

void CTextParts::FindBraces(const TevChar* pText, UInt32 nChars) {
    reserve(nChars);
    UInt32 i = 0;
    while (i < nChars) {
        const TevChar c = pText[i];
        if ((c == '{' || c == '}') && at(pText, nChars, i + 1) == c) {
            i += 2;
            continue;
        }
        if (c != '{') {
            ++i;
            continue;
        }
        UInt32 iEnd = i + 1;
        while (isNameChar(at(pText, nChars, iEnd))) {
            ++iEnd;
        }
        if (iEnd > i + 1 && (at(pText, nChars, iEnd) == ':' || at(pText, nChars, iEnd) == ',')) {
            while (iEnd < nChars && pText[iEnd] != '{' && pText[iEnd] != '}') {
                ++iEnd;
            }
        }
        if (iEnd == i + 1 || at(pText, nChars, iEnd) != '}') {
            ++i;
            continue;
        }
        add(pText + i, iEnd + 1 - i, 0);
        i = iEnd + 1;
    }
}

void CTextParts::FindTags(const TevChar* pText, UInt32 nChars) {
    reserve(nChars);
    UInt32 i = 0;
    while (i < nChars) {
        if (pText[i] != '<') {
            ++i;
            continue;
        }
        const bool bClose = at(pText, nChars, i + 1) == '/';
        UInt32 iEnd = i + (bClose ? 2 : 1);
        if (!isLetter(at(pText, nChars, iEnd))) {
            ++i;
            continue;
        }
        while (iEnd < nChars && pText[iEnd] != '>' && pText[iEnd] != '<' && pText[iEnd] != '\n' &&
               pText[iEnd] != '\r') {
            ++iEnd;
        }
        if (at(pText, nChars, iEnd) != '>') {
            ++i;
            continue;
        }
        const UInt32 nKind = bClose ? TAG_CLOSE : (pText[iEnd - 1] == '/' ? TAG_EMPTY : TAG_OPEN);
        add(pText + i, iEnd + 1 - i, nKind);
        i = iEnd + 1;
    }
}

UInt32 tagNameLength(const TextPart& tag, const TevChar** ppName) {
    UInt32 i = tag._nType == TAG_CLOSE ? 2 : 1;
    *ppName = tag._pText + i;
    UInt32 nLength = 0;
    while (i + nLength < tag._nChars) {
        const TevChar c = tag._pText[i + nLength];
        if (c == ' ' || c == '\t' || c == '=' || c == '/' || c == '>') {
            break;
        }
        ++nLength;
    }
    return nLength;
}
