#pragma once
// The layer's file, folder and console calls pass through here (only the sharing lock has
// its own wrapper, in Sharing.cpp): EINTR is retried, short reads and writes are looped, the
// result is a Win32 code, and the calls that the program's file work depends on ask
// g_PlatformHooks.pfnFault first, so that a test can fail them. The Unhooked forms serve the
// layer's own console and status reads, which no test means to fail.

#include "platform/TestHooks.h"

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>

// The failure that a test has chosen for eOp, or ERROR_SUCCESS to let the call run.
DWORD InjectedFault(PlatformOp eOp);

// open(2) with the fault hook of PLATFORM_OP_OPEN; the descriptor in *pnFd, -1 on failure.
DWORD SysOpen(const char* pszPath, int nFlags, mode_t nMode, int* pnFd);
DWORD SysOpenUnhooked(const char* pszPath, int nFlags, mode_t nMode, int* pnFd);
// Closes a descriptor once (a close is never retried: the descriptor is gone either way).
// The hooked form closes it also when the hook fails the call, as a failed close(2) does.
DWORD SysClose(int nFd);
DWORD SysCloseUnhooked(int nFd);

// Reads until nBytes are in or the file ends, with the fault hook of PLATFORM_OP_READ.
// *pnRead counts the bytes delivered; a failure after some bytes still reports them as read.
DWORD SysRead(int nFd, void* pBuffer, size_t nBytes, size_t* pnRead);
DWORD SysReadUnhooked(int nFd, void* pBuffer, size_t nBytes, size_t* pnRead);
// Writes all nBytes or fails, with the fault hook of PLATFORM_OP_WRITE. *pnWritten counts
// what reached the file, also on failure.
DWORD SysWrite(int nFd, const void* pBuffer, size_t nBytes, size_t* pnWritten);
DWORD SysWriteUnhooked(int nFd, const void* pBuffer, size_t nBytes, size_t* pnWritten);

// lseek(2) with the fault hook of PLATFORM_OP_SEEK; the new position in *pnPos.
DWORD SysSeek(int nFd, int64_t nOffset, int nWhence, int64_t* pnPos);
DWORD SysSeekUnhooked(int nFd, int64_t nOffset, int nWhence, int64_t* pnPos);
// The size of an open file, with the fault hook of PLATFORM_OP_SIZE.
DWORD SysFileSize(int nFd, uint64_t* pnBytes);
// fstat(2) and stat(2) without a fault hook: the layer's own checks.
DWORD SysFileStat(int nFd, struct stat* pStat);
DWORD SysPathStat(const char* pszPath, struct stat* pStat);
// The entry pszName of an open folder; bFollow takes a symbolic link's target.
DWORD SysEntryStat(DIR* pDir, const char* pszName, bool bFollow, struct stat* pStat);
// Writes what the system holds of an open file to its device (fsync), with the fault hook of
// PLATFORM_OP_WRITE: a flush that fails is a write that failed.
DWORD SysSync(int nFd);
// rename(2) with the fault hook of PLATFORM_OP_RENAME.
DWORD SysRename(const char* pszFrom, const char* pszTo);
// unlink(2) and link(2); no test means to fail them.
DWORD SysUnlink(const char* pszPath);
DWORD SysLink(const char* pszExisting, const char* pszNew);
// Empties an open file.
DWORD SysTruncate(int nFd);
// Makes reads and writes of a descriptor opened with O_NONBLOCK wait again.
DWORD SysMakeBlocking(int nFd);
// mkdir(2) with the fault hook of PLATFORM_OP_MKDIR.
DWORD SysMakeDir(const char* pszPath);

// Opens a folder for reading its entries; *ppDir is null on failure. bHooked asks the fault
// hook of PLATFORM_OP_LIST first (a listing does, a path lookup does not).
DWORD SysOpenDir(const char* pszPath, bool bHooked, DIR** ppDir);
// The next entry, or null in *ppEntry at the end of the folder.
DWORD SysReadDir(DIR* pDir, struct dirent** ppEntry);
// Closes a folder opened by SysOpenDir; null is allowed.
void SysCloseDir(DIR* pDir);
