#pragma once
// The paths that the jobs make from the command line: copied and composed into buffers of
// PATH_SIZE bytes, where a path that does not fit is refused rather than cut.

#include "core/Portable.h"

// Copies pszSource into a buffer of nSize bytes; a text that does not fit is refused with an
// error print naming it, and the buffer is left as it was.
bool copyPath(char* pszTarget, int nSize, const char* pszSource);

// Formats a path into a buffer of PATH_SIZE bytes; a path that does not fit is refused.
bool composePath(char* pszTarget, const char* pszFormat, ...) TEV_PRINTF_FORMAT(2, 3);

// Whether the name ends in ".tev", in any letter case.
bool hasTevExtension(const char* pszFile);

// The archive name made from the input: its extension replaced by ".tev", in pszOut of
// PATH_SIZE bytes. False when it does not fit.
bool makeArchiveName(char* pszOut, const char* pszFile);

// Whether the input is to be loaded as an archive: its name ends in ".tev", or it starts as an
// archive does, whatever its name.
bool isArchiveInput(const char* pszFile);

// Whether pszPath names a folder (as the folder listing sees it).
bool isFolder(const char* pszPath);
