// Path buffers of the jobs.
#include "app/Paths.h"

#include "app/CommandLine.h"
#include "archive/ArchiveHeader.h"
#include "core/Log.h"
#include "platform/AsciiText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool copyPath(char* pszTarget, int nSize, const char* pszSource) {
    const size_t nLength = strlen(pszSource);
    if (nLength >= static_cast<size_t>(nSize)) {
        ConsoleLog.PrintError("Path '%s' is too long (at most %d characters)!\n", pszSource,
                              nSize - 1);
        return false;
    }
    memcpy(pszTarget, pszSource, nLength + 1);
    return true;
}

bool composePath(char* pszTarget, const char* pszFormat, ...) {
    char szComposed[2 * PATH_SIZE + 16];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szComposed, sizeof(szComposed), pszFormat, args);
    va_end(args);
    return copyPath(pszTarget, PATH_SIZE, szComposed);
}

bool hasTevExtension(const char* pszFile) {
    const char* pszDot = strrchr(pszFile, '.');
    return pszDot && EqualsNoCase(pszDot, ".tev");
}

bool isArchiveInput(const char* pszFile) {
    return hasTevExtension(pszFile) || hasArchiveHeader(pszFile);
}
