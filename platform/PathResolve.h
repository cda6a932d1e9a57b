#pragma once
// Windows-style paths of the program turned into paths of this system: both '\' and '/'
// separate folders, and a name that does not exist as written is looked up again with ASCII
// letter case ignored, one folder at a time.

#include "platform/Win32.h"

#include <cstddef>

// Room for a path and its NUL; a longer one gives ERROR_FILENAME_EXCED_RANGE.
constexpr size_t PLATFORM_PATH_BYTES = 4096;

struct PlatformPath {
    char szPath[PLATFORM_PATH_BYTES];  // '/'-separated, no doubled or trailing separator
    bool bTrailingSeparator;           // the caller's path ended in a separator
    bool bExists;                      // set by ResolvePath; false: only the last name is new
};

// Translates pszPath into pPath->szPath: separators become '/', a run of them counts as one,
// a trailing one is dropped (and noted). ERROR_INVALID_PARAMETER for null,
// ERROR_PATH_NOT_FOUND for an empty path, ERROR_FILENAME_EXCED_RANGE when it does not fit.
DWORD NormalizePath(const char* pszPath, PlatformPath* pPath);

// Resolves a normalized path in place. Every folder must exist, as written or else as its
// case-insensitive match (the first in byte order of several); the last name likewise, or it
// stays as written with bExists false, ready to be created. ERROR_PATH_NOT_FOUND when a
// folder is missing, another Win32 code when the system refuses a lookup.
DWORD ResolvePath(PlatformPath* pPath);

// NormalizePath, then ResolvePath.
DWORD LocatePath(const char* pszPath, PlatformPath* pPath);
