// Path buffers of the jobs.
#include "app/Paths.h"

#include "app/CommandLine.h"
#include "archive/ArchiveHeader.h"
#include "core/Log.h"
#include "platform/AsciiText.h"
#include "platform/Win32.h"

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

// The archive name made from the input: its extension replaced by ".tev". Only a dot inside
// the last path element, not at its start, begins an extension, so "..\mods\AMERICAN" gives
// "..\mods\AMERICAN.tev" rather than a name made of dots.
bool makeArchiveName(char* pszOut, const char* pszFile) {
    char szBase[PATH_SIZE];
    memcpy(szBase, pszFile, strlen(pszFile) + 1);
    char* pszElement = szBase;
    for (char* p = szBase; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            pszElement = p + 1;
        }
    }
    char* pszDot = strrchr(pszElement, '.');
    if (pszDot && pszDot != pszElement) {
        *pszDot = '\0';
    }
    return composePath(pszOut, "%s%s", szBase, ".tev");
}

bool isArchiveInput(const char* pszFile) {
    return hasTevExtension(pszFile) || hasArchiveHeader(pszFile);
}

bool isFolder(const char* pszPath) {
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszPath, &entry);
    if (hFind == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(hFind);
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
