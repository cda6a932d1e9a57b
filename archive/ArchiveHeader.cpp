// The archive test by header: the file's first eight bytes against the binary format's start.
#include "archive/ArchiveHeader.h"

#include "core/FileAccess.h"

#include <cstring>

namespace {

const UInt32 HEADER_BYTES = 4;                                  // format word, character size
const UInt8 ARCHIVE_HEADER[HEADER_BYTES] = {0x04, 0x00, 0x10, 0x00};
const UInt32 TAG_BYTES = 4;                                     // a section's tag

}  // namespace

bool hasArchiveHeader(const char* pszPath) {
    HANDLE hFile = _INVALID_HANDLE;
    if (openFileHandle(&hFile, pszPath, FILE_MODE_READ) != 0 || hFile == _INVALID_HANDLE) {
        return false;
    }
    UInt8 aStart[HEADER_BYTES + TAG_BYTES] = {};
    const UInt32 nRead = readFully(hFile, aStart, sizeof(aStart));
    CloseHandle(hFile);
    if (nRead < HEADER_BYTES || memcmp(aStart, ARCHIVE_HEADER, HEADER_BYTES) != 0) {
        return false;
    }
    return nRead == HEADER_BYTES || (nRead == sizeof(aStart) &&
                                     (memcmp(aStart + HEADER_BYTES, "TABL", TAG_BYTES) == 0 ||
                                      memcmp(aStart + HEADER_BYTES, "TKEY", TAG_BYTES) == 0));
}
