// Path translation and case-insensitive resolution. A name found with another case has the
// same length as the name asked for, so resolution rewrites the path in place.
#include "platform/PathResolve.h"

#include "platform/FolderNames.h"
#include "platform/SysCall.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Replaces the name that starts at iName (and ends at the path's NUL) by its case-insensitive
// match in the folder before it. ERROR_FILE_NOT_FOUND when there is none.
DWORD MatchComponent(char* pszPath, size_t iName) {
    const char* pszName = pszPath + iName;
    if (strlen(pszName) >= FOLDER_NAME_BYTES) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    char szMatch[FOLDER_NAME_BYTES];
    DWORD nError;
    if (iName == 0) {
        nError = FindNameNoCase(".", pszName, szMatch);
    } else if (iName == 1) {
        nError = FindNameNoCase("/", pszName, szMatch);
    } else {
        pszPath[iName - 1] = '\0';
        nError = FindNameNoCase(pszPath, pszName, szMatch);
        pszPath[iName - 1] = '/';
    }
    if (nError == ERROR_SUCCESS) {
        memcpy(pszPath + iName, szMatch, strlen(szMatch));
    }
    return nError;
}

}  // namespace

DWORD NormalizePath(const char* pszPath, PlatformPath* pPath) {
    pPath->szPath[0] = '\0';
    pPath->bTrailingSeparator = false;
    pPath->bExists = false;
    if (pszPath == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (pszPath[0] == '\0') {
        return ERROR_PATH_NOT_FOUND;
    }
    size_t nLength = 0;
    for (const char* p = pszPath; *p != '\0'; ++p) {
        const bool bSeparator = IsSeparator(*p);
        if (bSeparator && nLength > 0 && pPath->szPath[nLength - 1] == '/') {
            continue;
        }
        if (nLength + 1 >= PLATFORM_PATH_BYTES) {
            pPath->szPath[0] = '\0';
            return ERROR_FILENAME_EXCED_RANGE;
        }
        pPath->szPath[nLength++] = bSeparator ? '/' : *p;
    }
    if (nLength > 1 && pPath->szPath[nLength - 1] == '/') {
        --nLength;
        pPath->bTrailingSeparator = true;
    }
    pPath->szPath[nLength] = '\0';
    return ERROR_SUCCESS;
}

DWORD ResolvePath(PlatformPath* pPath) {
    char* pszPath = pPath->szPath;
    struct stat st;
    DWORD nError = SysPathStat(pszPath, &st);
    pPath->bExists = nError == ERROR_SUCCESS;
    if (nError != ERROR_FILE_NOT_FOUND && nError != ERROR_PATH_NOT_FOUND) {
        return nError;
    }
    // Walk the names from the first: each prefix that is missing as written is matched with
    // case ignored. A prefix that is a file shows as ERROR_PATH_NOT_FOUND on the next name.
    size_t iName = pszPath[0] == '/' ? 1 : 0;
    for (;;) {
        size_t iEnd = iName;
        while (pszPath[iEnd] != '\0' && pszPath[iEnd] != '/') {
            ++iEnd;
        }
        const bool bLast = pszPath[iEnd] == '\0';
        pszPath[iEnd] = '\0';
        nError = SysPathStat(pszPath, &st);
        if (nError == ERROR_FILE_NOT_FOUND) {
            nError = MatchComponent(pszPath, iName);
        }
        if (!bLast) {
            pszPath[iEnd] = '/';
        }
        if (nError == ERROR_FILE_NOT_FOUND && bLast) {
            pPath->bExists = false;
            return ERROR_SUCCESS;
        }
        if (nError == ERROR_FILE_NOT_FOUND) {
            return ERROR_PATH_NOT_FOUND;
        }
        if (nError != ERROR_SUCCESS || bLast) {
            pPath->bExists = nError == ERROR_SUCCESS;
            return nError;
        }
        iName = iEnd + 1;
    }
}

DWORD LocatePath(const char* pszPath, PlatformPath* pPath) {
    const DWORD nError = NormalizePath(pszPath, pPath);
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    return ResolvePath(pPath);
}
