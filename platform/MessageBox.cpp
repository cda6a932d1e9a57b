// MessageBoxA on a console: the box is drawn on standard error, and the answer is read from
// standard input when someone sits at a terminal. Allocates nothing, since a report raised
// by the memory manager itself ends here.
#include "platform/Win32.h"

#include "platform/SysCall.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t ANSWER_BYTES = 64;  // an answer line kept; the rest of a longer one is read

const char s_szRule[] =
    "+----------------------------------------------------------------------------+\n";

void Put(const char* pszText, size_t nChars) {
    size_t nWritten = 0;
    SysWriteUnhooked(STDERR_FILENO, pszText, nChars, &nWritten);
}

void Put(const char* pszText) {
    Put(pszText, strlen(pszText));
}

// Writes pszText line by line, each behind the box's left edge.
void PutBoxed(const char* pszText) {
    while (*pszText != '\0') {
        const char* pszEnd = strchr(pszText, '\n');
        const size_t nChars = pszEnd != nullptr ? static_cast<size_t>(pszEnd - pszText)
                                                : strlen(pszText);
        Put("| ");
        Put(pszText, nChars);
        Put("\n");
        pszText += nChars;
        if (*pszText == '\n') {
            ++pszText;
        }
    }
}

void DrawBox(const char* pszCaption, const char* pszText) {
    Put("\n");
    Put(s_szRule);
    PutBoxed(pszCaption);
    Put(s_szRule);
    PutBoxed(pszText);
    Put(s_szRule);
    PutBoxed("c = Cancel    t = Try Again    o = Continue");
    Put(s_szRule);
}

// Reads one line of standard input into szLine (ANSWER_BYTES), without its line end; the
// part beyond the buffer is read and dropped. False at the end of input with nothing read.
bool ReadAnswerLine(char* szLine) {
    size_t nChars = 0;
    bool bAny = false;
    for (;;) {
        char c = '\0';
        size_t nRead = 0;
        if (SysReadUnhooked(STDIN_FILENO, &c, 1, &nRead) != ERROR_SUCCESS || nRead == 0) {
            break;
        }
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
int ButtonOf(const char* pszLine) {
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

}  // namespace

// Only the Cancel, Try Again and Continue buttons exist; the icon and the other styles are
// not shown. A set g_PlatformHooks.pfnMessageBox answers in place of the console.
int MessageBoxA(HWND, LPCSTR pszText, LPCSTR pszCaption, UINT nType) {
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
    DrawBox(pszCaption, pszText);
    if (isatty(STDIN_FILENO) == 0 || isatty(STDERR_FILENO) == 0) {
        Put("Nobody can answer at this console: the answer is Cancel.\n");
        return IDCANCEL;
    }
    for (;;) {
        Put("Your answer (c, t or o): ");
        char szLine[ANSWER_BYTES];
        if (!ReadAnswerLine(szLine)) {
            Put("\n");
            return IDCANCEL;
        }
        const int nButton = ButtonOf(szLine);
        if (nButton != 0) {
            return nButton;
        }
    }
}
