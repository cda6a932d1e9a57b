// Location and reason lines. The reasons are the program's own plain words for the codes that
// file operations give, the same on every system; a code without words of its own is shown
// with the system's text for it.
#include "core/ProblemLines.h"

#include "core/Log.h"
#include "platform/Win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct ErrorWords {
    UInt32 nCode;
    const char* pszWords;
};

const ErrorWords s_aErrorWords[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_SHARING_VIOLATION, "The file is in use by another program"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory"},
    {ERROR_DISK_FULL, "No space left on the disk"},
    {ERROR_WRITE_FAULT, "Input/output error while writing"},
    {ERROR_READ_FAULT, "Input/output error while reading"},
    {ERROR_HANDLE_EOF, "The file ended early"},
    {ERROR_FILE_EXISTS, "The file exists"},
    {ERROR_ALREADY_EXISTS, "The file or folder exists"},
    {ERROR_INVALID_NAME, "The name is not valid"},
    {ERROR_FILENAME_EXCED_RANGE, "The name or path is too long"},
};

// The system's text, kept for codes without words of our own: one line, no final period.
char s_szSystemText[256];

}  // namespace

const char* DescribeError(UInt32 nError) {
    for (const ErrorWords& words : s_aErrorWords) {
        if (words.nCode == nError) {
            return words.pszWords;
        }
    }
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       nError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), s_szSystemText,
                       sizeof(s_szSystemText), nullptr) == 0) {
        snprintf(s_szSystemText, sizeof(s_szSystemText), "System error %u",
                 static_cast<unsigned>(nError));
        return s_szSystemText;
    }
    size_t nLength = strlen(s_szSystemText);
    while (nLength > 0 && strchr(".\r\n ", s_szSystemText[nLength - 1])) {
        s_szSystemText[--nLength] = '\0';
    }
    return s_szSystemText;
}

void PrintLocation(const char* pszPath, UInt32 nLine) {
    if (pszPath) {
        ConsolePrint("  at %s:%u\n", pszPath, static_cast<unsigned>(nLine));
    } else {
        ConsolePrint("  at line %u\n", static_cast<unsigned>(nLine));
    }
}

void PrintReason(UInt32 nError) {
    ConsolePrint("  %s\n", DescribeError(nError));
}

void PrintReasonText(const char* pszFormat, ...) {
    char szText[1024];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    ConsolePrint("  %s\n", szText);
}
