#pragma once
// Buffered writing of one file. The first failed write sticks: it is printed once with the
// file's path, later writes are skipped, and Flush/Close give false, so a writer can never
// report a half-written file as written.

#include "core/Types.h"
#include "platform/Win32.h"

class CFileWriter {
public:
    // pszPath names the file in the error print; null prints nothing and leaves the message
    // to the caller. The caller keeps the handle open while the writer works.
    CFileWriter(HANDLE hFile, const char* pszPath);
    CFileWriter(const CFileWriter&) = delete;
    // Starts afresh on another file, as if newly made.
    void Start(HANDLE hFile, const char* pszPath);
    CFileWriter& operator=(const CFileWriter&) = delete;

    void Write(const void* pData, UInt32 nBytes);
    void WriteByte(UInt8 nByte) {
        if (_nUsed == sizeof(_aBuffer)) {
            Flush();
        }
        _aBuffer[_nUsed++] = nByte;
        ++_nPosition;
    }
    void WriteText(const char* pszText);
    // Little-endian numbers, byte by byte.
    void WriteU16(UInt16 nValue);
    void WriteU32(UInt32 nValue);

    // Writes what is buffered; true when every byte so far reached the file.
    bool Flush();
    // Flushes and closes the handle; a failed close counts as a failed write.
    bool Close();
    // Bytes handed in so far: the file position of the next byte.
    UInt32 GetPosition() const { return _nPosition; }
    bool HasFailed() const { return _bFailed; }

private:
    void fail();

    HANDLE _hFile;           // the file being written
    const char* _pszPath;    // its path for the error print, or null
    UInt32 _nPosition;       // bytes handed in
    UInt32 _nUsed;           // bytes of _aBuffer not yet written
    bool _bFailed;           // a write failed; nothing more is written
    UInt8 _aBuffer[65536];   // bytes gathered for the next write: a large write costs
                             // no more than a small one
};
