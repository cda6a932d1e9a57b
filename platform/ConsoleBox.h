#pragma once
// The report box on a console, the same on Linux and Windows: drawn on standard error, asked
// at a console, Cancel where nobody can answer. Each system's layer gives it three primitives
// over its own calls. Allocates nothing, since a report raised by the memory manager itself
// ends here.

#include "platform/TestHooks.h"
#include "platform/Win32.h"

#include <cstddef>
#include <cstring>

struct ConsoleBoxIo {
    void (*pfnPut)(const char* pszText, size_t nChars);  // to standard error
    bool (*pfnReadByte)(char* pc);  // one byte of standard input; false at its end
    bool (*pfnCanAsk)();            // standard input and standard error are a console
};

namespace consolebox {

constexpr size_t ANSWER_BYTES = 64;  // an answer line kept; the rest of a longer one is read

inline void Put(const ConsoleBoxIo& io, const char* pszText) {
    io.pfnPut(pszText, strlen(pszText));
}

// Writes pszText line by line, each behind the box's left edge.
inline void PutBoxed(const ConsoleBoxIo& io, const char* pszText) {
    while (*pszText != '\0') {
        const char* pszEnd = strchr(pszText, '\n');
        const size_t nChars = pszEnd != nullptr ? static_cast<size_t>(pszEnd - pszText)
                                                : strlen(pszText);
        Put(io, "| ");
        io.pfnPut(pszText, nChars);
        Put(io, "\n");
        pszText += nChars;
        if (*pszText == '\n') {
            ++pszText;
        }
    }
}

inline void DrawBox(const ConsoleBoxIo& io, const char* pszCaption, const char* pszText) {
    static const char s_szRule[] =
        "+----------------------------------------------------------------------------+\n";
    Put(io, "\n");
    Put(io, s_szRule);
    PutBoxed(io, pszCaption);
    Put(io, s_szRule);
    PutBoxed(io, pszText);
    Put(io, s_szRule);
    PutBoxed(io, "c = Cancel    t = Try Again    o = Continue");
    Put(io, s_szRule);
}

// Reads one line of standard input into szLine (ANSWER_BYTES), without its line end; the
// part beyond the buffer is read and dropped. False at the end of input with nothing read.
inline bool ReadAnswerLine(const ConsoleBoxIo& io, char* szLine) {
    size_t nChars = 0;
    bool bAny = false;
    char c = '\0';
    while (io.pfnReadByte(&c)) {
        bAny = true;
        if (c == '\n') {
            break;
        }
        if (nChars + 1 < ANSWER_BYTES) {
            szLine[nChars++] = c;
        }
    }
    szLine[nChars] = '\0';
    return bAny;
}

// The button of an answer line: one letter, either case, blanks around it allowed; 0 for
// anything else.
inline int ButtonOf(const char* pszLine) {
    char cLetter = '\0';
    int nLetters = 0;
    for (const char* p = pszLine; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r') {
            cLetter = *p;
            ++nLetters;
        }
    }
    if (nLetters != 1) {
        return 0;
    }
    switch (cLetter) {
    case 'c':
    case 'C':
        return IDCANCEL;
    case 't':
    case 'T':
        return IDTRYAGAIN;
    case 'o':
    case 'O':
        return IDCONTINUE;
    default:
        return 0;
    }
}

}  // namespace consolebox

// Only the Cancel, Try Again and Continue buttons exist; the icon and the other styles are
// not shown. Another button set is refused with 0 and ERROR_INVALID_PARAMETER. A null text is
// empty, a null caption "Error"; a set g_PlatformHooks.pfnMessageBox answers in place of the
// console.
inline int ShowConsoleBox(const ConsoleBoxIo& io, const char* pszText, const char* pszCaption,
                          UINT nType) {
    if (pszText == nullptr) {
        pszText = "";
    }
    if (pszCaption == nullptr) {
        pszCaption = "Error";
    }
    if (g_PlatformHooks.pfnMessageBox != nullptr) {
        return g_PlatformHooks.pfnMessageBox(pszText, pszCaption, nType);
    }
    if ((nType & 0xFu) != MB_CANCELTRYCONTINUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    consolebox::DrawBox(io, pszCaption, pszText);
    if (!io.pfnCanAsk()) {
        consolebox::Put(io, "Nobody can answer at this console: the answer is Cancel.\n");
        return IDCANCEL;
    }
    for (;;) {
        consolebox::Put(io, "Your answer (c, t or o): ");
        char szLine[consolebox::ANSWER_BYTES];
        if (!consolebox::ReadAnswerLine(io, szLine)) {
            consolebox::Put(io, "\n");
            return IDCANCEL;
        }
        const int nButton = consolebox::ButtonOf(szLine);
        if (nButton != 0) {
            return nButton;
        }
    }
}
