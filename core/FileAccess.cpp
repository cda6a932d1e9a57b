// File access helpers over the Win32 file calls: opens that return a Win32 error code, the
// process-wide current directory in front of relative names, and a small line reader.
#include "core/FileAccess.h"

#include "platform/AsciiText.h"
#include "core/Log.h"
#include "core/Report.h"

#include <cstring>

namespace {

const int PATH_BUFFER_SIZE = 520;     // a path taken as it stands
const int COMBINED_PATH_SIZE = 512;   // current directory and name together
const int LINE_BUFFER_SIZE = 256;
const int LINE_CHUNK_SIZE = 128;

// The current directory: empty, or a folder name ending with a backslash. It holds as much
// as a command-line path, so that every folder whose files can be named can also be entered.
char s_szCurrentDir[MAX_PATH];
bool s_bCurrentDirRefused = false;  // the last folder did not fit: opens fail until reset

bool isMissing(UInt32 nError) {
    return nError == ERROR_FILE_NOT_FOUND || nError == ERROR_PATH_NOT_FOUND;
}

}  // namespace

UInt32 openPathHandle(HANDLE* phFile, const char* pszPath, int nMode) {
    *phFile = _INVALID_HANDLE;
    char szPath[PATH_BUFFER_SIZE];
    const size_t nLength = strlen(pszPath);
    if (nLength >= sizeof(szPath)) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    memcpy(szPath, pszPath, nLength + 1);

    const bool bWrite = (nMode == FILE_MODE_WRITE);
    HANDLE hFile = CreateFileA(szPath, bWrite ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                               FILE_SHARE_READ, nullptr, bWrite ? CREATE_ALWAYS : OPEN_EXISTING,
                               0, nullptr);
    if (hFile != INVALID_HANDLE_VALUE && hFile != _INVALID_HANDLE) {
        *phFile = hFile;
        SetLastError(0);
        return 0;
    }
    const DWORD nError = GetLastError();
    return nError != 0 ? nError : static_cast<UInt32>(ERROR_GEN_FAILURE);
}

bool composeFilePath(char* pszPath, UInt32 nSize, const char* pszName) {
    if (s_bCurrentDirRefused) {
        return false;
    }
    const int nLength = snprintf(pszPath, nSize, "%s%s", s_szCurrentDir, pszName);
    return nLength >= 0 && static_cast<UInt32>(nLength) < nSize;
}

UInt32 openFileHandle(HANDLE* phFile, const char* pszName, int nMode) {
    *phFile = _INVALID_HANDLE;
    char szPath[COMBINED_PATH_SIZE];
    if (!composeFilePath(szPath, sizeof(szPath), pszName)) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    return openPathHandle(phFile, szPath, nMode);
}

bool setCurrentDir(const char* pszDir) {
    DebugLog.Printf("++ directory changed to '%s' ++", pszDir);
    s_szCurrentDir[0] = '\0';
    s_bCurrentDirRefused = false;
    const size_t nLength = strlen(pszDir);
    if (nLength == 0) {
        return true;
    }
    // A slash is no separator here: only a trailing backslash saves adding one.
    const bool bNeedsSeparator = pszDir[nLength - 1] != '\\';
    if (nLength + (bNeedsSeparator ? 1 : 0) >= sizeof(s_szCurrentDir)) {
        s_bCurrentDirRefused = true;
        return false;
    }
    memcpy(s_szCurrentDir, pszDir, nLength + 1);
    if (bNeedsSeparator) {
        s_szCurrentDir[nLength] = '\\';
        s_szCurrentDir[nLength + 1] = '\0';
    }
    return true;
}

UInt32 readFully(HANDLE hFile, void* pBuffer, UInt32 nBytes) {
    UInt8* p = static_cast<UInt8*>(pBuffer);
    UInt32 nDone = 0;
    while (nDone < nBytes) {
        DWORD nRead = 0;
        if (!ReadFile(hFile, p + nDone, nBytes - nDone, &nRead, nullptr) || nRead == 0) {
            break;
        }
        nDone += nRead;
    }
    return nDone;
}

UInt32 readTextLine(HANDLE hFile, char* pszLine, bool* pbFailed) {
    ASSERT(pszLine);
    if (!pszLine) {
        return 0;
    }
    bool bFailed = false;
    const DWORD nStart = SetFilePointer(hFile, 0, nullptr, FILE_CURRENT);
    bFailed = nStart == INVALID_SET_FILE_POINTER;
    memset(pszLine, 0, LINE_BUFFER_SIZE);
    UInt32 nLineLength = 0;
    UInt32 nCopied = 0;
    bool bComplete = false;
    while (!bComplete) {
        char aChunk[LINE_CHUNK_SIZE];
        memset(aChunk, 0, sizeof(aChunk));
        DWORD nRead = 0;
        if (!ReadFile(hFile, aChunk, sizeof(aChunk), &nRead, nullptr)) {
            nRead = 0;
            aChunk[0] = '\0';
            bFailed = true;
        }
        // Bytes past what was delivered read as NUL, so the end of the file ends the line.
        if (aChunk[0] == '\0') {
            break;
        }
        UInt32 nContribution = LINE_CHUNK_SIZE;
        for (UInt32 i = 0; i < LINE_CHUNK_SIZE; ++i) {
            if (aChunk[i] == '\n' || aChunk[i] == '\0') {
                nContribution = i + 1;
                bComplete = true;
                break;
            }
        }
        const UInt32 nRoom = LINE_BUFFER_SIZE - 1 - nCopied;
        const UInt32 nCopy = nContribution < nRoom ? nContribution : nRoom;
        memcpy(pszLine + nCopied, aChunk, nCopy);
        nCopied += nCopy;
        nLineLength += nContribution;
    }
    if (nStart != INVALID_SET_FILE_POINTER &&
        SetFilePointer(hFile, static_cast<LONG>(nStart + nLineLength), nullptr, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER) {
        bFailed = true;
    }
    if (pbFailed && bFailed) {
        *pbFailed = true;
    }
    // A line read in part before a failure is not delivered as a whole line.
    return bFailed ? 0 : nLineLength;
}

bool isSameFile(const char* pszPath1, const char* pszPath2) {
    HANDLE hFile1 = _INVALID_HANDLE;
    HANDLE hFile2 = _INVALID_HANDLE;
    bool bSame = false;
    const UInt32 nError1 = openPathHandle(&hFile1, pszPath1, FILE_MODE_READ);
    const UInt32 nError2 = openPathHandle(&hFile2, pszPath2, FILE_MODE_READ);
    if (nError1 == 0 && nError2 == 0) {
        BY_HANDLE_FILE_INFORMATION info1;
        BY_HANDLE_FILE_INFORMATION info2;
        bSame = GetFileInformationByHandle(hFile1, &info1) &&
                GetFileInformationByHandle(hFile2, &info2) &&
                info1.dwVolumeSerialNumber == info2.dwVolumeSerialNumber &&
                info1.nFileIndexHigh == info2.nFileIndexHigh &&
                info1.nFileIndexLow == info2.nFileIndexLow;
    } else if ((nError1 == 0 && isMissing(nError2)) || (nError2 == 0 && isMissing(nError1))) {
        // A file that exists and one that does not are never one file: their full names
        // need not be worked out, which would list the folders of the missing one.
        bSame = false;
    } else {
        char szFull1[2 * PATH_BUFFER_SIZE];
        char szFull2[2 * PATH_BUFFER_SIZE];
        const DWORD n1 = GetFullPathNameA(pszPath1, sizeof(szFull1), szFull1, nullptr);
        const DWORD n2 = GetFullPathNameA(pszPath2, sizeof(szFull2), szFull2, nullptr);
        bSame = n1 > 0 && n1 < sizeof(szFull1) && n2 > 0 && n2 < sizeof(szFull2) &&
                EqualsNoCase(szFull1, szFull2);
    }
    if (hFile1 != _INVALID_HANDLE) {
        CloseHandle(hFile1);
    }
    if (hFile2 != _INVALID_HANDLE) {
        CloseHandle(hFile2);
    }
    return bSame;
}
