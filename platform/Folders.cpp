// CreateDirectoryA: one folder at a time, its parent resolved as every other path.
#include "platform/Win32.h"

#include "platform/PathResolve.h"
#include "platform/SysCall.h"

// Creates the last folder of pszPath with the name as written. ERROR_ALREADY_EXISTS when a
// file or folder of that name (in any letter case) is there, ERROR_PATH_NOT_FOUND when the
// parent is missing. Security attributes are not used.
BOOL CreateDirectoryA(LPCSTR pszPath, void*) {
    PlatformPath path;
    DWORD nError = LocatePath(pszPath, &path);
    if (nError == ERROR_SUCCESS && path.bExists) {
        nError = ERROR_ALREADY_EXISTS;
    }
    if (nError == ERROR_SUCCESS) {
        nError = SysMakeDir(path.szPath);
        if (nError == ERROR_FILE_EXISTS) {
            nError = ERROR_ALREADY_EXISTS;
        } else if (nError == ERROR_FILE_NOT_FOUND) {
            nError = ERROR_PATH_NOT_FOUND;
        }
    }
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return FALSE;
    }
    return TRUE;
}
