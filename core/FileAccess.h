#pragma once
// File access helpers: open files with a Win32 error code as the result, a process-wide
// current directory put in front of relative names, and a line reader for small text files.

#include "core/Types.h"
#include "platform/Win32.h"

// The program's null handle: failed opens store it, never INVALID_HANDLE_VALUE.
#define _INVALID_HANDLE ((HANDLE)0)

enum FileMode {
    FILE_MODE_READ = 0,   // existing file, shared for reading
    FILE_MODE_WRITE = 1   // created or emptied, read and write access
};

// Opens pszName behind the current directory. 0 and the handle in *phFile on success;
// otherwise the Win32 error code and 0 in *phFile. A path that does not fit its buffer gives
// ERROR_FILENAME_EXCED_RANGE and opens nothing. The caller closes the handle.
UInt32 openFileHandle(HANDLE* phFile, const char* pszName, int nMode);
// The path that openFileHandle opens for pszName: the current directory and the name, in
// pszPath of nSize bytes. False when it does not fit or the current directory was refused.
bool composeFilePath(char* pszPath, UInt32 nSize, const char* pszName);
// The same for a path taken as it stands.
UInt32 openPathHandle(HANDLE* phFile, const char* pszPath, int nMode);

// Makes pszDir the current directory ("" clears it). A folder name too long for the
// 128-byte directory is refused: the result is false and, until the next call, every
// openFileHandle fails with ERROR_FILENAME_EXCED_RANGE instead of opening a wrong file.
bool setCurrentDir(const char* pszDir);

// Reads up to nBytes from the file position, going on after partial reads; returns the bytes
// that arrived, fewer only at the end of the file or on a failed read.
UInt32 readFully(HANDLE hFile, void* pBuffer, UInt32 nBytes);

// Reads the next line, with its line end, into the 256-byte pszLine (at most 255 bytes kept).
// Returns the bytes that the line takes in the file, 0 at the end of the file. A failed read
// or seek ends the line as the end of the file would; pbFailed, when given, is set then.
UInt32 readTextLine(HANDLE hFile, char* pszLine, bool* pbFailed = nullptr);

// Whether two paths, taken as they stand, name one file: the same file when both exist
// (whatever names, links or letter case lead to it), else the same full name.
bool isSameFile(const char* pszPath1, const char* pszPath2);
