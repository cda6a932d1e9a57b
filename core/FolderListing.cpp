// A folder listing sorted the same way on Linux and Windows.
#include "core/FolderListing.h"

#include "platform/AsciiText.h"
#include "platform/Win32.h"

#include <cstdlib>
#include <cstring>

namespace {

bool EndsWithNoCase(const char* pszName, const char* pszSuffix) {
    const size_t nName = strlen(pszName);
    const size_t nSuffix = strlen(pszSuffix);
    // An empty suffix matches every name.
    return nName >= nSuffix && EqualsNoCase(pszName + nName - nSuffix, pszSuffix);
}

int CompareNames(const void* pA, const void* pB) {
    // Each Name begins with its text, so qsort's element pointers serve as strings.
    return CompareUpperAscii(static_cast<const char*>(pA), static_cast<const char*>(pB));
}

}  // namespace

CFolderListing::~CFolderListing() {
    delete[] _pNames;
}

void CFolderListing::Add(const char* pszName) {
    if (_nCount == _nCapacity) {
        // Grows to 64, then 128, 256 and so on; Name is a plain array, so memcpy moves the
        // entries.
        const UInt32 nCapacity = _nCapacity == 0 ? 64u : _nCapacity * 2u;
        Name* pNames = new Name[nCapacity];
        if (_nCount > 0) {
            memcpy(pNames, _pNames, sizeof(Name) * _nCount);
        }
        delete[] _pNames;
        _pNames = pNames;
        _nCapacity = nCapacity;
    }
    // A longer name is cut to 259 bytes to leave room for its terminator.
    const size_t nLength = strnlen(pszName, sizeof(Name::sz) - 1);
    memcpy(_pNames[_nCount].sz, pszName, nLength);
    _pNames[_nCount].sz[nLength] = '\0';
    ++_nCount;
}

UInt32 CFolderListing::List(const char* pszPattern, const char* pszSuffix) {
    // A new listing replaces the last one and keeps its storage.
    _nCount = 0;
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszPattern, &entry);
    if (hFind == INVALID_HANDLE_VALUE) {
        const DWORD nError = GetLastError();
        // A pattern with no match counts as a whole listing with no names.
        return nError == ERROR_FILE_NOT_FOUND ? 0u : static_cast<UInt32>(nError);
    }
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            EndsWithNoCase(entry.cFileName, pszSuffix)) {
            Add(entry.cFileName);
        }
    } while (FindNextFileA(hFind, &entry));
    // Read before FindClose can replace it; ERROR_NO_MORE_FILES is the normal end.
    const DWORD nError = GetLastError();
    FindClose(hFind);
    // Sorted after a failed listing too, so the partial names keep the same order.
    if (_nCount > 1) {
        qsort(_pNames, _nCount, sizeof(Name), &CompareNames);
    }
    return nError == ERROR_NO_MORE_FILES ? 0u : static_cast<UInt32>(nError);
}
