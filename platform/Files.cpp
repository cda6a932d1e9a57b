// File handles: CreateFileA and the calls on its handles. A handle is the address of a slot
// in a fixed table, never 0 and never INVALID_HANDLE_VALUE; the slot holds the descriptor.
#include "platform/Win32.h"

#include "platform/PathResolve.h"
#include "platform/Sharing.h"
#include "platform/SysCall.h"

#include <cstdint>
#include <fcntl.h>
#include <pthread.h>

namespace {

constexpr int FILE_SLOTS = 512;  // handles open at one time

struct FileSlot {
    int nFd;      // the open descriptor while bUsed
    bool bUsed;   // the slot belongs to an open handle
    bool bRead;   // opened with GENERIC_READ
    bool bWrite;  // opened with GENERIC_WRITE
};

FileSlot s_aFiles[FILE_SLOTS];                               // slot i is handle &s_aFiles[i]
pthread_mutex_t s_tableLock = PTHREAD_MUTEX_INITIALIZER;    // guards s_aFiles

// Takes a free slot for an open that is about to be made; -1 when all are in use.
int ClaimSlot() {
    pthread_mutex_lock(&s_tableLock);
    int iFound = -1;
    for (int i = 0; i < FILE_SLOTS; ++i) {
        if (!s_aFiles[i].bUsed) {
            s_aFiles[i] = FileSlot{-1, true, false, false};
            iFound = i;
            break;
        }
    }
    pthread_mutex_unlock(&s_tableLock);
    return iFound;
}

void ReleaseSlot(int iSlot) {
    pthread_mutex_lock(&s_tableLock);
    s_aFiles[iSlot] = FileSlot{-1, false, false, false};
    pthread_mutex_unlock(&s_tableLock);
}

// The slot index of a handle that CreateFileA gave and nobody closed yet; -1 otherwise.
int SlotOfHandle(HANDLE hFile) {
    const uintptr_t nOffset =
        reinterpret_cast<uintptr_t>(hFile) - reinterpret_cast<uintptr_t>(&s_aFiles[0]);
    if (nOffset % sizeof(FileSlot) != 0 || nOffset / sizeof(FileSlot) >= FILE_SLOTS) {
        return -1;
    }
    return static_cast<int>(nOffset / sizeof(FileSlot));
}

// A copy of the open slot behind hFile; false (ERROR_INVALID_HANDLE set) for any other value.
bool LookUpHandle(HANDLE hFile, FileSlot* pSlot) {
    const int iSlot = SlotOfHandle(hFile);
    bool bOpen = false;
    if (iSlot >= 0) {
        pthread_mutex_lock(&s_tableLock);
        *pSlot = s_aFiles[iSlot];
        bOpen = pSlot->bUsed && pSlot->nFd >= 0;
        pthread_mutex_unlock(&s_tableLock);
    }
    if (!bOpen) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return bOpen;
}

// The same for a handle that must have been opened for reading (bWrite false) or writing;
// ERROR_ACCESS_DENIED when it was not.
bool LookUpHandleFor(HANDLE hFile, bool bWrite, FileSlot* pSlot) {
    if (!LookUpHandle(hFile, pSlot)) {
        return false;
    }
    if (!(bWrite ? pSlot->bWrite : pSlot->bRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

bool IsDisposition(DWORD nDisposition) {
    return nDisposition >= CREATE_NEW && nDisposition <= TRUNCATE_EXISTING;
}

// Opens the located file as nDisposition asks and tells whether it existed before. A file
// that appears or vanishes between the lookup and the open is met by trying the other way.
DWORD OpenForDisposition(const PlatformPath& path, int nFlags, DWORD nDisposition, int* pnFd,
                         bool* pbExisted) {
    const bool bMayCreate = nDisposition == CREATE_NEW || nDisposition == CREATE_ALWAYS ||
                            nDisposition == OPEN_ALWAYS;
    const bool bMayOpen = nDisposition != CREATE_NEW;
    bool bExisting = path.bExists;
    DWORD nError = ERROR_SUCCESS;
    for (int nTry = 0; nTry < 3; ++nTry) {
        *pbExisted = bExisting;
        if (bExisting) {
            if (!bMayOpen) {
                return ERROR_FILE_EXISTS;
            }
            nError = SysOpen(path.szPath, nFlags, 0, pnFd);
            if (nError != ERROR_FILE_NOT_FOUND || !bMayCreate) {
                return nError;
            }
        } else {
            if (!bMayCreate) {
                return ERROR_FILE_NOT_FOUND;
            }
            nError = SysOpen(path.szPath, nFlags | O_CREAT | O_EXCL, 0666, pnFd);
            if (nError != ERROR_FILE_EXISTS) {
                return nError;
            }
        }
        bExisting = !bExisting;
    }
    return nError;
}

// Checks what was opened and claims it for sharing; truncates it when asked, only once the
// claim holds, so that an open refused for sharing never empties the file.
DWORD SettleOpenFile(int nFd, bool bWrite, bool bTruncate) {
    struct stat st;
    DWORD nError = InjectedFault(PLATFORM_OP_STAT);
    if (nError == ERROR_SUCCESS) {
        nError = SysFileStat(nFd, &st);
    }
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    // Folders are no files to a handle; pipes and sockets are not what the program opens.
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        return ERROR_ACCESS_DENIED;
    }
    nError = SysMakeBlocking(nFd);
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    nError = InjectedFault(PLATFORM_OP_LOCK);
    if (nError == ERROR_SUCCESS) {
        nError = ClaimOpenFile(nFd, bWrite);
    }
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    if (bTruncate && S_ISREG(st.st_mode)) {
        return SysTruncate(nFd);
    }
    return ERROR_SUCCESS;
}

HANDLE FailOpen(int iSlot, int nFd, DWORD nError) {
    if (nFd >= 0) {
        SysCloseUnhooked(nFd);
    }
    if (iSlot >= 0) {
        ReleaseSlot(iSlot);
    }
    SetLastError(nError);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// Every open shares reading only, whatever nShareMode asks: any number of readers, or one
// writer alone. Security attributes, flags and the template are not used. On success the last
// error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS met an existing file, else 0.
HANDLE CreateFileA(LPCSTR pszName, DWORD nAccess, DWORD, void*, DWORD nDisposition, DWORD,
                   HANDLE) {
    const bool bRead = (nAccess & GENERIC_READ) != 0;
    const bool bWrite = (nAccess & GENERIC_WRITE) != 0;
    if ((!bRead && !bWrite) || !IsDisposition(nDisposition) ||
        (nDisposition == TRUNCATE_EXISTING && !bWrite)) {
        return FailOpen(-1, -1, ERROR_INVALID_PARAMETER);
    }
    PlatformPath path;
    DWORD nError = LocatePath(pszName, &path);
    if (nError == ERROR_SUCCESS && path.bTrailingSeparator) {
        nError = ERROR_INVALID_NAME;
    }
    if (nError != ERROR_SUCCESS) {
        return FailOpen(-1, -1, nError);
    }
    const int iSlot = ClaimSlot();
    if (iSlot < 0) {
        return FailOpen(-1, -1, ERROR_TOO_MANY_OPEN_FILES);
    }
    // O_NONBLOCK keeps an open of a pipe from waiting for its other end; SettleOpenFile then
    // refuses the pipe, or makes the descriptor of a file or device wait again.
    const int nFlags = (bWrite ? (bRead ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC |
                       O_NOCTTY | O_NONBLOCK;
    int nFd = -1;
    bool bExisted = false;
    nError = OpenForDisposition(path, nFlags, nDisposition, &nFd, &bExisted);
    if (nError == ERROR_SUCCESS) {
        const bool bTruncate = nDisposition == CREATE_ALWAYS || nDisposition == TRUNCATE_EXISTING;
        nError = SettleOpenFile(nFd, bWrite, bTruncate && bExisted);
        // A failed open leaves no file behind that it created itself.
        if (nError != ERROR_SUCCESS && !bExisted) {
            SysUnlink(path.szPath);
        }
    }
    if (nError != ERROR_SUCCESS) {
        return FailOpen(iSlot, nFd, nError);
    }
    pthread_mutex_lock(&s_tableLock);
    s_aFiles[iSlot] = FileSlot{nFd, true, bRead, bWrite};
    pthread_mutex_unlock(&s_tableLock);
    const bool bReportExisting =
        bExisted && (nDisposition == CREATE_ALWAYS || nDisposition == OPEN_ALWAYS);
    SetLastError(bReportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return &s_aFiles[iSlot];
}

// Reads up to nToRead bytes; fewer only at the end of the file, none once it is reached
// (still TRUE). Overlapped reads are not supported.
BOOL ReadFile(HANDLE hFile, void* pBuffer, DWORD nToRead, DWORD* pnRead, void* pOverlapped) {
    if (pnRead != nullptr) {
        *pnRead = 0;
    }
    if (pOverlapped != nullptr || (pBuffer == nullptr && nToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileSlot slot;
    if (!LookUpHandleFor(hFile, false, &slot)) {
        return FALSE;
    }
    size_t nRead = 0;
    const DWORD nError = SysRead(slot.nFd, pBuffer, nToRead, &nRead);
    if (pnRead != nullptr) {
        *pnRead = static_cast<DWORD>(nRead);
    }
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return FALSE;
    }
    return TRUE;
}

// Writes all nToWrite bytes or fails (a full disk is ERROR_DISK_FULL); *pnWritten counts what
// reached the file either way. Overlapped writes are not supported.
BOOL WriteFile(HANDLE hFile, const void* pBuffer, DWORD nToWrite, DWORD* pnWritten,
               void* pOverlapped) {
    if (pnWritten != nullptr) {
        *pnWritten = 0;
    }
    if (pOverlapped != nullptr || (pBuffer == nullptr && nToWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileSlot slot;
    if (!LookUpHandleFor(hFile, true, &slot)) {
        return FALSE;
    }
    size_t nWritten = 0;
    const DWORD nError = SysWrite(slot.nFd, pBuffer, nToWrite, &nWritten);
    if (pnWritten != nullptr) {
        *pnWritten = static_cast<DWORD>(nWritten);
    }
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return FALSE;
    }
    return TRUE;
}

// Without pnDistanceHigh the distance is a signed 32-bit value and a new position that does
// not fit in 32 bits fails, leaving the position where it was. On success the last error is 0,
// so that a position whose low part is INVALID_SET_FILE_POINTER can be told from a failure.
DWORD SetFilePointer(HANDLE hFile, LONG nDistance, LONG* pnDistanceHigh, DWORD nMethod) {
    FileSlot slot;
    if (!LookUpHandle(hFile, &slot)) {
        return INVALID_SET_FILE_POINTER;
    }
    static const int s_aWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (nMethod > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t nMove = nDistance;
    if (pnDistanceHigh != nullptr) {
        const uint64_t nBits = (static_cast<uint64_t>(static_cast<uint32_t>(*pnDistanceHigh))
                                << 32) |
                               static_cast<uint32_t>(nDistance);
        nMove = static_cast<int64_t>(nBits);
    }
    int64_t nOld = 0;
    DWORD nError = SysSeekUnhooked(slot.nFd, 0, SEEK_CUR, &nOld);
    int64_t nNew = 0;
    if (nError == ERROR_SUCCESS) {
        nError = SysSeek(slot.nFd, nMove, s_aWhence[nMethod], &nNew);
    }
    if (nError == ERROR_SUCCESS && pnDistanceHigh == nullptr && nNew >= INT64_C(0xFFFFFFFF)) {
        SysSeekUnhooked(slot.nFd, nOld, SEEK_SET, &nNew);
        nError = ERROR_INVALID_PARAMETER;
    }
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return INVALID_SET_FILE_POINTER;
    }
    if (pnDistanceHigh != nullptr) {
        *pnDistanceHigh = static_cast<LONG>(static_cast<uint64_t>(nNew) >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(nNew) & 0xFFFFFFFFu);
}

// Without pnSizeHigh a size that does not fit in 32 bits fails rather than come back cut.
// On success the last error is 0.
DWORD GetFileSize(HANDLE hFile, DWORD* pnSizeHigh) {
    FileSlot slot;
    if (!LookUpHandle(hFile, &slot)) {
        return INVALID_FILE_SIZE;
    }
    uint64_t nBytes = 0;
    DWORD nError = SysFileSize(slot.nFd, &nBytes);
    if (nError == ERROR_SUCCESS && pnSizeHigh == nullptr && nBytes >= UINT64_C(0xFFFFFFFF)) {
        nError = ERROR_INVALID_PARAMETER;
    }
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return INVALID_FILE_SIZE;
    }
    if (pnSizeHigh != nullptr) {
        *pnSizeHigh = static_cast<DWORD>(nBytes >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(nBytes & 0xFFFFFFFFu);
}

// Closes a file handle; its sharing claim ends with it. Find handles go to FindClose.
BOOL CloseHandle(HANDLE hObject) {
    const int iSlot = SlotOfHandle(hObject);
    int nFd = -1;
    if (iSlot >= 0) {
        pthread_mutex_lock(&s_tableLock);
        if (s_aFiles[iSlot].bUsed && s_aFiles[iSlot].nFd >= 0) {
            nFd = s_aFiles[iSlot].nFd;
            s_aFiles[iSlot] = FileSlot{-1, false, false, false};
        }
        pthread_mutex_unlock(&s_tableLock);
    }
    if (nFd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD nError = SysClose(nFd);
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return FALSE;
    }
    return TRUE;
}

// Writes what the system still holds of the file to its device; a failure is a failed write.
BOOL FlushFileBuffers(HANDLE hFile) {
    FileSlot slot;
    if (!LookUpHandleFor(hFile, true, &slot)) {
        return FALSE;
    }
    const DWORD nError = SysSync(slot.nFd);
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return FALSE;
    }
    return TRUE;
}

// The volume serial number and file index tell whether two handles reach one file: here the
// device and inode numbers (the index keeps all 64 bits of the inode).
BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* pInfo) {
    FileSlot slot;
    if (!LookUpHandle(hFile, &slot)) {
        return FALSE;
    }
    if (pInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    const DWORD nError = SysFileStat(slot.nFd, &st);
    if (nError != ERROR_SUCCESS) {
        SetLastError(nError);
        return FALSE;
    }
    *pInfo = BY_HANDLE_FILE_INFORMATION{};
    pInfo->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                                                  : FILE_ATTRIBUTE_NORMAL;
    const uint64_t nDevice = static_cast<uint64_t>(st.st_dev);
    pInfo->dwVolumeSerialNumber = static_cast<DWORD>(nDevice ^ (nDevice >> 32));
    const uint64_t nBytes = static_cast<uint64_t>(st.st_size);
    pInfo->nFileSizeHigh = static_cast<DWORD>(nBytes >> 32);
    pInfo->nFileSizeLow = static_cast<DWORD>(nBytes & 0xFFFFFFFFu);
    pInfo->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    const uint64_t nInode = static_cast<uint64_t>(st.st_ino);
    pInfo->nFileIndexHigh = static_cast<DWORD>(nInode >> 32);
    pInfo->nFileIndexLow = static_cast<DWORD>(nInode & 0xFFFFFFFFu);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
