// The bounded formatter: plain conversions by hand, everything else by vsnprintf.
#include "core/TextFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// Whether every conversion of the format is a plain %s, %d, %u or %%: no flags, width,
// precision or length, which the C runtime's formatter handles.
bool isPlainFormat(const char* pszFormat) {
    for (const char* p = strchr(pszFormat, '%'); p; p = strchr(p + 2, '%')) {
        if (p[1] != 's' && p[1] != 'd' && p[1] != 'u' && p[1] != '%') {
            return false;
        }
    }
    return true;
}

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

size_t formatPlain(char* pszOut, size_t nSize, const char* pszFormat, va_list args) {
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
        default:
            appendBytes(text, "%", 1);
            break;
        }
        p = pszPercent + 2;
    }
    pszOut[text.nUsed] = '\0';
    return text.nUsed;
}

}  // namespace

size_t FormatText(char* pszOut, size_t nSize, const char* pszFormat, va_list args) {
    if (isPlainFormat(pszFormat)) {
        return formatPlain(pszOut, nSize, pszFormat, args);
    }
    const int nWanted = vsnprintf(pszOut, nSize, pszFormat, args);
    if (nWanted < 0) {
        pszOut[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(nWanted) < nSize ? static_cast<size_t>(nWanted) : nSize - 1;
}
