// The source writer: writes the tables of an archive as source text, one file per table, in
// the format that the compiler reads back (a comment header, then a label line and the
// converted text of each value).
#include "archive/TevFile.h"

#include "archive/Version.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/Report.h"
#include "names/KeyDatabase.h"
#include "names/MissionNames.h"

#include <cstdio>
#include <cstring>

namespace {

const UInt32 OUT_BUFFER_SIZE = 4096;  // bytes gathered before each write
const UInt32 LINE_SIZE = 256;         // a formatted header or hexadecimal label line

// Buffered output of one source file. After the first failed write nothing more is written,
// and finish() tells whether every byte reached the file.
class SourceOut {
public:
    explicit SourceOut(HANDLE hFile) : _hFile(hFile), _nUsed(0), _bFailed(false) {}

    void writeBytes(const char* pBytes, UInt32 nBytes) {
        while (nBytes > 0) {
            if (_nUsed == OUT_BUFFER_SIZE) {
                flush();
            }
            const UInt32 nRoom = OUT_BUFFER_SIZE - _nUsed;
            const UInt32 nTake = nBytes < nRoom ? nBytes : nRoom;
            memcpy(_aBuffer + _nUsed, pBytes, nTake);
            _nUsed += nTake;
            pBytes += nTake;
            nBytes -= nTake;
        }
    }

    void writeText(const char* pszText) {
        writeBytes(pszText, static_cast<UInt32>(strlen(pszText)));
    }

    // Converts nChars characters one by one, so a text of any length is written whole.
    void writeTevText(const TevChar* pText, UInt32 nChars) {
        for (UInt32 i = 0; i < nChars; ++i) {
            if (_nUsed == OUT_BUFFER_SIZE) {
                flush();
            }
            _aBuffer[_nUsed++] = TevCharToByte(pText[i]);
        }
    }

    bool finish() {
        flush();
        return !_bFailed;
    }

private:
    void flush() {
        UInt32 nDone = 0;
        while (nDone < _nUsed && !_bFailed) {
            DWORD nWritten = 0;
            if (!WriteFile(_hFile, _aBuffer + nDone, _nUsed - nDone, &nWritten, nullptr) ||
                nWritten == 0) {
                _bFailed = true;
            }
            nDone += nWritten;
        }
        _nUsed = 0;
    }

    HANDLE _hFile;                     // the file being written; the caller closes it
    char _aBuffer[OUT_BUFFER_SIZE];    // bytes not yet written
    UInt32 _nUsed;                     // bytes in _aBuffer
    bool _bFailed;                     // a write failed; nothing more is written
};

// Characters of the value at pValue before its 0, but never past the nLeft characters that
// remain in the table's block.
UInt32 valueLength(const TevChar* pValue, UInt32 nLeft) {
    UInt32 nChars = 0;
    while (nChars < nLeft && pValue[nChars] != 0) {
        ++nChars;
    }
    return nChars;
}

// The first key, in array order, whose value starts at pValue; null if none.
const KeyEntry* findValueKey(const CKeyArray& keys, const TevChar* pValue) {
    for (UInt32 i = 0; i < keys._nCount; ++i) {
        if (keys._pKeys[i]._pValue == pValue) {
            return &keys._pKeys[i];
        }
    }
    return nullptr;
}

bool equalNoCase(const char* psz1, const char* psz2) {
    for (;; ++psz1, ++psz2) {
        const char c1 = (*psz1 >= 'a' && *psz1 <= 'z') ? static_cast<char>(*psz1 - 32) : *psz1;
        const char c2 = (*psz2 >= 'a' && *psz2 <= 'z') ? static_cast<char>(*psz2 - 32) : *psz2;
        if (c1 != c2) {
            return false;
        }
        if (c1 == 0) {
            return true;
        }
    }
}

const int FOLDER_NAME_SIZE = 16;  // a table's file name in a folder, without ".txt"

// The base names of the files written into a folder so far in one run.
struct FolderNames {
    char aszNames[TEV_MAX_TABLES][FOLDER_NAME_SIZE];
    int nCount;
};

bool isNameUsed(const FolderNames& used, const char* pszName) {
    for (int i = 0; i < used.nCount; ++i) {
        if (equalNoCase(used.aszNames[i], pszName)) {
            return true;
        }
    }
    return false;
}

// The file name of table iTable in a folder: its name + ".txt". A table named like one
// written before, whatever the case, would overwrite that file, so it gets a number behind
// its name (its id, or the next free one) and a warning.
void makeFolderName(char* pszFile, FolderNames& used, const char* pszTable, int iTable) {
    char* pszBase = used.aszNames[used.nCount];
    snprintf(pszBase, FOLDER_NAME_SIZE, "%s", pszTable);
    for (int nSuffix = iTable; isNameUsed(used, pszBase); ++nSuffix) {
        snprintf(pszBase, FOLDER_NAME_SIZE, "%s_%d", pszTable, nSuffix);
    }
    ++used.nCount;
    snprintf(pszFile, MAX_PATH, "%s.txt", pszBase);
    if (strcmp(pszBase, pszTable) != 0) {
        ConsolePrint("Warning: Table '%s' is named like a table written before, writing it to "
                     "'%s'!",
                     pszTable, pszFile);
    }
}

void writeHeader(SourceOut& out) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char szLine[LINE_SIZE];
    snprintf(szLine, sizeof(szLine),
             "{ Decompiled: %04d/%02d/%02d %02d:%02d:%02d }\r\n{ %s }\r\n\r\n", now.wYear,
             now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, TEV_VERSION_TEXT);
    out.writeText(szLine);
}

}  // namespace

// Writes one file per table: pszName.txt for a single table, otherwise the table's name with
// ".txt" inside the folder szName. A file that cannot be opened or written is an error print;
// the other tables are still written, and the result is false.
bool TevFile::writeSource(const char* szName) {
    ASSERT(szName);
    if (!szName) {
        return false;
    }
    const int nTables = _nTableCount;
    const bool bFolder = nTables > 1;
    if (bFolder) {
        setCurrentDir(szName);
    }
    bool bResult = true;
    FolderNames used;
    used.nCount = 0;
    for (int i = 0; i < nTables; ++i) {
        char szFile[MAX_PATH];
        if (bFolder) {
            makeFolderName(szFile, used, _aTables[i]._szName, i);
        } else if (snprintf(szFile, sizeof(szFile), "%s.txt", szName) >= MAX_PATH) {
            ConsolePrint("Warning: File name '%s.txt' is too long, table '%s' is not written!",
                         szName, _aTables[i]._szName);
            bResult = false;
            continue;
        }
        HANDLE hFile = _INVALID_HANDLE;
        if (openFileHandle(&hFile, szFile, FILE_MODE_WRITE) != 0 || hFile == _INVALID_HANDLE) {
            ConsoleLog.PrintError("Failed to open '%s' for writing!", szFile);
            bResult = false;
            continue;
        }
        ConsolePrint("Writing '%s'", szFile);
        const bool bWritten = writeTableSource(hFile, _aTables[i]._szName);
        if (!CloseHandle(hFile) || !bWritten) {
            ConsoleLog.PrintError("Failed to write '%s'!", szFile);
            bResult = false;
        }
    }
    if (bFolder) {
        setCurrentDir("");
    }
    return bResult;
}

// Writes the table named pszTable. The name field of a table (getTable(i)->_szName) selects
// that very table, so tables whose names differ only in case are each written; any other
// text is looked up with getTableId. False, with nothing written, for an unknown table or a
// null handle; false as well when a write fails or a value has no key (the file then keeps
// what was written before).
bool TevFile::writeTableSource(HANDLE hFile, const char* pszTable) {
    int iTable = -1;
    for (int i = 0; iTable < 0 && pszTable && i < _nTableCount; ++i) {
        if (pszTable == _aTables[i]._szName) {
            iTable = i;
        }
    }
    if (iTable < 0 && pszTable) {
        iTable = getTableId(pszTable);
    }
    if (iTable < 0 || hFile == _INVALID_HANDLE) {
        return false;
    }
    SourceOut out(hFile);
    const TevChar* pszTitle = MissionNames::getTitleText(this, pszTable);
    if (pszTitle || iTable == 0) {
        out.writeText("{ ");
        if (pszTitle) {
            out.writeTevText(pszTitle, TevCharStrlen(pszTitle));
        } else {
            out.writeText("GENERAL TEXT");
        }
        out.writeText(" }\r\n");
    }
    writeHeader(out);

    const CDataArray& data = _aData[iTable];
    const CKeyArray& keys = _aKeys[iTable];
    UInt32 iPos = 0;
    while (iPos < data._nCount) {
        const TevChar* pValue = data._pData + iPos;
        const KeyEntry* pKey = findValueKey(keys, pValue);
        ASSERT(pKey);
        if (!pKey) {
            out.finish();
            return false;
        }
        const UInt32 nChars = valueLength(pValue, data._nCount - iPos);
        const char* pszKeyName = _pKeyDatabase->getKeyName(pKey->_nHash);
        if (pszKeyName) {
            out.writeText("[");
            out.writeText(pszKeyName);
            out.writeText("]\r\n");
        } else {
            ConsolePrint("Key for %s:0x%08X was not found!\n", pszTable, pKey->_nHash);
            char szLabel[LINE_SIZE];
            snprintf(szLabel, sizeof(szLabel), "[0x%08X]\r\n", pKey->_nHash);
            out.writeText(szLabel);
        }
        out.writeTevText(pValue, nChars);
        out.writeText("\r\n\r\n");
        iPos += nChars + 1;
    }
    return out.finish();
}
