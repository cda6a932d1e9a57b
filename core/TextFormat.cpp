// The bounded formatter: plain conversions by hand, everything else by vsnprintf.
#include "core/TextFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// The text so far, and the room left in front of its NUL.
struct BoundedText {
    char* pszOut;
    size_t nUsed;
    size_t nRoom;
};

void appendBytes(BoundedText& text, const char* pBytes, size_t nBytes) {
    const size_t nTaken = nBytes < text.nRoom ? nBytes : text.nRoom;
    memcpy(text.pszOut + text.nUsed, pBytes, nTaken);
    text.nUsed += nTaken;
    text.nRoom -= nTaken;
}

// A number in decimal, with a minus sign in front when bNegative.
void appendNumber(BoundedText& text, unsigned int nValue, bool bNegative) {
    char aDigits[12];
    size_t iFirst = sizeof(aDigits);
    do {
        aDigits[--iFirst] = static_cast<char>('0' + nValue % 10);
        nValue /= 10;
    } while (nValue != 0);
    if (bNegative) {
        aDigits[--iFirst] = '-';
    }
    appendBytes(text, aDigits + iFirst, sizeof(aDigits) - iFirst);
}

// The plain conversions, until one that is not: then false, and what is written is left to
// the caller to replace.
bool formatPlain(char* pszOut, size_t nSize, const char* pszFormat, va_list args,
                 size_t* pnLength) {
    BoundedText text = {pszOut, 0, nSize - 1};
    const char* p = pszFormat;
    while (*p) {
        const char* pszPercent = strchr(p, '%');
        if (!pszPercent) {
            appendBytes(text, p, strlen(p));
            break;
        }
        appendBytes(text, p, static_cast<size_t>(pszPercent - p));
        switch (pszPercent[1]) {
        case 's': {
            const char* pszArg = va_arg(args, const char*);
            // The C runtimes print a null string so.
            pszArg = pszArg ? pszArg : "(null)";
            appendBytes(text, pszArg, strnlen(pszArg, text.nRoom));
            break;
        }
        case 'd': {
            const int nArg = va_arg(args, int);
            const unsigned int nMagnitude =
                nArg < 0 ? 0u - static_cast<unsigned int>(nArg) : static_cast<unsigned int>(nArg);
            appendNumber(text, nMagnitude, nArg < 0);
            break;
        }
        case 'u':
            appendNumber(text, va_arg(args, unsigned int), false);
            break;
        case '%':
            appendBytes(text, "%", 1);
            break;
        default:
            // Flags, a width, a precision, a length or another conversion.
            return false;
        }
        p = pszPercent + 2;
    }
    pszOut[text.nUsed] = '\0';
    *pnLength = text.nUsed;
    return true;
}

}  // namespace

size_t FormatText(char* pszOut, size_t nSize, const char* pszFormat, va_list args) {
    va_list argsAgain;
    va_copy(argsAgain, args);
    size_t nLength = 0;
    if (!formatPlain(pszOut, nSize, pszFormat, args, &nLength)) {
        const int nWanted = vsnprintf(pszOut, nSize, pszFormat, argsAgain);
        if (nWanted < 0) {
            pszOut[0] = '\0';
        }
        nLength = nWanted < 0 ? 0
                  : static_cast<size_t>(nWanted) < nSize ? static_cast<size_t>(nWanted)
                                                         : nSize - 1;
    }
    va_end(argsAgain);
    return nLength;
}
