// MessageBoxA on a console (ConsoleBox.h) over the descriptors of standard input and error.
#include "platform/Win32.h"

#include "platform/ConsoleBox.h"
#include "platform/SysCall.h"

#include <unistd.h>

namespace {

// Hands the text to standard error in one looped write that bypasses the fault hook; the result
// and the written count are ignored.
void PutToStderr(const char* pszText, size_t nChars) {
    size_t nWritten = 0;
    SysWriteUnhooked(STDERR_FILENO, pszText, nChars, &nWritten);
}

// True only when exactly one byte arrived: end of input (nRead 0) and a read error both give
// false.
bool ReadStdinByte(char* pc) {
    size_t nRead = 0;
    return SysReadUnhooked(STDIN_FILENO, pc, 1, &nRead) == ERROR_SUCCESS && nRead == 1;
}

// True only when both standard input and standard error are terminals.
bool AtTerminal() {
    return isatty(STDIN_FILENO) != 0 && isatty(STDERR_FILENO) != 0;
}

const ConsoleBoxIo s_io = {&PutToStderr, &ReadStdinByte, &AtTerminal};

}  // namespace

// The window handle is ignored; the text, caption and type go to ShowConsoleBox with the three
// console functions above.
int MessageBoxA(HWND, LPCSTR pszText, LPCSTR pszCaption, UINT nType) {
    return ShowConsoleBox(s_io, pszText, pszCaption, nType);
}
