// The system call wrappers: EINTR retries, short transfer loops, errno to Win32 codes and the
// fault hook, kept in one place.
#include "platform/SysCall.h"

#include "platform/Errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Must be called right after the failing call, before any other library call can overwrite errno.
DWORD LastErrno() {
    return Win32ErrorFromErrno(errno);
}

}  // namespace

// Without a hook every operation runs. With one, whatever code it returns for eOp is passed back
// as is, and ERROR_SUCCESS lets the real call proceed.
DWORD InjectedFault(PlatformOp eOp) {
    if (g_PlatformHooks.pfnFault == nullptr) {
        return ERROR_SUCCESS;
    }
    return g_PlatformHooks.pfnFault(eOp);
}

DWORD SysOpen(const char* pszPath, int nFlags, mode_t nMode, int* pnFd) {
    *pnFd = -1;
    // The hook is asked before open, so an injected failure opens nothing and leaves *pnFd at -1.
    const DWORD nFault = InjectedFault(PLATFORM_OP_OPEN);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    return SysOpenUnhooked(pszPath, nFlags, nMode, pnFd);
}

DWORD SysOpenUnhooked(const char* pszPath, int nFlags, mode_t nMode, int* pnFd) {
    *pnFd = -1;
    int nFd;
    do {
        // Retried while a signal interrupts it; *pnFd is set only on success, so a caller can test
        // it against -1 to know whether there is anything to close.
        nFd = open(pszPath, nFlags, nMode);
    } while (nFd < 0 && errno == EINTR);
    if (nFd < 0) {
        return LastErrno();
    }
    *pnFd = nFd;
    return ERROR_SUCCESS;
}

DWORD SysClose(int nFd) {
    const DWORD nFault = InjectedFault(PLATFORM_OP_CLOSE);
    // The real close runs even when the hook reports a fault, and the injected code then takes
    // precedence over close's own result.
    const DWORD nError = SysCloseUnhooked(nFd);
    return nFault != ERROR_SUCCESS ? nFault : nError;
}

DWORD SysCloseUnhooked(int nFd) {
    // Linux releases the descriptor even when close reports EINTR, so a retry could close a
    // descriptor that another thread has just been given.
    if (close(nFd) != 0 && errno != EINTR) {
        return LastErrno();
    }
    return ERROR_SUCCESS;
}

DWORD SysRead(int nFd, void* pBuffer, size_t nBytes, size_t* pnRead) {
    *pnRead = 0;
    const DWORD nFault = InjectedFault(PLATFORM_OP_READ);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    return SysReadUnhooked(nFd, pBuffer, nBytes, pnRead);
}

DWORD SysReadUnhooked(int nFd, void* pBuffer, size_t nBytes, size_t* pnRead) {
    char* pNext = static_cast<char*>(pBuffer);
    size_t nDone = 0;
    // With nBytes 0 the loop never runs and read is not called. A short read continues at pNext +
    // nDone: 100 bytes asked, 60 then 40 returned, gives nDone 100.
    while (nDone < nBytes) {
        const ssize_t nGot = read(nFd, pNext + nDone, nBytes - nDone);
        if (nGot < 0) {
            if (errno == EINTR) {
                continue;
            }
            *pnRead = nDone;
            // Bytes already taken from the file are delivered; the next read meets the
            // error again.
            return nDone > 0 ? ERROR_SUCCESS : LastErrno();
        }
        // End of file: the loop stops with fewer bytes and ERROR_SUCCESS, so a caller learns of
        // the end only by comparing *pnRead with nBytes.
        if (nGot == 0) {
            break;
        }
        nDone += static_cast<size_t>(nGot);
    }
    *pnRead = nDone;
    return ERROR_SUCCESS;
}

DWORD SysWrite(int nFd, const void* pBuffer, size_t nBytes, size_t* pnWritten) {
    *pnWritten = 0;
    const DWORD nFault = InjectedFault(PLATFORM_OP_WRITE);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    return SysWriteUnhooked(nFd, pBuffer, nBytes, pnWritten);
}

DWORD SysWriteUnhooked(int nFd, const void* pBuffer, size_t nBytes, size_t* pnWritten) {
    const char* pNext = static_cast<const char*>(pBuffer);
    size_t nDone = 0;
    // Each pass writes the rest: 100 bytes with 70 accepted first sends the remaining 30 from
    // pNext + 70.
    while (nDone < nBytes) {
        const ssize_t nPut = write(nFd, pNext + nDone, nBytes - nDone);
        if (nPut < 0) {
            if (errno == EINTR) {
                continue;
            }
            *pnWritten = nDone;
            // Unlike SysReadUnhooked, a failure after some bytes still returns the error;
            // *pnWritten tells how many went out before it.
            return LastErrno();
        }
        if (nPut == 0) {
            // A write that makes no progress would loop for ever; only a full device does it.
            *pnWritten = nDone;
            return ERROR_DISK_FULL;
        }
        nDone += static_cast<size_t>(nPut);
    }
    *pnWritten = nDone;
    return ERROR_SUCCESS;
}

DWORD SysSeek(int nFd, int64_t nOffset, int nWhence, int64_t* pnPos) {
    *pnPos = -1;
    const DWORD nFault = InjectedFault(PLATFORM_OP_SEEK);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    return SysSeekUnhooked(nFd, nOffset, nWhence, pnPos);
}

DWORD SysSeekUnhooked(int nFd, int64_t nOffset, int nWhence, int64_t* pnPos) {
    *pnPos = -1;
    const off_t nPos = lseek(nFd, static_cast<off_t>(nOffset), nWhence);
    if (nPos < 0) {
        return LastErrno();
    }
    *pnPos = static_cast<int64_t>(nPos);
    return ERROR_SUCCESS;
}

// The size is st_size from fstat; the hook is asked once here, since SysFileStat itself has no
// hook.
DWORD SysFileSize(int nFd, uint64_t* pnBytes) {
    *pnBytes = 0;
    const DWORD nFault = InjectedFault(PLATFORM_OP_SIZE);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    struct stat st;
    const DWORD nError = SysFileStat(nFd, &st);
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    *pnBytes = static_cast<uint64_t>(st.st_size);
    return ERROR_SUCCESS;
}

DWORD SysFileStat(int nFd, struct stat* pStat) {
    int nResult;
    do {
        nResult = fstat(nFd, pStat);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysPathStat(const char* pszPath, struct stat* pStat) {
    int nResult;
    do {
        nResult = stat(pszPath, pStat);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysEntryStat(DIR* pDir, const char* pszName, bool bFollow, struct stat* pStat) {
    const int nFlags = bFollow ? 0 : AT_SYMLINK_NOFOLLOW;
    int nResult;
    do {
        // Looks pszName up relative to the folder's descriptor, so no full path is built; with
        // bFollow false a symbolic link reports itself rather than its target.
        nResult = fstatat(dirfd(pDir), pszName, pStat, nFlags);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysSync(int nFd) {
    // Shares PLATFORM_OP_WRITE with SysWrite, so a test that fails writes also fails every sync.
    const DWORD nFault = InjectedFault(PLATFORM_OP_WRITE);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    int nResult;
    do {
        nResult = fsync(nFd);
    } while (nResult != 0 && errno == EINTR);
    // Devices and pipes that cannot be synced have nothing held back to lose.
    return nResult == 0 || errno == EINVAL || errno == EROFS ? ERROR_SUCCESS : LastErrno();
}

DWORD SysRename(const char* pszFrom, const char* pszTo) {
    const DWORD nFault = InjectedFault(PLATFORM_OP_RENAME);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    // rename replaces an existing pszTo in one step, which MoveFileExA relies on.
    return rename(pszFrom, pszTo) == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysUnlink(const char* pszPath) {
    return unlink(pszPath) == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysLink(const char* pszExisting, const char* pszNew) {
    return link(pszExisting, pszNew) == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysTruncate(int nFd) {
    int nResult;
    do {
        // ftruncate leaves the file offset where it was, so a caller that writes afresh must also
        // seek to 0.
        nResult = ftruncate(nFd, 0);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysMakeBlocking(int nFd) {
    const int nFlags = fcntl(nFd, F_GETFL);
    if (nFlags < 0) {
        return LastErrno();
    }
    // Clears only O_NONBLOCK and keeps the other status flags read just before, such as O_APPEND.
    if (fcntl(nFd, F_SETFL, nFlags & ~O_NONBLOCK) != 0) {
        return LastErrno();
    }
    return ERROR_SUCCESS;
}

DWORD SysMakeDir(const char* pszPath) {
    const DWORD nFault = InjectedFault(PLATFORM_OP_MKDIR);
    if (nFault != ERROR_SUCCESS) {
        return nFault;
    }
    int nResult;
    do {
        // 0777 is narrowed by the process umask: with umask 022 the folder gets 0755.
        nResult = mkdir(pszPath, 0777);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? ERROR_SUCCESS : LastErrno();
}

DWORD SysOpenDir(const char* pszPath, bool bHooked, DIR** ppDir) {
    *ppDir = nullptr;
    if (bHooked) {
        const DWORD nFault = InjectedFault(PLATFORM_OP_LIST);
        if (nFault != ERROR_SUCCESS) {
            return nFault;
        }
    }
    DIR* pDir;
    do {
        pDir = opendir(pszPath);
    } while (pDir == nullptr && errno == EINTR);
    if (pDir == nullptr) {
        return LastErrno();
    }
    *ppDir = pDir;
    return ERROR_SUCCESS;
}

DWORD SysReadDir(DIR* pDir, struct dirent** ppEntry) {
    // readdir returns null both at the end and on failure; only errno tells them apart.
    errno = 0;
    *ppEntry = readdir(pDir);
    // A null entry with errno still 0 is the end of the folder and returns ERROR_SUCCESS.
    if (*ppEntry == nullptr && errno != 0) {
        return LastErrno();
    }
    return ERROR_SUCCESS;
}

void SysCloseDir(DIR* pDir) {
    // SysOpenDir leaves null on failure, so a caller may close unconditionally.
    if (pDir != nullptr) {
        closedir(pDir);
    }
}
