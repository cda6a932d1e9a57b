// The program's own services over the real Windows API: the report box is the console box of
// platform/ConsoleBox.h, never a window (a batch job must not wait on one), and the debugger's
// output reaches the test hook too.
#include "platform/Services.h"

#include "platform/ConsoleBox.h"
#include "platform/TestHooks.h"

namespace {

HANDLE StdHandle(DWORD nWhich) {
    HANDLE h = GetStdHandle(nWhich);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void PutToStderr(const char* pszText, size_t nChars) {
    HANDLE hErr = StdHandle(STD_ERROR_HANDLE);
    DWORD nWritten = 0;
    if (hErr != nullptr) {
        WriteFile(hErr, pszText, static_cast<DWORD>(nChars), &nWritten, nullptr);
    }
}

bool ReadStdinByte(char* pc) {
    HANDLE hIn = StdHandle(STD_INPUT_HANDLE);
    DWORD nRead = 0;
    return hIn != nullptr && ReadFile(hIn, pc, 1, &nRead, nullptr) && nRead == 1;
}

// A console handle is one that has a console mode; a pipe, a file or no handle has none.
bool IsConsole(DWORD nWhich) {
    HANDLE h = StdHandle(nWhich);
    DWORD nMode = 0;
    return h != nullptr && GetConsoleMode(h, &nMode);
}

bool AtConsole() {
    return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE);
}

const ConsoleBoxIo s_io = {&PutToStderr, &ReadStdinByte, &AtConsole};

}  // namespace

int ReportBox(LPCSTR pszText, LPCSTR pszCaption, UINT nType) {
    return ShowConsoleBox(s_io, pszText, pszCaption, nType);
}

void DebugOutput(LPCSTR pszText) {
    if (pszText == nullptr) {
        return;
    }
    if (g_PlatformHooks.pfnDebugOutput != nullptr) {
        g_PlatformHooks.pfnDebugOutput(pszText);
    }
    OutputDebugStringA(pszText);
}
