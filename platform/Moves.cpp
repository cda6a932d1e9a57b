// Whole-file operations on names: MoveFileExA, DeleteFileA, CreateHardLinkA and
// GetFullPathNameA, with paths resolved as CreateFileA resolves them.
#include "platform/Win32.h"

#include "platform/PathResolve.h"
#include "platform/Sharing.h"
#include "platform/SysCall.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace {

// Locates an existing file that is no folder: ERROR_FILE_NOT_FOUND when it is missing.
DWORD LocateExistingFile(LPCSTR pszName, PlatformPath* pPath) {
    DWORD nError = LocatePath(pszName, pPath);
    if (nError == ERROR_SUCCESS && (!pPath->bExists || pPath->bTrailingSeparator)) {
        nError = pPath->bExists ? ERROR_INVALID_NAME : ERROR_FILE_NOT_FOUND;
    }
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    struct stat st;
    nError = SysPathStat(pPath->szPath, &st);
    if (nError == ERROR_SUCCESS && S_ISDIR(st.st_mode)) {
        nError = ERROR_ACCESS_DENIED;
    }
    return nError;
}

// Opens the file that a move is about to replace and claims it as its only writer, so that
// a file that another handle holds is refused, as Windows refuses it, and nobody opens it
// while it is replaced. *pnFd is -1 when there is no such file.
DWORD ClaimReplacedFile(const PlatformPath& target, int* pnFd) {
    *pnFd = -1;
    if (!target.bExists) {
        return ERROR_SUCCESS;
    }
    struct stat st;
    DWORD nError = SysPathStat(target.szPath, &st);
    if (nError == ERROR_SUCCESS && S_ISDIR(st.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
    int nFd = -1;
    nError = SysOpenUnhooked(target.szPath, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, &nFd);
    if (nError == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (nError == ERROR_SUCCESS) {
        nError = ClaimOpenFile(nFd, true);
    }
    if (nError != ERROR_SUCCESS) {
        if (nFd >= 0) {
            SysCloseUnhooked(nFd);
        }
        return nError;
    }
    *pnFd = nFd;
    return ERROR_SUCCESS;
}

// Makes a finished rename last: the folder that holds the new name is written to its device.
void SyncFolderOf(const char* pszPath) {
    char szFolder[PLATFORM_PATH_BYTES];
    snprintf(szFolder, sizeof(szFolder), "%s", pszPath);
    char* pSlash = strrchr(szFolder, '/');
    if (pSlash == nullptr) {
        snprintf(szFolder, sizeof(szFolder), ".");
    } else if (pSlash == szFolder) {
        pSlash[1] = '\0';
    } else {
        *pSlash = '\0';
    }
    int nFd = -1;
    if (SysOpenUnhooked(szFolder, O_RDONLY | O_CLOEXEC | O_DIRECTORY, 0, &nFd) == ERROR_SUCCESS) {
        SysSync(nFd);
        SysCloseUnhooked(nFd);
    }
}

BOOL Fail(DWORD nError) {
    SetLastError(nError);
    return FALSE;
}

}  // namespace

// Renames a file in one step: a reader sees the old file or the new one, never a part.
// An existing pszNew is replaced only with MOVEFILE_REPLACE_EXISTING (else
// ERROR_ALREADY_EXISTS), and not while another handle holds it (ERROR_SHARING_VIOLATION).
// Folders are not moved. MOVEFILE_WRITE_THROUGH returns once the move is on the device.
BOOL MoveFileExA(LPCSTR pszExisting, LPCSTR pszNew, DWORD nFlags) {
    PlatformPath source;
    DWORD nError = LocateExistingFile(pszExisting, &source);
    if (nError != ERROR_SUCCESS) {
        return Fail(nError);
    }
    PlatformPath target;
    nError = LocatePath(pszNew, &target);
    if (nError == ERROR_SUCCESS && target.bTrailingSeparator) {
        nError = ERROR_INVALID_NAME;
    }
    if (nError != ERROR_SUCCESS) {
        return Fail(nError);
    }
    if (target.bExists && (nFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    int nClaimFd = -1;
    nError = ClaimReplacedFile(target, &nClaimFd);
    if (nError == ERROR_SUCCESS) {
        nError = SysRename(source.szPath, target.szPath);
    }
    if (nClaimFd >= 0) {
        SysCloseUnhooked(nClaimFd);
    }
    if (nError != ERROR_SUCCESS) {
        return Fail(nError);
    }
    if ((nFlags & MOVEFILE_WRITE_THROUGH) != 0) {
        SyncFolderOf(target.szPath);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Removes a file; not a folder, and not while another handle writes it.
BOOL DeleteFileA(LPCSTR pszName) {
    PlatformPath path;
    DWORD nError = LocateExistingFile(pszName, &path);
    int nClaimFd = -1;
    if (nError == ERROR_SUCCESS) {
        nError = ClaimReplacedFile(path, &nClaimFd);
    }
    if (nError == ERROR_SUCCESS) {
        nError = SysUnlink(path.szPath);
    }
    if (nClaimFd >= 0) {
        SysCloseUnhooked(nClaimFd);
    }
    if (nError != ERROR_SUCCESS) {
        return Fail(nError);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// A second name for an existing file. ERROR_ALREADY_EXISTS when pszNew exists.
BOOL CreateHardLinkA(LPCSTR pszNew, LPCSTR pszExisting, void*) {
    PlatformPath existing;
    DWORD nError = LocateExistingFile(pszExisting, &existing);
    if (nError != ERROR_SUCCESS) {
        return Fail(nError);
    }
    PlatformPath link;
    nError = LocatePath(pszNew, &link);
    if (nError == ERROR_SUCCESS && (link.bExists || link.bTrailingSeparator)) {
        nError = link.bExists ? ERROR_ALREADY_EXISTS : ERROR_INVALID_NAME;
    }
    if (nError == ERROR_SUCCESS) {
        nError = SysLink(existing.szPath, link.szPath);
        if (nError == ERROR_FILE_EXISTS) {
            nError = ERROR_ALREADY_EXISTS;
        }
    }
    if (nError != ERROR_SUCCESS) {
        return Fail(nError);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The absolute name of a path: its folders resolved as every path is (letter case, links),
// and the last name as found, or as written when it does not exist yet. So two names of one
// file give one text, whether or not the file exists. The result is the length without the
// NUL, or the buffer size needed when nSize is too small; 0 on failure.
DWORD GetFullPathNameA(LPCSTR pszName, DWORD nSize, char* pszBuffer, char** ppszFilePart) {
    PlatformPath path;
    DWORD nError = LocatePath(pszName, &path);
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return 0;
    }
    char* pSlash = strrchr(path.szPath, '/');
    const char* pszLast = pSlash != nullptr ? pSlash + 1 : path.szPath;
    char szFolder[PLATFORM_PATH_BYTES];
    if (pSlash == nullptr) {
        snprintf(szFolder, sizeof(szFolder), ".");
    } else if (pSlash == path.szPath) {
        snprintf(szFolder, sizeof(szFolder), "/");
    } else {
        snprintf(szFolder, sizeof(szFolder), "%.*s", static_cast<int>(pSlash - path.szPath),
                 path.szPath);
    }
    char szReal[PATH_MAX];
    if (realpath(szFolder, szReal) == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    char szFull[PLATFORM_PATH_BYTES + PATH_MAX];
    int nLength;
    if (strcmp(pszLast, ".") == 0 || strcmp(pszLast, "..") == 0 || pszLast[0] == '\0' ||
        (path.szPath[0] == '/' && path.szPath[1] == '\0')) {
        char szWhole[PATH_MAX];
        if (realpath(path.szPath, szWhole) == nullptr) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        nLength = snprintf(szFull, sizeof(szFull), "%s", szWhole);
    } else {
        nLength = snprintf(szFull, sizeof(szFull), "%s%s%s", szReal,
                           strcmp(szReal, "/") == 0 ? "" : "/", pszLast);
    }
    if (nLength < 0) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    if (pszBuffer == nullptr || static_cast<DWORD>(nLength) >= nSize) {
        return static_cast<DWORD>(nLength) + 1;
    }
    memcpy(pszBuffer, szFull, static_cast<size_t>(nLength) + 1);
    if (ppszFilePart != nullptr) {
        char* pLast = strrchr(pszBuffer, '/');
        *ppszFilePart = pLast != nullptr ? pLast + 1 : pszBuffer;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(nLength);
}
