// The source writer: writes the tables of an archive as source text, one file per table, in
// the format that the compiler reads back (a comment header, then a label line and the
// converted text of each value).
#include "archive/TevFile.h"

#include "archive/KeyOrder.h"
#include "archive/TableFileNames.h"
#include "core/SourceEncoding.h"
#include "archive/Version.h"
#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "core/OutputFile.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/Report.h"
#include "names/KeyDatabase.h"
#include "archive/MissionNames.h"

#include <cstdio>
#include <cstring>

namespace {

const UInt32 LINE_SIZE = 256;         // a formatted header or hexadecimal label line

// One byte of source text: as it stands, or under --utf8 the UTF-8 form of the Windows-1252
// character that it is.
void writeSourceByte(CFileWriter& out, UInt8 nByte, bool bUtf8) {
    if (!bUtf8 || nByte < 0x80) {
        out.WriteByte(nByte);
        return;
    }
    char aUtf8[4];
    out.Write(aUtf8, encodeUtf8(cp1252ToUnicode(nByte), aUtf8));
}

void writeSourceText(CFileWriter& out, const char* pszText) {
    if (!isUtf8Text()) {
        out.Write(pszText, static_cast<UInt32>(strlen(pszText)));
        return;
    }
    for (const char* pc = pszText; *pc; ++pc) {
        writeSourceByte(out, static_cast<UInt8>(*pc), true);
    }
}

// Whether a code has no byte of source text that compiles back into it: every code but ASCII
// and the compiler's sign-widened bytes 0xFF80-0xFFFF.
inline bool isForeignCode(UInt16 nCode) {
    return static_cast<UInt16>(nCode - 0x80u) < 0xFF00u;
}

// Converts nChars characters one by one, so a text of any length is written whole.
void writeTevText(CFileWriter& out, const TevChar* pText, UInt32 nChars) {
    const bool bUtf8 = isUtf8Text();
    for (UInt32 i = 0; i < nChars; ++i) {
        writeSourceByte(out, static_cast<UInt8>(TevCharToByte(pText[i])), bUtf8);
    }
}

// A title is a text of the archive written inside the title line's comment: a brace or a
// bracket there would end the comment early or open a label or a comment that swallows the
// table's labels, and a line break would split the line, so those six are written as \xNN.
void writeTitleText(CFileWriter& out, const TevChar* pText, UInt32 nChars) {
    const bool bUtf8 = isUtf8Text();
    for (UInt32 i = 0; i < nChars; ++i) {
        const UInt16 nCode = static_cast<UInt16>(pText[i]);
        if (nCode == '[' || nCode == ']' || nCode == '{' || nCode == '}' || nCode == '\r' ||
            nCode == '\n') {
            char szEscape[8];
            snprintf(szEscape, sizeof(szEscape), "\\x%02X", static_cast<unsigned>(nCode));
            out.WriteText(szEscape);
        } else {
            writeSourceByte(out, static_cast<UInt8>(TevCharToByte(pText[i])), bUtf8);
        }
    }
}

// Writes the value at pValue, its characters before its 0 but never past the nLeft left in
// the table's block, converted as writeTevText converts them; returns how many it took.
// *pbPlain tells whether it holds none of the characters that source text does not give back
// wherever they stand: brackets, braces, line breaks and the codes 0x0080-0xFF7F. Values are
// most of an archive's bytes, so the common case, codes that keep their low 8 bits, goes in
// blocks through loops without branches.
UInt32 writeValue(CFileWriter& out, const TevChar* pValue, UInt32 nLeft, bool* pbPlain) {
    const UInt32 nChars = valueLength(pValue, nLeft);
    if (isUtf8Text()) {
        writeTevText(out, pValue, nChars);
        *pbPlain = false;
        return nChars;
    }
    const UInt32 BLOCK_CHARS = 1024;
    char aBlock[BLOCK_CHARS];
    bool bPlain = true;
    for (UInt32 nDone = 0; nDone < nChars;) {
        const UInt32 nBlock = nChars - nDone < BLOCK_CHARS ? nChars - nDone : BLOCK_CHARS;
        const TevChar* pBlock = pValue + nDone;
        UInt32 nWide = 0;
        UInt32 nStructure = 0;
        for (UInt32 i = 0; i < nBlock; ++i) {
            const UInt16 nCode = static_cast<UInt16>(pBlock[i]);
            nWide |= isForeignCode(nCode) ? 1u : 0u;
            nStructure |= (nCode == '[') | (nCode == ']') | (nCode == '{') | (nCode == '}') |
                          (nCode == '\r') | (nCode == '\n');
            aBlock[i] = static_cast<char>(nCode);
        }
        if (nWide != 0) {
            for (UInt32 i = 0; i < nBlock; ++i) {
                aBlock[i] = TevCharToByte(pBlock[i]);
            }
        }
        bPlain = bPlain && nWide == 0 && nStructure == 0;
        out.Write(aBlock, nBlock);
        nDone += nBlock;
    }
    *pbPlain = bPlain;
    return nChars;
}

// Why a value written as source text would not compile back into the same value, or null when
// it would: the compiler keeps at most TEV_MAX_VALUE_CHARS characters, reads brackets, braces
// and line ends as structure, drops blanks before a text and blanks and tabs after it, and
// the codes 0x0080-0xFF7F come out as bytes that compile into other codes (0x8000 and 0xFF00
// even as a NUL byte, which ends the text): only ASCII and the compiler's sign-widened bytes
// 0xFF80-0xFFFF come back. bPlain: the writer found none of those characters already, so they
// are not looked for again.
const char* whyNotCompiledBack(const TevChar* pValue, UInt32 nChars, bool bPlain) {
    if (nChars > TEV_MAX_VALUE_CHARS) {
        return "more than 1023 characters";
    }
    for (UInt32 i = 0; i < nChars && !bPlain; ++i) {
        const TevChar c = pValue[i];
        if (isForeignCode(static_cast<UInt16>(c))) {
            return "a character that source text cannot hold";
        }
        if (c == '[' || c == ']' || c == '{' || c == '}') {
            return "a bracket or a brace";
        }
        if (c == '\r' || c == '\n') {
            return "a line break";
        }
    }
    if (nChars > 0 && pValue[0] == ' ') {
        return "a blank at its start";
    }
    if (nChars > 0 && (pValue[nChars - 1] == ' ' || pValue[nChars - 1] == '\t')) {
        return "a blank or tab at its end";
    }
    return nullptr;
}

// The first key, in array order, whose value starts at pValue; null if none. The values are
// asked for in ascending order, so *piNext only moves forward through the sorted keys.
const KeyEntry* findValueKey(const CKeyArray& keys, const KeyByValue* aSorted, UInt32* piNext,
                             const TevChar* pValue) {
    while (*piNext < keys._nCount && aSorted[*piNext]._pValue < pValue) {
        ++*piNext;
    }
    if (*piNext < keys._nCount && aSorted[*piNext]._pValue == pValue) {
        return &keys._pKeys[aSorted[*piNext]._iKey];
    }
    return nullptr;
}

// How many values ahead the writer asks the key database to load the index slot of a key,
// the name behind it (or the entries of a key that several names share), and the names of
// those entries. The name search then finds them in the cache, whatever the order of the
// key list.
const UInt32 SLOT_AHEAD = 32;
const UInt32 NAME_AHEAD = 16;
const UInt32 SHARED_NAMES_AHEAD = 8;

void prefetchKeyName(const KeyDatabase* pDatabase, const CKeyArray& keys,
                     const KeyByValue* aSorted, UInt32 iNext) {
    if (iNext + SLOT_AHEAD < keys._nCount) {
        pDatabase->prefetchSlot(aSorted[iNext + SLOT_AHEAD]._nHash);
    }
    if (iNext + NAME_AHEAD < keys._nCount) {
        pDatabase->prefetchName(aSorted[iNext + NAME_AHEAD]._nHash);
    }
    if (iNext + SHARED_NAMES_AHEAD < keys._nCount) {
        pDatabase->prefetchSharedNames(aSorted[iNext + SHARED_NAMES_AHEAD]._nHash);
    }
}

void writeHeader(CFileWriter& out) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char szLine[LINE_SIZE];
    snprintf(szLine, sizeof(szLine),
             "{ Decompiled: %04d/%02d/%02d %02d:%02d:%02d }\r\n{ %s }\r\n\r\n", now.wYear,
             now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, TEV_VERSION_TEXT);
    out.WriteText(szLine);
}

}  // namespace

// Writes one file per table: pszName.txt for a single table, otherwise the table's name, made
// safe as a file name, with ".txt" inside the folder szName. Each file is replaced whole once
// written; a file that would change is first kept as a backup. A file that cannot be opened
// or written is an error print; the other tables are still written, and the result is false.
bool TevFile::writeSource(const char* szName) {
    ASSERT(szName);
    if (!szName) {
        return false;
    }
    if (strcmp(_szPlanned, szName) != 0 || _szPlanned[0] == '\0') {
        planSourceFiles(szName);
    }
    const int nTables = _nTableCount;
    const bool bFolder = nTables > 1;
    if (bFolder) {
        setCurrentDir(szName);
    }
    bool bResult = true;
    for (int i = 0; i < nTables; ++i) {
        const char* pszFile = _aszSourceFiles[i];
        if (pszFile[0] == '\0') {
            bResult = false;
            continue;
        }
        COutputFile output;
        const UInt32 nError = output.Open(pszFile, OUTPUT_KEEP_BACKUP | OUTPUT_COMMIT_ON_CANCEL);
        if (nError != 0) {
            ConsoleLog.PrintError("Failed to open '%s' for writing!", pszFile);
            if (bFolder && (nError == ERROR_PATH_NOT_FOUND || nError == ERROR_FILE_NOT_FOUND)) {
                PrintReasonText("the output folder '%s' could not be created", szName);
            } else {
                PrintReason(nError);
            }
            bResult = false;
            continue;
        }
        ConsolePrint("Writing '%s'", pszFile);
        writeTableSource(output.Writer(), i, _aTables[i]._szName);
        bResult = output.Commit() && bResult;
    }
    if (bFolder) {
        setCurrentDir("");
    }
    _szPlanned[0] = '\0';
    return bResult;
}

// A table whose file name does not fit gets the empty name: it is not written.
void TevFile::planSourceFiles(const char* szName) {
    snprintf(_szPlanned, sizeof(_szPlanned), "%s", szName);
    TableFileNames used;
    used.nCount = 0;
    for (int i = 0; i < _nTableCount; ++i) {
        char* pszFile = _aszSourceFiles[i];
        if (_nTableCount > 1) {
            makeTableFileName(pszFile, used, _aTables[i]._szName, i, ".txt");
        } else if (snprintf(pszFile, MAX_PATH, "%s.txt", szName) >= MAX_PATH) {
            ConsolePrint("Warning: File name '%s.txt' is too long, table '%s' is not written!",
                         szName, _aTables[i]._szName);
            pszFile[0] = '\0';
        }
    }
}

const char* TevFile::getSourceFile(int iTable) const {
    return (iTable >= 0 && iTable < _nTableCount) ? _aszSourceFiles[iTable] : "";
}

// Writes the table named pszTable. The name field of a table (getTable(i)->_szName) selects
// that very table, so tables whose names differ only in case are each written; any other
// text is looked up with getTableId. False, with nothing written, for an unknown table or a
// null handle; false as well when a write fails (the file then keeps what was written
// before).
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
    CFileWriter out(hFile, nullptr);
    writeTableSource(out, iTable, pszTable);
    return out.Flush();
}

void TevFile::writeTableSource(CFileWriter& out, int iTable, const char* pszTable) {
    const TevChar* pszTitle = MissionNames::getTitleText(this, pszTable);
    if (pszTitle || iTable == 0) {
        out.WriteText("{ ");
        if (pszTitle) {
            writeTitleText(out, pszTitle, TevCharStrlen(pszTitle));
        } else {
            out.WriteText("GENERAL TEXT");
        }
        out.WriteText(" }\r\n");
    }
    writeHeader(out);

    const CDataArray& data = _aData[iTable];
    const CKeyArray& keys = _aKeys[iTable];
    KeyByValue* aSorted = sortKeysByValue(keys);
    UInt32 iNextKey = 0;
    UInt32 iPos = 0;
    while (iPos < data._nCount) {
        const TevChar* pValue = data._pData + iPos;
        const KeyEntry* pKey = findValueKey(keys, aSorted, &iNextKey, pValue);
        // A text that no key points at (an archive cut inside a text, say) has no label to
        // stand under: the reader has warned of it, and it is not written.
        if (!pKey) {
            iPos += valueLength(pValue, data._nCount - iPos) + 1;
            continue;
        }
        prefetchKeyName(_pKeyDatabase, keys, aSorted, iNextKey);
        const char* pszNote = _pNotes ? _pNotes[iTable].Find(iPos) : nullptr;
        if (pszNote) {
            out.WriteText(pszNote);
        }
        const char* pszKeyName = _pKeyDatabase->getKeyName(pKey->_nHash);
        if (pszKeyName) {
            out.WriteByte('[');
            writeSourceText(out, pszKeyName);
            out.Write("]\r\n", 3);
        } else {
            ConsolePrint("Key for %s:0x%08X was not found!\n", pszTable, pKey->_nHash);
            char szLabel[LINE_SIZE];
            snprintf(szLabel, sizeof(szLabel), "[0x%08X]\r\n", pKey->_nHash);
            out.WriteText(szLabel);
        }
        bool bPlain = false;
        const UInt32 nChars = writeValue(out, pValue, data._nCount - iPos, &bPlain);
        out.Write("\r\n\r\n", 4);
        const char* pszWhy = whyNotCompiledBack(pValue, nChars, bPlain);
        if (pszWhy) {
            char szLabel[LINE_SIZE];
            snprintf(szLabel, sizeof(szLabel), "0x%08X", pKey->_nHash);
            ConsolePrint("Warning: Text of label '%s' in table '%s' holds %s, it will not "
                         "compile back unchanged!",
                         pszKeyName ? pszKeyName : szLabel, pszTable, pszWhy);
        }
        iPos += nChars + 1;
    }
    delete[] aSorted;
}
