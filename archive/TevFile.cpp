// The archive container: construction, opening an archive file, the table and key lookups,
// and the orders in which keys and tables are sorted.
#include "archive/TevFile.h"

#include "archive/SourceLines.h"

#include "platform/AsciiText.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/RadixSort.h"
#include "core/Report.h"
#include "names/KeyDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The key database that names colliding keys while sortKeys runs; null otherwise.
KeyDatabase* s_pCurrentKeyDatabase = nullptr;

// Keys of distinct hashes have one order only, whichever sort finds it, while equal hashes
// are a collision, whose warnings come from the very comparisons that qsort makes. So the
// keys are sorted on a copy first, which takes their place unless it shows two equal hashes.
bool sortDistinctKeys(KeyEntry* aKeys, UInt32 nCount) {
    KeyEntry* aSorted = new KeyEntry[2 * nCount];
    memcpy(aSorted, aKeys, nCount * sizeof(KeyEntry));
    RadixSort(aSorted, aSorted + nCount, nCount, 32, [](const KeyEntry& key) {
        return key._nHash;
    });
    bool bDistinct = true;
    for (UInt32 i = 1; i < nCount && bDistinct; ++i) {
        bDistinct = aSorted[i - 1]._nHash != aSorted[i]._nHash;
    }
    if (bDistinct) {
        memcpy(aKeys, aSorted, nCount * sizeof(KeyEntry));
    }
    delete[] aSorted;
    return bDistinct;
}

bool isMainName(const char* pszName) {
    return strncmp(pszName, "MAIN", TEV_TABLE_NAME_SIZE) == 0;
}

}  // namespace

TevFile::TevFile()
    : _hFile(_INVALID_HANDLE),
      _nTableCount(0),
      _pKeyDatabase(nullptr),
      _pNotes(nullptr),
      _pSourceLines(nullptr),
      _bListHeadKept(false),
      _bReadFailed(false),
      _nDamageWarnings(0),
      _nTablesLeftOut(0),
      _nKeysLeftOut(0),
      _pLabelPlaces(nullptr) {
    memset(_aTables, 0, sizeof(_aTables));
    _szPath[0] = '\0';
    _szPlanned[0] = '\0';
    _szSourcePath[0] = '\0';
    _pKeyDatabase = new KeyDatabase();
}

TevFile::~TevFile() {
    if (_hFile != _INVALID_HANDLE) {
        CloseHandle(_hFile);
        _hFile = _INVALID_HANDLE;
    }
    delete _pKeyDatabase;
    _pKeyDatabase = nullptr;
    delete[] _pNotes;
    _pNotes = nullptr;
    delete[] _pSourceLines;
    _pSourceLines = nullptr;
}

// Loads the archive szFile and keeps its handle until the next openFile or the destruction.
// A file that does not exist is created empty, so that it can be written later; a file that
// exists but cannot be opened for reading is never replaced. True when a handle is held.
bool TevFile::openFile(const char* szFile) {
    return openArchive(szFile, true);
}

bool TevFile::openFileToRead(const char* szFile) {
    return openArchive(szFile, false);
}

bool TevFile::openArchive(const char* szFile, bool bCreateMissing) {
    if (_hFile != _INVALID_HANDLE) {
        CloseHandle(_hFile);
        _hFile = _INVALID_HANDLE;
    }
    snprintf(_szPath, sizeof(_szPath), "%s", szFile);
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nError = openFileHandle(&hFile, szFile, FILE_MODE_READ);
    _hFile = (nError == 0) ? hFile : _INVALID_HANDLE;
    // The failed open is named before the header check reports on the missing bytes.
    if (_hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", szFile);
        PrintReason(nError);
    }
    loadBinaryData();
    if (_hFile == _INVALID_HANDLE && nError == ERROR_FILE_NOT_FOUND && bCreateMissing) {
        if (openFileHandle(&hFile, szFile, FILE_MODE_WRITE) == 0) {
            _hFile = hFile;
        }
    }
    return _hFile != _INVALID_HANDLE;
}

// The old database goes even when the new file does not load: the archive then has none.
bool TevFile::loadKeys(const char* pszFile) {
    delete _pKeyDatabase;
    _pKeyDatabase = new KeyDatabase();
    return _pKeyDatabase->readFile(pszFile);
}

int TevFile::getTableId(const char* pszName) const {
    ASSERT(pszName);
    if (!pszName) {
        return -1;
    }
    for (int i = 0; i < _nTableCount; ++i) {
        if (EqualsNoCase(pszName, _aTables[i]._szName)) {
            return i;
        }
    }
    return -1;
}

void TevFile::swapKeyDatabase(TevFile* pOther) {
    KeyDatabase* pKeyDatabase = _pKeyDatabase;
    _pKeyDatabase = pOther->_pKeyDatabase;
    pOther->_pKeyDatabase = pKeyDatabase;
}

int TevFile::getTableCount() const {
    return _nTableCount;
}

KeyDatabase* TevFile::getKeyDatabase() {
    return _pKeyDatabase;
}

// The lowest table id that holds the key wins.
const TevChar* TevFile::getValue(const char* pszKey) const {
    for (int i = 0; i < _nTableCount; ++i) {
        bool bFound = false;
        const KeyEntry* pEntry = _aKeys[i].Search(pszKey, &bFound);
        if (bFound) {
            return pEntry->_pValue;
        }
    }
    return nullptr;
}

void TevFile::sortKeys(int iTable) {
    ASSERT(iTable < this->getTableCount());
    if (iTable < 0 || iTable >= getTableCount()) {
        return;
    }
    CKeyArray& keys = _aKeys[iTable];
    s_pCurrentKeyDatabase = _pKeyDatabase;
    if (keys._nCount > 1 && !sortDistinctKeys(keys._pKeys, keys._nCount)) {
        qsort(keys._pKeys, keys._nCount, sizeof(KeyEntry), cmpKeys);
    }
    s_pCurrentKeyDatabase = nullptr;
}

// Ascending unsigned hashes. Equal hashes are a collision of two labels, reported at every
// comparison that meets them, by the name that the current key database gives.
int TevFile::cmpKeys(const void* pKey1, const void* pKey2) {
    ASSERT(pKey1 && pKey2);
    if (!pKey1 || !pKey2) {
        return 0;
    }
    const UInt32 nHash1 = static_cast<const KeyEntry*>(pKey1)->_nHash;
    const UInt32 nHash2 = static_cast<const KeyEntry*>(pKey2)->_nHash;
    if (nHash1 > nHash2) {
        return 1;
    }
    if (nHash1 < nHash2) {
        return -1;
    }
    const char* pszName =
        s_pCurrentKeyDatabase ? s_pCurrentKeyDatabase->getKeyName(nHash1) : nullptr;
    ConsolePrint("Warning: hash collision found for 0x%08x (%s)!", nHash1,
                 pszName ? pszName : "(null)");
    return 0;
}

// "MAIN" (exactly, in upper case) first, then the names in unsigned byte order.
int TevFile::cmpTables(const void* pTable1, const void* pTable2) {
    ASSERT(pTable1 && pTable2);
    if (!pTable1 || !pTable2) {
        return 0;
    }
    const char* pszName1 = static_cast<const TableEntry*>(pTable1)->_szName;
    const char* pszName2 = static_cast<const TableEntry*>(pTable2)->_szName;
    if (isMainName(pszName1)) {
        return -1;
    }
    if (isMainName(pszName2)) {
        return 1;
    }
    const int nOrder = strncmp(pszName1, pszName2, TEV_TABLE_NAME_SIZE);
    return (nOrder > 0) - (nOrder < 0);
}

const TableEntry* TevFile::getTable(int iTable) const {
    return (iTable >= 0 && iTable < _nTableCount) ? &_aTables[iTable] : nullptr;
}

const CKeyArray* TevFile::getKeys(int iTable) const {
    return (iTable >= 0 && iTable < _nTableCount) ? &_aKeys[iTable] : nullptr;
}

const CDataArray* TevFile::getData(int iTable) const {
    return (iTable >= 0 && iTable < _nTableCount) ? &_aData[iTable] : nullptr;
}

// The new table's name is NUL-padded to its 8 bytes and its file offset is 0. Its key and
// character arrays are left as they are: empty, except where the binary reader has already
// read the first table's sections into slot 0 before it met the table list.
int TevFile::addTable(const char* pszName) {
    ASSERT(pszName);
    if (!pszName) {
        return -1;
    }
    if (_nTableCount >= TEV_MAX_TABLES) {
        ConsolePrint("Warning: table '%s' left out: an archive holds at most %d tables!",
                     pszName, TEV_MAX_TABLES);
        return -1;
    }
    const size_t nLength = strnlen(pszName, TEV_TABLE_NAME_SIZE);
    if (nLength >= TEV_TABLE_NAME_SIZE) {
        ConsolePrint("Warning: table name '%s' is too long (at most %d characters), table "
                     "left out!", pszName, TEV_TABLE_NAME_SIZE - 1);
        return -1;
    }
    const int iTable = _nTableCount;
    TableEntry& table = _aTables[iTable];
    memset(table._szName, 0, sizeof(table._szName));
    memcpy(table._szName, pszName, nLength);
    table._nOffset = 0;
    ++_nTableCount;
    return iTable;
}

bool TevFile::reserveTable(int iTable, UInt32 nKeys, UInt32 nChars) {
    if (iTable < 0 || iTable >= _nTableCount) {
        return false;
    }
    return _aKeys[iTable].Allocate(nKeys) && _aData[iTable].allocate(nChars);
}

bool TevFile::appendValue(int iTable, UInt32 nHash, const TevChar* pText, UInt32 nChars,
                          const char* pszNote) {
    if (iTable < 0 || iTable >= _nTableCount) {
        return false;
    }
    CKeyArray& keys = _aKeys[iTable];
    CDataArray& data = _aData[iTable];
    if (keys._nCount >= keys._nCapacity || data._nCount >= data._nCapacity ||
        nChars > data._nCapacity - data._nCount - 1) {
        return false;
    }
    TevChar* pValue = data._pData + data._nCount;
    memcpy(pValue, pText, nChars * sizeof(TevChar));
    pValue[nChars] = 0;
    keys._pKeys[keys._nCount]._pValue = pValue;
    keys._pKeys[keys._nCount]._nHash = nHash;
    ++keys._nCount;
    if (pszNote) {
        if (!_pNotes) {
            _pNotes = new CValueNotes[TEV_MAX_TABLES];
        }
        _pNotes[iTable].Add(data._nCount, pszNote);
    }
    data._nCount += nChars + 1;
    return true;
}
