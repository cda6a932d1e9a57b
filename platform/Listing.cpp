// Folder listings: FindFirstFileA reads every matching entry of the folder at once and sorts
// them by upper-cased name, so every run on every machine sees the same order whatever the
// file system returns. The entries live in C runtime memory until FindClose.
#include "platform/Win32.h"

#include "platform/AsciiText.h"
#include "platform/PathResolve.h"
#include "platform/SysCall.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace {

constexpr int FIND_SLOTS = 64;       // listings open at one time
constexpr size_t NAME_BYTES = 256;   // a folder entry's name with its NUL

struct FoundEntry {
    size_t iName;         // offset of the name in the listing's name pool
    const char* pszName;  // the name, set once the pool is complete
    DWORD nAttributes;    // FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL
    uint64_t nBytes;      // file size, 0 for a folder
    FILETIME ftWrite;     // last change of the content
    FILETIME ftAccess;    // last access
};

struct FindSlot {
    bool bUsed;                // the slot belongs to an open listing
    FoundEntry* pEntries;      // malloc'd, nEntries in sorted order
    size_t nEntries;           // entries found
    size_t nEntryCapacity;     // entries that pEntries holds
    char* pNames;              // malloc'd pool of NUL-terminated names
    size_t nNameBytes;         // bytes of pNames in use
    size_t nNameCapacity;      // bytes of pNames
    size_t iNext;              // the entry that FindNextFileA returns next
};

FindSlot s_aFinds[FIND_SLOTS];                               // slot i is handle &s_aFinds[i]
pthread_mutex_t s_tableLock = PTHREAD_MUTEX_INITIALIZER;    // guards bUsed of s_aFinds

FindSlot* ClaimSlot() {
    pthread_mutex_lock(&s_tableLock);
    FindSlot* pFound = nullptr;
    for (FindSlot& slot : s_aFinds) {
        if (!slot.bUsed) {
            slot = FindSlot{};
            slot.bUsed = true;
            pFound = &slot;
            break;
        }
    }
    pthread_mutex_unlock(&s_tableLock);
    return pFound;
}

void ReleaseSlot(FindSlot* pFind) {
    free(pFind->pEntries);
    free(pFind->pNames);
    pthread_mutex_lock(&s_tableLock);
    *pFind = FindSlot{};
    pthread_mutex_unlock(&s_tableLock);
}

// The open listing behind hFind; null (ERROR_INVALID_HANDLE set) for any other value.
FindSlot* LookUpHandle(HANDLE hFind) {
    const uintptr_t nOffset =
        reinterpret_cast<uintptr_t>(hFind) - reinterpret_cast<uintptr_t>(&s_aFinds[0]);
    FindSlot* pFind = nullptr;
    if (nOffset % sizeof(FindSlot) == 0 && nOffset / sizeof(FindSlot) < FIND_SLOTS) {
        pthread_mutex_lock(&s_tableLock);
        FindSlot* pSlot = &s_aFinds[nOffset / sizeof(FindSlot)];
        pFind = pSlot->bUsed ? pSlot : nullptr;
        pthread_mutex_unlock(&s_tableLock);
    }
    if (pFind == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return pFind;
}

bool HasWildcard(const char* psz) {
    return strpbrk(psz, "*?") != nullptr;
}

// '*' matches any run of characters, '?' any one; letters match with case ignored.
bool MatchesPattern(const char* pszPattern, const char* pszName) {
    const char* pAfterStar = nullptr;  // the pattern behind the last '*' met
    const char* pStarName = nullptr;   // where in the name that '*' stopped consuming
    while (*pszName != '\0') {
        if (*pszPattern == '*') {
            pAfterStar = ++pszPattern;
            pStarName = pszName;
        } else if (*pszPattern == '?' ||
                   (*pszPattern != '\0' && ToUpperAscii(*pszPattern) == ToUpperAscii(*pszName))) {
            ++pszPattern;
            ++pszName;
        } else if (pAfterStar != nullptr) {
            pszPattern = pAfterStar;
            pszName = ++pStarName;
        } else {
            return false;
        }
    }
    while (*pszPattern == '*') {
        ++pszPattern;
    }
    return *pszPattern == '\0';
}

// Parts of the normalized pattern: pPath->szPath keeps the folder ("." for none), and the
// last name, the one that may hold wildcards, goes to szName (NAME_BYTES).
DWORD SplitPattern(PlatformPath* pPath, char* szName) {
    if (pPath->bTrailingSeparator) {
        return ERROR_FILE_NOT_FOUND;
    }
    char* pszPath = pPath->szPath;
    char* pSlash = strrchr(pszPath, '/');
    const char* pszLast = pSlash != nullptr ? pSlash + 1 : pszPath;
    if (strlen(pszLast) >= NAME_BYTES) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    memcpy(szName, pszLast, strlen(pszLast) + 1);
    if (pSlash == nullptr) {
        snprintf(pszPath, PLATFORM_PATH_BYTES, ".");
    } else if (pSlash == pszPath) {
        pSlash[1] = '\0';
    } else {
        *pSlash = '\0';
    }
    if (szName[0] == '\0') {
        return ERROR_FILE_NOT_FOUND;
    }
    return HasWildcard(pszPath) ? ERROR_INVALID_NAME : ERROR_SUCCESS;
}

FILETIME FileTimeOf(const struct timespec& time) {
    // 100-nanosecond steps since 1601-01-01, the epoch of FILETIME.
    constexpr int64_t SECONDS_BEFORE_1970 = INT64_C(11644473600);
    constexpr int64_t STEPS_PER_SECOND = 10000000;
    constexpr int64_t LAST_SECOND = INT64_MAX / STEPS_PER_SECOND - SECONDS_BEFORE_1970 - 1;
    uint64_t nSteps = 0;
    if (time.tv_sec > LAST_SECOND) {
        nSteps = static_cast<uint64_t>(INT64_MAX);
    } else if (time.tv_sec >= -SECONDS_BEFORE_1970) {
        nSteps = static_cast<uint64_t>((time.tv_sec + SECONDS_BEFORE_1970) * STEPS_PER_SECOND +
                                       time.tv_nsec / 100);
    }
    return FILETIME{static_cast<DWORD>(nSteps & 0xFFFFFFFFu), static_cast<DWORD>(nSteps >> 32)};
}

// Makes room for one more entry and its name; false when memory runs out.
bool Reserve(FindSlot* pFind, size_t nNameBytes) {
    if (pFind->nEntries == pFind->nEntryCapacity) {
        const size_t nCapacity = pFind->nEntryCapacity == 0 ? 32 : pFind->nEntryCapacity * 2;
        void* p = realloc(pFind->pEntries, nCapacity * sizeof(FoundEntry));
        if (p == nullptr) {
            return false;
        }
        pFind->pEntries = static_cast<FoundEntry*>(p);
        pFind->nEntryCapacity = nCapacity;
    }
    if (pFind->nNameCapacity - pFind->nNameBytes < nNameBytes) {
        size_t nCapacity = pFind->nNameCapacity == 0 ? 2048 : pFind->nNameCapacity * 2;
        while (nCapacity - pFind->nNameBytes < nNameBytes) {
            nCapacity *= 2;
        }
        void* p = realloc(pFind->pNames, nCapacity);
        if (p == nullptr) {
            return false;
        }
        pFind->pNames = static_cast<char*>(p);
        pFind->nNameCapacity = nCapacity;
    }
    return true;
}

// Adds one entry; one whose details cannot be read (it vanished meanwhile) is left out.
DWORD AddEntry(FindSlot* pFind, DIR* pDir, const char* pszName) {
    struct stat st;
    if (SysEntryStat(pDir, pszName, true, &st) != ERROR_SUCCESS &&
        SysEntryStat(pDir, pszName, false, &st) != ERROR_SUCCESS) {
        return ERROR_SUCCESS;
    }
    const size_t nNameBytes = strlen(pszName) + 1;
    if (!Reserve(pFind, nNameBytes)) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const bool bFolder = S_ISDIR(st.st_mode);
    FoundEntry& entry = pFind->pEntries[pFind->nEntries++];
    entry.iName = pFind->nNameBytes;
    entry.pszName = nullptr;
    entry.nAttributes = bFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    entry.nBytes = bFolder ? 0 : static_cast<uint64_t>(st.st_size);
    entry.ftWrite = FileTimeOf(st.st_mtim);
    entry.ftAccess = FileTimeOf(st.st_atim);
    memcpy(pFind->pNames + pFind->nNameBytes, pszName, nNameBytes);
    pFind->nNameBytes += nNameBytes;
    return ERROR_SUCCESS;
}

DWORD CollectMatches(DIR* pDir, const char* pszPattern, FindSlot* pFind) {
    for (;;) {
        struct dirent* pEntry = nullptr;
        DWORD nError = SysReadDir(pDir, &pEntry);
        if (nError != ERROR_SUCCESS || pEntry == nullptr) {
            return nError;
        }
        const char* pszName = pEntry->d_name;
        if (strcmp(pszName, ".") == 0 || strcmp(pszName, "..") == 0 ||
            !MatchesPattern(pszPattern, pszName)) {
            continue;
        }
        nError = AddEntry(pFind, pDir, pszName);
        if (nError != ERROR_SUCCESS) {
            return nError;
        }
    }
}

// Upper-cased names in ascending byte order; names equal but for case by their own bytes.
int CompareEntries(const void* pA, const void* pB) {
    const char* pszA = static_cast<const FoundEntry*>(pA)->pszName;
    const char* pszB = static_cast<const FoundEntry*>(pB)->pszName;
    const int nOrder = CompareUpperAscii(pszA, pszB);
    return nOrder != 0 ? nOrder : strcmp(pszA, pszB);
}

void SortEntries(FindSlot* pFind) {
    for (size_t i = 0; i < pFind->nEntries; ++i) {
        pFind->pEntries[i].pszName = pFind->pNames + pFind->pEntries[i].iName;
    }
    qsort(pFind->pEntries, pFind->nEntries, sizeof(FoundEntry), CompareEntries);
}

void FillFindData(const FoundEntry& entry, WIN32_FIND_DATAA* pData) {
    memset(pData, 0, sizeof(*pData));
    pData->dwFileAttributes = entry.nAttributes;
    pData->ftCreationTime = entry.ftWrite;
    pData->ftLastAccessTime = entry.ftAccess;
    pData->ftLastWriteTime = entry.ftWrite;
    pData->nFileSizeHigh = static_cast<DWORD>(entry.nBytes >> 32);
    pData->nFileSizeLow = static_cast<DWORD>(entry.nBytes & 0xFFFFFFFFu);
    snprintf(pData->cFileName, sizeof(pData->cFileName), "%s", entry.pszName);
}

// Locates the folder of the pattern and lists its matching entries into pFind, sorted.
DWORD ListMatches(LPCSTR pszPattern, FindSlot* pFind) {
    PlatformPath folder;
    char szName[NAME_BYTES];
    DWORD nError = NormalizePath(pszPattern, &folder);
    if (nError == ERROR_SUCCESS) {
        nError = SplitPattern(&folder, szName);
    }
    if (nError == ERROR_SUCCESS) {
        nError = ResolvePath(&folder);
    }
    if (nError == ERROR_SUCCESS && !folder.bExists) {
        nError = ERROR_PATH_NOT_FOUND;
    }
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    DIR* pDir = nullptr;
    nError = SysOpenDir(folder.szPath, true, &pDir);
    if (nError == ERROR_FILE_NOT_FOUND) {
        nError = ERROR_PATH_NOT_FOUND;
    }
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    nError = CollectMatches(pDir, szName, pFind);
    SysCloseDir(pDir);
    if (nError == ERROR_SUCCESS && pFind->nEntries == 0) {
        nError = ERROR_FILE_NOT_FOUND;
    }
    if (nError == ERROR_SUCCESS) {
        SortEntries(pFind);
    }
    return nError;
}

}  // namespace

// Wildcards may stand only in the last name of the pattern; "." and ".." are never listed.
HANDLE FindFirstFileA(LPCSTR pszPattern, WIN32_FIND_DATAA* pData) {
    if (pData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    FindSlot* pFind = ClaimSlot();
    if (pFind == nullptr) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    const DWORD nError = ListMatches(pszPattern, pFind);
    if (nError != ERROR_SUCCESS) {
        ReleaseSlot(pFind);
        SetLastError(nError);
        return INVALID_HANDLE_VALUE;
    }
    FillFindData(pFind->pEntries[0], pData);
    pFind->iNext = 1;
    SetLastError(ERROR_SUCCESS);
    return pFind;
}

BOOL FindNextFileA(HANDLE hFind, WIN32_FIND_DATAA* pData) {
    FindSlot* pFind = LookUpHandle(hFind);
    if (pFind == nullptr) {
        return FALSE;
    }
    if (pData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pFind->iNext >= pFind->nEntries) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillFindData(pFind->pEntries[pFind->iNext++], pData);
    return TRUE;
}

BOOL FindClose(HANDLE hFind) {
    FindSlot* pFind = LookUpHandle(hFind);
    if (pFind == nullptr) {
        return FALSE;
    }
    ReleaseSlot(pFind);
    return TRUE;
}
