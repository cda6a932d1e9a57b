// Outputs replaced whole: the temporary file, its commit (flush, optional backup of the old
// target, move) and the list of open outputs that an early end of the run finishes.
#include "core/OutputFile.h"

#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "platform/Interrupt.h"

#include <cstdio>
#include <cstring>

namespace {

const char TEMP_SUFFIX[] = ".tevtmp";
const char DATE_LINE[] = "{ Decompiled: ";
const UInt32 DATE_LINE_CHARS = sizeof(DATE_LINE) - 1;
const UInt32 HEAD_BYTES = 4096;  // where the date line is looked for
const int MAX_BACKUPS = 999;

COutputFile* s_pOpenOutputs = nullptr;  // outputs open now, the latest first

// Reads a file from its start, leaving out the bytes of one range, a run of bytes at a time.
class CSkippingReader {
public:
    CSkippingReader(HANDLE hFile, UInt32 nSkipStart, UInt32 nSkipEnd)
        : _hFile(hFile), _nSkipStart(nSkipStart), _nSkipEnd(nSkipEnd), _nOffset(0), _nUsed(0),
          _iNext(0), _bFailed(false) {}

    // The next bytes that follow each other in the file outside the range: *ppRun points at
    // them; 0 at the end of the file or after a failed read.
    UInt32 NextRun(const UInt8** ppRun) {
        for (;;) {
            if (_iNext == _nUsed) {
                DWORD nRead = 0;
                if (!ReadFile(_hFile, _aBuffer, sizeof(_aBuffer), &nRead, nullptr)) {
                    _bFailed = true;
                    return 0;
                }
                if (nRead == 0) {
                    return 0;
                }
                _nUsed = nRead;
                _iNext = 0;
            }
            UInt32 nRun = _nUsed - _iNext;
            if (_nOffset >= _nSkipStart && _nOffset < _nSkipEnd) {
                const UInt32 nSkip = _nSkipEnd - _nOffset < nRun ? _nSkipEnd - _nOffset : nRun;
                _iNext += nSkip;
                _nOffset += nSkip;
                continue;
            }
            if (_nOffset < _nSkipStart && _nSkipStart - _nOffset < nRun) {
                nRun = _nSkipStart - _nOffset;
            }
            *ppRun = _aBuffer + _iNext;
            _iNext += nRun;
            _nOffset += nRun;
            return nRun;
        }
    }
    bool HasFailed() const { return _bFailed; }

private:
    HANDLE _hFile;
    UInt32 _nSkipStart;  // first byte left out
    UInt32 _nSkipEnd;    // first byte after them
    UInt32 _nOffset;     // file offset of the next byte
    UInt32 _nUsed;       // bytes in _aBuffer
    UInt32 _iNext;       // next byte of _aBuffer
    bool _bFailed;
    UInt8 _aBuffer[16384];
};

bool rewind(HANDLE hFile) {
    LONG nHigh = 0;
    const DWORD nPos = SetFilePointer(hFile, 0, &nHigh, FILE_BEGIN);
    return !(nPos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

// The date line of a decompiled source: its first or second line, when it starts with
// "{ Decompiled: " and ends within the file's head. [*pnStart, *pnEnd) is empty without one.
// False when the file cannot be read.
bool findDateLine(HANDLE hFile, UInt32* pnStart, UInt32* pnEnd) {
    *pnStart = 0;
    *pnEnd = 0;
    char aHead[HEAD_BYTES];
    if (!rewind(hFile)) {
        return false;
    }
    UInt32 nHead = 0;
    while (nHead < sizeof(aHead)) {
        DWORD nRead = 0;
        if (!ReadFile(hFile, aHead + nHead, sizeof(aHead) - nHead, &nRead, nullptr)) {
            return false;
        }
        if (nRead == 0) {
            break;
        }
        nHead += nRead;
    }
    UInt32 nLineStart = 0;
    for (int nLine = 0; nLine < 2 && nLineStart < nHead; ++nLine) {
        const char* pEnd =
            static_cast<const char*>(memchr(aHead + nLineStart, '\n', nHead - nLineStart));
        if (!pEnd) {
            break;
        }
        const UInt32 nLineEnd = static_cast<UInt32>(pEnd - aHead) + 1;
        if (nLineEnd - nLineStart > DATE_LINE_CHARS &&
            memcmp(aHead + nLineStart, DATE_LINE, DATE_LINE_CHARS) == 0) {
            *pnStart = nLineStart;
            *pnEnd = nLineEnd;
            break;
        }
        nLineStart = nLineEnd;
    }
    return rewind(hFile);
}

// How an old source compares with the new one.
enum SourceLikeness {
    SOURCE_SAME,        // the same bytes, each without its date line
    SOURCE_DIFFERENT,
    SOURCE_UNREADABLE   // the old file could not be read
};

// Whether two files hold the same bytes, each without its date line. A new file that cannot
// be read back counts as different: the old one is then kept all the same.
SourceLikeness compareSources(HANDLE hOld, HANDLE hNew) {
    UInt32 nOldStart = 0;
    UInt32 nOldEnd = 0;
    UInt32 nNewStart = 0;
    UInt32 nNewEnd = 0;
    if (!findDateLine(hOld, &nOldStart, &nOldEnd)) {
        return SOURCE_UNREADABLE;
    }
    if (!findDateLine(hNew, &nNewStart, &nNewEnd)) {
        return SOURCE_DIFFERENT;
    }
    CSkippingReader oldFile(hOld, nOldStart, nOldEnd);
    CSkippingReader newFile(hNew, nNewStart, nNewEnd);
    const UInt8* pOld = nullptr;
    const UInt8* pNew = nullptr;
    UInt32 nOld = 0;
    UInt32 nNew = 0;
    for (;;) {
        nOld = nOld == 0 ? oldFile.NextRun(&pOld) : nOld;
        nNew = nNew == 0 ? newFile.NextRun(&pNew) : nNew;
        if (oldFile.HasFailed()) {
            return SOURCE_UNREADABLE;
        }
        if (newFile.HasFailed()) {
            return SOURCE_DIFFERENT;
        }
        if (nOld == 0 || nNew == 0) {
            return nOld == nNew ? SOURCE_SAME : SOURCE_DIFFERENT;
        }
        const UInt32 nSame = nOld < nNew ? nOld : nNew;
        if (memcmp(pOld, pNew, nSame) != 0) {
            return SOURCE_DIFFERENT;
        }
        pOld += nSame;
        pNew += nSame;
        nOld -= nSame;
        nNew -= nSame;
    }
}

}  // namespace

COutputFile::COutputFile()
    : _hFile(nullptr), _nFlags(OUTPUT_PLAIN), _bReplaces(false), _iInterruptSlot(-1),
      _pNext(nullptr),
      _writer(nullptr, nullptr) {
    _szName[0] = '\0';
    _szTarget[0] = '\0';
    _szTemp[0] = '\0';
}

COutputFile::~COutputFile() {
    Discard();
}

UInt32 COutputFile::Open(const char* pszName, int nFlags) {
    Discard();
    snprintf(_szName, sizeof(_szName), "%s", pszName);
    char szTemp[sizeof(_szTemp)];
    if (!composeFilePath(_szTarget, sizeof(_szTarget), pszName)) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    const int nTempLength = snprintf(szTemp, sizeof(szTemp), "%s%s", _szTarget, TEMP_SUFFIX);
    if (nTempLength < 0 || nTempLength >= static_cast<int>(sizeof(szTemp))) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    // The target is opened for writing without being emptied: a file that another handle
    // holds, or that may not be written, fails now, as it would have failed to be emptied.
    HANDLE hTarget = CreateFileA(_szTarget, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (hTarget == INVALID_HANDLE_VALUE) {
        const DWORD nError = GetLastError();
        if (nError != ERROR_FILE_NOT_FOUND) {
            return nError != 0 ? nError : static_cast<UInt32>(ERROR_GEN_FAILURE);
        }
    }
    const bool bReplaces = hTarget != INVALID_HANDLE_VALUE;
    if (bReplaces) {
        CloseHandle(hTarget);
    }
    const int iSlot = AddInterruptFile(szTemp);
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nError = openPathHandle(&hFile, szTemp, FILE_MODE_WRITE);
    if (nError != 0) {
        RemoveInterruptFile(iSlot);
        return nError;
    }
    memcpy(_szTemp, szTemp, sizeof(_szTemp));
    _iInterruptSlot = iSlot;
    _hFile = hFile;
    _nFlags = nFlags;
    _bReplaces = bReplaces;
    _writer.Start(hFile, _szName);
    _pNext = s_pOpenOutputs;
    s_pOpenOutputs = this;
    return 0;
}

bool COutputFile::Commit() {
    if (!IsOpen()) {
        return false;
    }
    // A file that the move replaces is safe only once the new bytes are on the device: a
    // crash before would leave the target cut or empty. A new file replaces nothing, and the
    // wait for the device is the better part of writing a small file: it is not made.
    bool bDone = _writer.Flush();
    if (bDone && _bReplaces && !FlushFileBuffers(_hFile)) {
        const DWORD nError = GetLastError();
        ConsoleLog.PrintError("Failed to write '%s'!\n", _szName);
        PrintReason(nError != 0 ? nError : ERROR_WRITE_FAULT);
        bDone = false;
    }
    if (bDone && (_nFlags & OUTPUT_KEEP_BACKUP) != 0) {
        bDone = keepBackup();
    }
    if (!bDone) {
        Discard();
        return false;
    }
    const BOOL bClosed = CloseHandle(_hFile);
    _hFile = nullptr;
    if (!bClosed) {
        const DWORD nError = GetLastError();
        ConsoleLog.PrintError("Failed to write '%s'!\n", _szName);
        PrintReason(nError != 0 ? nError : ERROR_WRITE_FAULT);
        Discard();
        return false;
    }
    // The file's bytes are on the device already; the move itself need not wait for it, since
    // until it is there the old file stands, whole.
    if (!MoveFileExA(_szTemp, _szTarget, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD nError = GetLastError();
        ConsoleLog.PrintError("Failed to replace '%s'!\n", _szName);
        PrintReason(nError != 0 ? nError : ERROR_WRITE_FAULT);
        Discard();
        return false;
    }
    forget();
    return true;
}

void COutputFile::Discard() {
    if (_hFile != nullptr) {
        CloseHandle(_hFile);
        _hFile = nullptr;
    }
    if (_szTemp[0] != '\0') {
        DeleteFileA(_szTemp);
    }
    forget();
}

// Leaves the list of open outputs and the interrupt's table.
void COutputFile::forget() {
    for (COutputFile** pp = &s_pOpenOutputs; *pp; pp = &(*pp)->_pNext) {
        if (*pp == this) {
            *pp = _pNext;
            break;
        }
    }
    _pNext = nullptr;
    RemoveInterruptFile(_iInterruptSlot);
    _iInterruptSlot = -1;
    _szTemp[0] = '\0';
}

// Keeps the target as a second name (a hard link), so that no moment leaves it missing,
// when its content differs from the new file's, or when it cannot be read to tell.
bool COutputFile::keepBackup() {
    HANDLE hOld = _INVALID_HANDLE;
    const UInt32 nOpenError = openPathHandle(&hOld, _szTarget, FILE_MODE_READ);
    if (nOpenError == ERROR_FILE_NOT_FOUND || nOpenError == ERROR_PATH_NOT_FOUND) {
        return true;
    }
    const SourceLikeness eLikeness =
        nOpenError == 0 ? compareSources(hOld, _hFile) : SOURCE_UNREADABLE;
    if (hOld != _INVALID_HANDLE) {
        CloseHandle(hOld);
    }
    if (eLikeness == SOURCE_SAME) {
        return true;
    }
    for (int nCopy = 1; nCopy <= MAX_BACKUPS; ++nCopy) {
        char szBackup[2 * MAX_PATH + 32];
        char szShown[MAX_PATH + 32];
        if (nCopy == 1) {
            snprintf(szBackup, sizeof(szBackup), "%s.bak", _szTarget);
            snprintf(szShown, sizeof(szShown), "%s.bak", _szName);
        } else {
            snprintf(szBackup, sizeof(szBackup), "%s.%d.bak", _szTarget, nCopy);
            snprintf(szShown, sizeof(szShown), "%s.%d.bak", _szName, nCopy);
        }
        if (CreateHardLinkA(szBackup, _szTarget, nullptr)) {
            if ((_nFlags & OUTPUT_UPDATES_TARGET) != 0) {
                ConsolePrint("The old '%s' is kept as '%s'.", _szName, szShown);
            } else if (eLikeness == SOURCE_UNREADABLE) {
                ConsolePrint("Warning: '%s' could not be read to compare it with the decompiled "
                             "table, the old file is kept as '%s'!",
                             _szName, szShown);
            } else {
                ConsolePrint("Warning: '%s' differs from the decompiled table, the old file is "
                             "kept as '%s'!",
                             _szName, szShown);
            }
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    const DWORD nError = GetLastError();
    ConsoleLog.PrintError("Failed to keep a copy of '%s', it is not replaced!\n", _szName);
    PrintReason(nError);
    return false;
}

void COutputFile::FinishAll() {
    while (s_pOpenOutputs) {
        COutputFile* pOutput = s_pOpenOutputs;
        if ((pOutput->_nFlags & OUTPUT_COMMIT_ON_CANCEL) != 0) {
            pOutput->Commit();
        } else {
            pOutput->Discard();
        }
    }
}
