// The key and mission lists looked for beside the input.
#include "app/ListsBeside.h"

#include "platform/Win32.h"

#include <cstdio>
#include <cstring>

namespace {

// Whether pszPath names a file (not a folder) as the folder listing sees it.
bool isFile(const char* pszPath) {
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszPath, &entry);
    if (hFind == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(hFind);
    // A folder of that name is no list, so the search goes on beside the input.
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

void besideInputPrefix(const char* pszInput, char* pszPrefix, UInt32 nSize) {
    const char* pszLast = nullptr;
    for (const char* p = pszInput; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            pszLast = p;
        }
    }
    // The +1 keeps the separator: for "mods\AMERICAN.tev" the last separator is at 4, giving 5
    // bytes, "mods\". A name without a separator gives 0, an empty prefix.
    const UInt32 nLength = pszLast ? static_cast<UInt32>(pszLast - pszInput) + 1 : 0;
    // A prefix that would not fit in nSize is left empty, which callers read as no folder beside
    // the input.
    if (nLength >= nSize) {
        pszPrefix[0] = '\0';
        return;
    }
    memcpy(pszPrefix, pszInput, nLength);
    pszPrefix[nLength] = '\0';
}

bool findListBeside(const char* pszName, const char* pszInput, char* pszFound, UInt32 nSize,
                    bool* pbBeside) {
    *pbBeside = false;
    // The working folder is tried first; a list found there leaves *pbBeside false.
    if (isFile(pszName)) {
        // snprintf returns the full length, so a path cut to fit nSize is refused rather than
        // used.
        return snprintf(pszFound, nSize, "%s", pszName) < static_cast<int>(nSize);
    }
    char szPrefix[MAX_PATH];
    besideInputPrefix(pszInput, szPrefix, sizeof(szPrefix));
    // An empty prefix means the input is in the working folder, which was already searched.
    if (szPrefix[0] == '\0' ||
        snprintf(pszFound, nSize, "%s%s", szPrefix, pszName) >= static_cast<int>(nSize) ||
        !isFile(pszFound)) {
        return false;
    }
    *pbBeside = true;
    return true;
}
