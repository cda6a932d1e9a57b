// Buffered file writing with a sticky failure flag.
#include "core/FileWriter.h"

#include "core/Log.h"
#include "core/ProblemLines.h"

#include <cstring>

CFileWriter::CFileWriter(HANDLE hFile, const char* pszPath)
    : _hFile(hFile), _pszPath(pszPath), _nPosition(0), _nUsed(0), _bFailed(false) {}

// Resets every field the constructor sets but leaves the buffer's bytes as they are; _nUsed of 0
// makes them unused.
void CFileWriter::Start(HANDLE hFile, const char* pszPath) {
    _hFile = hFile;
    _pszPath = pszPath;
    _nPosition = 0;
    _nUsed = 0;
    _bFailed = false;
}

void CFileWriter::Write(const void* pData, UInt32 nBytes) {
    const UInt8* p = static_cast<const UInt8*>(pData);
    // Counted before copying and whatever happens later, so after a failure GetPosition still
    // reports where the next byte would stand.
    _nPosition += nBytes;
    while (nBytes > 0) {
        // The buffer is flushed only when it is full and more bytes wait, so a write that exactly
        // fills it stays buffered until the next write or Flush.
        if (_nUsed == sizeof(_aBuffer)) {
            Flush();
        }
        UInt32 nChunk = static_cast<UInt32>(sizeof(_aBuffer)) - _nUsed;
        // Example: with _nUsed 65000 and nBytes 1000, 536 bytes fill the buffer, it is flushed,
        // and the other 464 start it again.
        nChunk = nChunk < nBytes ? nChunk : nBytes;
        memcpy(_aBuffer + _nUsed, p, nChunk);
        _nUsed += nChunk;
        p += nChunk;
        nBytes -= nChunk;
    }
}

void CFileWriter::WriteText(const char* pszText) {
    Write(pszText, static_cast<UInt32>(strlen(pszText)));
}

void CFileWriter::WriteU16(UInt16 nValue) {
    const UInt8 aBytes[2] = {static_cast<UInt8>(nValue), static_cast<UInt8>(nValue >> 8)};
    Write(aBytes, 2);
}

void CFileWriter::WriteU32(UInt32 nValue) {
    const UInt8 aBytes[4] = {static_cast<UInt8>(nValue), static_cast<UInt8>(nValue >> 8),
                             static_cast<UInt8>(nValue >> 16), static_cast<UInt8>(nValue >> 24)};
    Write(aBytes, 4);
}

bool CFileWriter::Flush() {
    UInt32 nDone = 0;
    while (nDone < _nUsed && !_bFailed) {
        DWORD nWritten = 0;
        // A write that reports zero bytes also fails; otherwise the loop could spin forever.
        if (!WriteFile(_hFile, _aBuffer + nDone, _nUsed - nDone, &nWritten, nullptr) ||
            nWritten == 0) {
            fail();
        }
        nDone += nWritten;
    }
    // Also emptied after a failure: those bytes are dropped, and later writes only gather and
    // discard.
    _nUsed = 0;
    return !_bFailed;
}

bool CFileWriter::Close() {
    Flush();
    // The handle is closed even after a failed flush; a failed close after an earlier failure
    // prints nothing more, so each writer prints once.
    if (!CloseHandle(_hFile) && !_bFailed) {
        fail();
    }
    return !_bFailed;
}

void CFileWriter::fail() {
    _bFailed = true;
    if (_pszPath) {
        // Read before printing, whose own calls could replace it; 0, as after a zero-byte write,
        // becomes ERROR_WRITE_FAULT.
        const DWORD nError = GetLastError();
        ConsoleLog.PrintError("Failed to write '%s'!\n", _pszPath);
        PrintReason(nError != 0 ? nError : ERROR_WRITE_FAULT);
    }
}
