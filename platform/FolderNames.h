#pragma once
// What the layer knows of the names in folders: the case-insensitive lookup of a name lists a
// folder once and keeps its names, which the system's change notes keep up to date, for the
// run's own creations, renames and removals and for those of other processes alike. Without
// change notes (none to be had from the system) every lookup lists the folder.

#include "platform/Win32.h"

#include <cstddef>

constexpr size_t FOLDER_NAME_BYTES = 256;  // a folder entry's name with its NUL

// Looks in the folder pszFolder for the entry whose name equals pszName with ASCII case
// ignored; of several, the first in byte order, copied into szMatch (FOLDER_NAME_BYTES).
// ERROR_FILE_NOT_FOUND when no entry matches, another Win32 code when the folder cannot be
// read.
DWORD FindNameNoCase(const char* pszFolder, const char* pszName, char* szMatch);
