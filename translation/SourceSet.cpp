// Reading and compiling a translator's sources, each kept with its bytes and label places.
#include "translation/SourceSet.h"

#include "core/FileAccess.h"
#include "core/FolderListing.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "platform/AsciiText.h"

#include <cstdio>
#include <cstring>

namespace {

// Keeping the size at or below this bound lets the nSize + 1 of the buffer below fit in a DWORD
// without overflow.
const UInt32 MAX_SOURCE_BYTES = 0x7FFFFFFEu;  // as the compiler reads them

// The file's bytes, whole, from its start; the position is left at the start again, for the
// compiler. False, with the error printed, when they could not be read.
bool readWhole(HANDLE hFile, const char* pszPath, char** ppBytes, UInt32* pnBytes) {
    DWORD nSizeHigh = 0;
    const DWORD nSize = GetFileSize(hFile, &nSizeHigh);
    // GetFileSize gives the low 32 bits and puts the high ones in nSizeHigh; any nonzero high part
    // means a file past 4 GiB, which is refused like an unknown size.
    if (nSize == INVALID_FILE_SIZE || nSizeHigh != 0 || nSize > MAX_SOURCE_BYTES) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszPath);
        PrintReasonText("no usable file size");
        return false;
    }
    // One byte more than the file, for the terminating 0 written at the end, so the bytes can also
    // be read as one C string.
    char* pBytes = new char[nSize + 1];
    const UInt32 nRead = readFully(hFile, pBytes, nSize);
    // The error is taken right after the read, before SetFilePointer can replace it; a short read
    // with no error is reported as ERROR_HANDLE_EOF.
    const DWORD nError = GetLastError();
    // SetFilePointer returns the new position, so 0 means the handle is back at the start for
    // readTableSource, which reads the same handle next.
    if (nRead != nSize || SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) != 0) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszPath);
        PrintReason(nError != 0 ? nError : ERROR_HANDLE_EOF);
        delete[] pBytes;
        return false;
    }
    pBytes[nSize] = 0;
    *ppBytes = pBytes;
    *pnBytes = nSize;
    return true;
}

}  // namespace

CSourceSet::CSourceSet() : _aSources(new Source[TEV_MAX_TABLES]), _nSources(0), _bFolder(false) {
    _szFolder[0] = '\0';
    for (int i = 0; i < TEV_MAX_TABLES; ++i) {
        _aSources[i].pBytes = nullptr;
    }
}

CSourceSet::~CSourceSet() {
    // Only the counted slots are freed: a slot whose read failed was never counted and its pBytes
    // stays null.
    for (int i = 0; i < _nSources; ++i) {
        delete[] _aSources[i].pBytes;
    }
    delete[] _aSources;
}

bool CSourceSet::loadSource(const char* pszPath, const char* pszTable, TevFile* pFile) {
    // Past the limit the file is skipped with a warning, but true keeps the rest of the folder
    // loading.
    if (_nSources >= TEV_MAX_TABLES) {
        ConsolePrint("Warning: More than %d sources, '%s' is left out!", TEV_MAX_TABLES, pszPath);
        return true;
    }
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nError = openFileHandle(&hFile, pszPath, FILE_MODE_READ);
    if (nError != 0 || hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszPath);
        PrintReason(nError);
        return false;
    }
    // The next free slot is filled before it is counted; if the read fails it is left uncounted
    // and the next source reuses it.
    Source& source = _aSources[_nSources];
    snprintf(source.szPath, sizeof(source.szPath), "%s", pszPath);
    snprintf(source.szTable, sizeof(source.szTable), "%s", pszTable);
    source.iTable = -1;
    source.pBytes = nullptr;
    source.nBytes = 0;
    bool bRead = readWhole(hFile, pszPath, &source.pBytes, &source.nBytes);
    if (bRead && !pFile) {
        ++_nSources;
    } else if (bRead) {
        ++_nSources;
        const int nTablesBefore = pFile->getTableCount();
        pFile->setSourcePath(pszPath);
        // The compile records its label places straight into this source's own CLabelPlaces.
        pFile->setLabelPlaces(&source.places);
        bRead = pFile->readTableSource(hFile, pszTable);
        // The table is known to be this source's only when the compile added one, and then it is
        // the last.
        if (pFile->getTableCount() > nTablesBefore) {
            source.iTable = pFile->getTableCount() - 1;
        }
    }
    CloseHandle(hFile);
    return bRead;
}

bool CSourceSet::Load(const char* pszInput, TevFile* pFile) {
    // A file is one table, as a compile takes it: whether the input is a file is decided by
    // opening it.
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nFileError = openFileHandle(&hFile, pszInput, FILE_MODE_READ);
    if (nFileError == 0 && hFile != _INVALID_HANDLE) {
        CloseHandle(hFile);
        return loadSource(pszInput, "MAIN", pFile);
    }
    _bFolder = true;
    snprintf(_szFolder, sizeof(_szFolder), "%s", pszInput);
    char szPattern[2 * MAX_PATH];
    snprintf(szPattern, sizeof(szPattern), "%s\\*.txt", pszInput);
    CFolderListing listing;
    const UInt32 nListError = listing.List(szPattern, ".txt");
    // MAIN.txt as written wins over another case of it, as the path resolution finds it.
    int iMain = -1;
    for (UInt32 i = 0; i < listing.GetCount(); ++i) {
        // An exact "MAIN.txt" replaces an earlier match of another case; among other cases the
        // first listed stays, e.g. "main.txt" then "MAIN.txt" gives index 1.
        if (EqualsNoCase(listing.GetName(i), "MAIN.txt") &&
            (iMain < 0 || strcmp(listing.GetName(i), "MAIN.txt") == 0)) {
            iMain = static_cast<int>(i);
        }
    }
    if (nListError != 0 || iMain < 0) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszInput);
        if (nListError != 0 && nListError != ERROR_FILE_NOT_FOUND) {
            PrintReason(nListError);
        } else if (nListError == 0) {
            PrintReasonText("the folder holds no MAIN.txt");
        } else {
            // When the listing finds nothing, the input was neither a file nor a folder, so the
            // error from opening it as a file is shown.
            PrintReason(nFileError);
        }
        return false;
    }
    char szPath[2 * MAX_PATH];
    snprintf(szPath, sizeof(szPath), "%s/%s", pszInput, listing.GetName(iMain));
    bool bRead = loadSource(szPath, "MAIN", pFile);
    for (UInt32 i = 0; i < listing.GetCount() && bRead; ++i) {
        const char* pszName = listing.GetName(i);
        char szTable[MAX_PATH];
        snprintf(szTable, sizeof(szTable), "%s", pszName);
        // Only the last extension is cut: "a.b.txt" gives the table "a.b".
        char* pszDot = strrchr(szTable, '.');
        if (pszDot) {
            *pszDot = '\0';
        }
        // Every case of MAIN is skipped here, including ones not chosen above, so no second MAIN
        // table is made.
        if (EqualsNoCase(szTable, "MAIN")) {
            continue;
        }
        snprintf(szPath, sizeof(szPath), "%s/%s", pszInput, pszName);
        bRead = loadSource(szPath, szTable, pFile);
    }
    return bRead;
}
