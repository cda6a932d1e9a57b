// The console functions over a terminal: the standard handles, whether a handle is a terminal,
// and the terminal's characters, which the locale names.
#include "platform/Win32.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

// The standard handles are their descriptors behind an offset, so that no file handle of the
// layer is taken for one.
constexpr intptr_t STD_HANDLE_BASE = 0x5D0;

int DescriptorOf(HANDLE hConsole) {
    const intptr_t nValue = reinterpret_cast<intptr_t>(hConsole) - STD_HANDLE_BASE;
    return nValue >= STDIN_FILENO && nValue <= STDERR_FILENO ? static_cast<int>(nValue) : -1;
}

// Whether the locale's name (language_territory.codeset@modifier) names UTF-8.
bool NamesUtf8(const char* pszLocale) {
    const char* pszCodeset = strchr(pszLocale, '.');
    if (pszCodeset == nullptr) {
        return false;
    }
    ++pszCodeset;
    const size_t nLength = strcspn(pszCodeset, "@");
    return (nLength == 5 && strncasecmp(pszCodeset, "utf-8", 5) == 0) ||
           (nLength == 4 && strncasecmp(pszCodeset, "utf8", 4) == 0);
}

}  // namespace

HANDLE GetStdHandle(DWORD nWhich) {
    if (nWhich != STD_INPUT_HANDLE && nWhich != STD_OUTPUT_HANDLE && nWhich != STD_ERROR_HANDLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const intptr_t nFd = static_cast<intptr_t>(STD_INPUT_HANDLE - nWhich);
    return reinterpret_cast<HANDLE>(STD_HANDLE_BASE + nFd);
}

BOOL GetConsoleMode(HANDLE hConsole, DWORD* pnMode) {
    const int nFd = DescriptorOf(hConsole);
    if (nFd < 0 || pnMode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!isatty(nFd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *pnMode = 0;
    return TRUE;
}

// The locale's character set, as the C library takes it: LC_ALL, else LC_CTYPE, else LANG,
// the first that is set and not empty.
UINT GetConsoleOutputCP() {
    for (const char* pszName : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* pszLocale = getenv(pszName);
        if (pszLocale != nullptr && pszLocale[0] != '\0') {
            return NamesUtf8(pszLocale) ? CP_UTF8 : 1252;
        }
    }
    return 1252;
}

// A terminal's characters are set by its locale, not by the program.
BOOL SetConsoleOutputCP(UINT nCodePage) {
    if (nCodePage == GetConsoleOutputCP()) {
        return TRUE;
    }
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}
