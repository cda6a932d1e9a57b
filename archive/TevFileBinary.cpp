// The binary archive format: the writer, the reader and the table list section reader.
//
// Layout, all numbers little-endian, offsets in bytes from the start of the file:
//   header   u16 4, u16 character size in bits (16)
//   section  4-byte tag ("TABL", "TKEY", "TDAT"), u32 body size, then the body
//   TABL     12-byte entries: 8-byte NUL-padded name, u32 block offset; present for more than
//            one table or when asked for
//   block    per table, at its offset (a multiple of 4): the 8 name bytes (not for the first
//            table), TKEY (8-byte entries: u32 value offset in bytes into the TDAT body, u32
//            hash, sorted by hash), TDAT (the characters), 0 or 2 zero bytes of padding but
//            none behind the last block
// Everything is read and written field by field, never by copying structures, whose layout
// differs between builds.
#include "archive/TevFile.h"

#include "archive/KeyOrder.h"
#include "platform/AsciiText.h"
#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "core/OutputFile.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/RadixSort.h"
#include "core/Report.h"

#include <cstdlib>
#include <cstring>

namespace {

const UInt16 TEV_FORMAT_WORD = 4;          // first header word
const UInt32 TEV_HEADER_BYTES = 4;         // file header
const UInt32 TEV_SECTION_HEADER_BYTES = 8; // tag and body size
const UInt32 TEV_LIST_ENTRY_BYTES = 12;    // TABL entry: name and offset
const UInt32 TEV_KEY_ENTRY_BYTES = 8;      // TKEY entry: value offset and hash
const UInt32 TEV_CHAR_BYTES = 2;           // one TDAT character
const UInt32 TEV_LOOKUP_KEYS = 32768;      // keys that CKeyArray::Search reaches at most

UInt32 readU32(const UInt8* p) {
    return UInt32(p[0]) | UInt32(p[1]) << 8 | UInt32(p[2]) << 16 | UInt32(p[3]) << 24;
}

UInt16 readU16(const UInt8* p) {
    return static_cast<UInt16>(p[0] | p[1] << 8);
}

// A section tag, compared without regard to the case of its letters.
bool isTag(const UInt8* pTag, const char* pszTag) {
    for (int i = 0; i < 4; ++i) {
        if (ToUpperAscii(static_cast<char>(pTag[i])) != pszTag[i]) {
            return false;
        }
    }
    return true;
}

bool seekTo(HANDLE hFile, UInt32 nPos) {
    LONG nHigh = 0;
    const DWORD nResult = SetFilePointer(hFile, static_cast<LONG>(nPos), &nHigh, FILE_BEGIN);
    return !(nResult == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

// Zero bytes up to nOffset, which lies at or behind the writer's position.
void padTo(CFileWriter& writer, UInt32 nOffset) {
    ASSERT(writer.GetPosition() <= nOffset);
    while (writer.GetPosition() < nOffset) {
        writer.WriteByte(0);
    }
}

void writeSectionHeader(CFileWriter& writer, const char* pszTag, UInt32 nBodyBytes) {
    writer.Write(pszTag, 4);
    writer.WriteU32(nBodyBytes);
}

// A table with its place before the sort, so that equal names keep their order.
struct TableOrder {
    TableEntry _entry;  // the table list entry
    int _iOld;          // table id before the sort
};

int cmpTableOrder(const void* pOrder1, const void* pOrder2) {
    const TableOrder* p1 = static_cast<const TableOrder*>(pOrder1);
    const TableOrder* p2 = static_cast<const TableOrder*>(pOrder2);
    if (strncmp(p1->_entry._szName, p2->_entry._szName, TEV_TABLE_NAME_SIZE) == 0) {
        return (p1->_iOld > p2->_iOld) - (p1->_iOld < p2->_iOld);
    }
    return TevFile::cmpTables(&p1->_entry, &p2->_entry);
}

// The arrays of one table while the tables are reordered.
struct TableArrays {
    KeyEntry* _pKeys;       // key array
    UInt32 _nKeys;          // keys in use
    UInt32 _nKeyCapacity;   // keys the array holds
    TevChar* _pData;        // character block
    UInt32 _nChars;         // characters in use
    UInt32 _nCharCapacity;  // characters the block holds
};

// Sets each table's block offset: the first block follows the header or the table list, and
// each block takes its name (not the first), its TKEY and TDAT sections, and the padding to
// the next multiple of 4.
void layOutBlocks(TableEntry* aTables, const CKeyArray* aKeys, const CDataArray* aData,
                  int nTables, bool bTabl) {
    UInt64 nOffset = bTabl ? UInt64(TEV_LIST_ENTRY_BYTES) * (nTables + 1) : TEV_HEADER_BYTES;
    for (int i = 0; i < nTables; ++i) {
        ASSERT(nOffset <= 0xFFFFFFFFu);
        aTables[i]._nOffset = static_cast<UInt32>(nOffset);
        nOffset += (i > 0 ? TEV_TABLE_NAME_SIZE : 0) + TEV_SECTION_HEADER_BYTES +
                   UInt64(TEV_KEY_ENTRY_BYTES) * aKeys[i]._nCount + TEV_SECTION_HEADER_BYTES +
                   UInt64(TEV_CHAR_BYTES) * aData[i]._nCount;
        nOffset = (nOffset + 3) & ~UInt64(3);
    }
}

// Bytes converted at a time before they go to the writer.
const UInt32 CONVERT_BYTES = 8192;

void putU32(UInt8* p, UInt32 nValue) {
    p[0] = static_cast<UInt8>(nValue);
    p[1] = static_cast<UInt8>(nValue >> 8);
    p[2] = static_cast<UInt8>(nValue >> 16);
    p[3] = static_cast<UInt8>(nValue >> 24);
}

// The TKEY body: each value's byte offset into the characters and its hash, converted a block
// of entries at a time.
void writeKeys(CFileWriter& writer, const CKeyArray& keys, const CDataArray& data) {
    UInt8 aBytes[CONVERT_BYTES];
    const UInt32 nPerBlock = CONVERT_BYTES / TEV_KEY_ENTRY_BYTES;
    for (UInt32 k = 0; k < keys._nCount; k += nPerBlock) {
        const UInt32 nKeys = keys._nCount - k < nPerBlock ? keys._nCount - k : nPerBlock;
        for (UInt32 i = 0; i < nKeys; ++i) {
            const KeyEntry& key = keys._pKeys[k + i];
            const TevChar* pValue = key._pValue;
            const bool bInside = pValue >= data._pData && pValue < data._pData + data._nCount;
            ASSERT(bInside);
            putU32(aBytes + i * TEV_KEY_ENTRY_BYTES,
                   bInside ? static_cast<UInt32>(pValue - data._pData) * TEV_CHAR_BYTES : 0);
            putU32(aBytes + i * TEV_KEY_ENTRY_BYTES + 4, key._nHash);
        }
        writer.Write(aBytes, nKeys * TEV_KEY_ENTRY_BYTES);
    }
}

// The TDAT body: the characters as little-endian 16-bit numbers, a block at a time.
void writeChars(CFileWriter& writer, const CDataArray& data) {
    UInt8 aBytes[CONVERT_BYTES];
    const UInt32 nPerBlock = CONVERT_BYTES / TEV_CHAR_BYTES;
    for (UInt32 c = 0; c < data._nCount; c += nPerBlock) {
        const UInt32 nChars = data._nCount - c < nPerBlock ? data._nCount - c : nPerBlock;
        const TevChar* pChars = data._pData + c;
        for (UInt32 i = 0; i < nChars; ++i) {
            const UInt16 nCode = static_cast<UInt16>(pChars[i]);
            aBytes[2 * i] = static_cast<UInt8>(nCode);
            aBytes[2 * i + 1] = static_cast<UInt8>(nCode >> 8);
        }
        writer.Write(aBytes, nChars * TEV_CHAR_BYTES);
    }
}

// One table's block at its offset: the name unless it is the first block, then TKEY and TDAT.
void writeBlock(CFileWriter& writer, const TableEntry& table, const CKeyArray& keys,
                const CDataArray& data, bool bNamed) {
    padTo(writer, table._nOffset);
    if (bNamed) {
        writer.Write(table._szName, TEV_TABLE_NAME_SIZE);
    }
    writeSectionHeader(writer, "TKEY", TEV_KEY_ENTRY_BYTES * keys._nCount);
    writeKeys(writer, keys, data);
    writeSectionHeader(writer, "TDAT", TEV_CHAR_BYTES * data._nCount);
    writeChars(writer, data);
}

}  // namespace

// Sorts the tables with cmpTables, moving each table's entry, keys and characters together.
// Tables of equal names keep their order.
void TevFile::sortTables() {
    TableOrder aOrder[TEV_MAX_TABLES];
    TableArrays aArrays[TEV_MAX_TABLES];
    for (int i = 0; i < _nTableCount; ++i) {
        aOrder[i]._entry = _aTables[i];
        aOrder[i]._iOld = i;
        aArrays[i] = {_aKeys[i]._pKeys, _aKeys[i]._nCount, _aKeys[i]._nCapacity,
                      _aData[i]._pData, _aData[i]._nCount, _aData[i]._nCapacity};
    }
    if (_nTableCount > 1) {
        qsort(aOrder, _nTableCount, sizeof(TableOrder), cmpTableOrder);
    }
    for (int i = 0; i < _nTableCount; ++i) {
        const TableArrays& arrays = aArrays[aOrder[i]._iOld];
        _aTables[i] = aOrder[i]._entry;
        _aKeys[i]._pKeys = arrays._pKeys;
        _aKeys[i]._nCount = arrays._nKeys;
        _aKeys[i]._nCapacity = arrays._nKeyCapacity;
        _aData[i]._pData = arrays._pData;
        _aData[i]._nCount = arrays._nChars;
        _aData[i]._nCapacity = arrays._nCharCapacity;
    }
}

// Writes all tables to szFile, "MAIN" first and the rest by name; the tables stay in that
// order afterwards and each keeps its block offset. The file is replaced whole, only once it
// is complete. False when it cannot be opened or written; both are printed with the path.
bool TevFile::writeBinaryData(const char* szFile, bool bWriteTabl) {
    ConsolePrint("Writing '%s'", szFile);
    COutputFile output;
    const UInt32 nError = output.Open(szFile, OUTPUT_PLAIN);
    if (nError != 0) {
        ConsoleLog.PrintError("Failed to open '%s' for writing!\n", szFile);
        PrintReason(nError);
        return false;
    }
    sortTables();
    const bool bTabl = _nTableCount > 1 || bWriteTabl;
    layOutBlocks(_aTables, _aKeys, _aData, _nTableCount, bTabl);

    CFileWriter& writer = output.Writer();
    writer.WriteU16(TEV_FORMAT_WORD);
    writer.WriteU16(sizeof(TevChar) * 8);
    if (bTabl) {
        ConsolePrint("Writing TABL section\n");
        writeSectionHeader(writer, "TABL", TEV_LIST_ENTRY_BYTES * _nTableCount);
        for (int i = 0; i < _nTableCount; ++i) {
            writer.Write(_aTables[i]._szName, TEV_TABLE_NAME_SIZE);
            writer.WriteU32(_aTables[i]._nOffset);
        }
    }
    for (int i = 0; i < _nTableCount; ++i) {
        ConsolePrint("Writing '%s' table\n", _aTables[i]._szName);
        writeBlock(writer, _aTables[i], _aKeys[i], _aData[i], i > 0);
    }
    return output.Commit();
}

// TABL body: nBytes / 12 entries, at most 200, each entered with addTable, which leaves out
// a name that fills all 8 bytes. False when fewer bytes arrive than the entries need; the
// entries read so far stay. Remembers whether the first entry became table 0, since the
// reader finds that table's sections right behind the list.
bool TevFile::readTableList(UInt32 nBytes, HANDLE hFile) {
    _nTableCount = 0;
    _bListHeadKept = false;
    UInt32 nEntries = nBytes / TEV_LIST_ENTRY_BYTES;
    if (nEntries > TEV_MAX_TABLES) {
        nEntries = TEV_MAX_TABLES;
    }
    UInt8 aBody[TEV_MAX_TABLES * TEV_LIST_ENTRY_BYTES];
    const UInt32 nWanted = nEntries * TEV_LIST_ENTRY_BYTES;
    const UInt32 nDone = readFully(hFile, aBody, nWanted);
    for (UInt32 i = 0; i < nDone / TEV_LIST_ENTRY_BYTES; ++i) {
        const UInt8* pEntry = aBody + i * TEV_LIST_ENTRY_BYTES;
        char szName[TEV_TABLE_NAME_SIZE + 1];
        memcpy(szName, pEntry, TEV_TABLE_NAME_SIZE);
        szName[TEV_TABLE_NAME_SIZE] = '\0';
        const int iTable = addTable(szName);
        if (iTable >= 0) {
            _aTables[iTable]._nOffset = readU32(pEntry + TEV_TABLE_NAME_SIZE);
            _bListHeadKept = _bListHeadKept || i == 0;
        } else {
            ++_nDamageWarnings;
            ++_nTablesLeftOut;
        }
    }
    return nDone == nWanted;
}

// One archive load: reads the sections of each table in file order and keeps, per table, the
// TKEY body as read, since the values can only be placed once the table's characters are in.
class TevFile::BinaryReader {
public:
    explicit BinaryReader(TevFile& file);
    ~BinaryReader();
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    bool load();

private:
    bool readHeader();
    void readBlock(int iTable);
    void readSections(int iTable, UInt32 nEnd, bool bFirst);
    void readListSection(UInt32 nStart, UInt32 nBytes);
    void readKeySection(int iTable, UInt32 nStart, UInt32 nBytes);
    void readCharSection(int iTable, UInt32 nStart, UInt32 nBytes);
    UInt32 bodyInFile(const char* pszTag, int iTable, UInt32 nStart, UInt32 nBytes);
    UInt32 bytesInFile(UInt32 nStart, UInt32 nBytes) const;
    UInt32 blockEnd(UInt32 nStart) const;
    void finishTable(int iTable);
    void checkTexts(int iTable);
    void forgetTable();
    void damage(UInt32 nTables, UInt32 nKeys);
    void readFailed();
    const char* tableName(int iTable) const;

    TevFile& _file;       // the archive being filled
    HANDLE _hFile;        // its file
    UInt32 _nFileSize;    // bytes in the file
    UInt32 _nPos;         // where the next section header is read
    bool _bCut;           // a TKEY or TDAT body was cut short or could not be read
    bool _bReadFailed;    // a read failed although its data lies in the file: stop
    bool _bListRead;      // the TABL section has been read
    bool _bKeys;          // the current table's TKEY section has been read
    bool _bData;          // the current table's TDAT section has been read
    UInt8* _pKeyBytes;    // its TKEY entries as read, owned
    UInt32 _nKeys;        // whole entries in _pKeyBytes
};

TevFile::BinaryReader::BinaryReader(TevFile& file)
    : _file(file), _hFile(file._hFile), _nFileSize(0), _nPos(0), _bCut(false),
      _bReadFailed(false), _bListRead(false), _bKeys(false), _bData(false),
      _pKeyBytes(nullptr), _nKeys(0) {}

TevFile::BinaryReader::~BinaryReader() {
    delete[] _pKeyBytes;
}

bool TevFile::BinaryReader::load() {
    if (!readHeader()) {
        return false;
    }
    readSections(0, _nFileSize, true);
    int iFurther = 1;
    if (!_bListRead) {
        if (_bKeys || _bData) {
            _file.addTable("MAIN");
            finishTable(0);
        } else if (!_bReadFailed && _nFileSize > 0 && _nFileSize < TEV_HEADER_BYTES) {
            ConsolePrint("Warning: '%s' ends inside its header!", _file._szPath);
            damage(0, 0);
        }
    } else if (_file._bListHeadKept) {
        finishTable(0);
    } else {
        forgetTable();
        _file._aData[0].release();
        iFurther = 0;
    }
    for (int i = iFurther; i < _file._nTableCount && !_bReadFailed; ++i) {
        readBlock(i);
    }
    return !_bCut;
}

// Takes the file size and checks the header's character size. False when either cannot be
// read from the file; a file too short for its header reads as zeros there.
bool TevFile::BinaryReader::readHeader() {
    if (_hFile != _INVALID_HANDLE) {
        DWORD nSizeHigh = 0;
        SetLastError(ERROR_SUCCESS);
        const DWORD nSize = GetFileSize(_hFile, &nSizeHigh);
        if (nSize == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
            readFailed();
            return false;
        }
        // Offsets are 32-bit: a larger file is read as far as they reach.
        _nFileSize = nSizeHigh != 0 ? 0xFFFFFFFFu : nSize;
    }
    UInt8 aHeader[TEV_HEADER_BYTES] = {0, 0, 0, 0};
    const UInt32 nHeaderBytes = _nFileSize < TEV_HEADER_BYTES ? _nFileSize : TEV_HEADER_BYTES;
    if (nHeaderBytes > 0) {
        if (!seekTo(_hFile, 0) || readFully(_hFile, aHeader, nHeaderBytes) < nHeaderBytes) {
            readFailed();
            return false;
        }
        _nPos = nHeaderBytes;
    }
    const UInt16 nCharSize = readU16(aHeader + 2);
    // The console names the file; the check report that follows is the developers' view.
    if (nCharSize != sizeof(TevChar) * 8) {
        ConsolePrint("Warning: '%s' is no archive of 16-bit characters (character size %u)!",
                     _file._szPath, static_cast<unsigned int>(nCharSize));
        damage(0, 0);
    }
    ASSERT(nCharSize == sizeof(TevChar) * 8);
    return true;
}

// A further table's block: its name, which is only printed (the table list's name stays),
// then its sections up to the next block.
void TevFile::BinaryReader::readBlock(int iTable) {
    const TableEntry& table = _file._aTables[iTable];
    if (UInt64(table._nOffset) + TEV_TABLE_NAME_SIZE > _nFileSize) {
        ConsolePrint("Warning: block of table '%s' lies outside '%s'!", table._szName,
                     _file._szPath);
        damage(1, 0);
        return;
    }
    char szName[TEV_TABLE_NAME_SIZE + 1];
    if (!seekTo(_hFile, table._nOffset) ||
        readFully(_hFile, szName, TEV_TABLE_NAME_SIZE) < TEV_TABLE_NAME_SIZE) {
        readFailed();
        return;
    }
    szName[TEV_TABLE_NAME_SIZE] = '\0';
    ConsolePrint("Reading '%s' table\n", szName);
    _nPos = table._nOffset + TEV_TABLE_NAME_SIZE;
    readSections(iTable, blockEnd(table._nOffset), false);
    finishTable(iTable);
}

// Reads the section headers of table iTable from _nPos on, while a whole header lies before
// nEnd, until its TKEY and TDAT sections have both been read. Unknown tags are passed over by
// their 8 header bytes. The first table also takes the table list; when the list leaves out
// its first entry, the sections behind it belong to no table and the reading stops there.
void TevFile::BinaryReader::readSections(int iTable, UInt32 nEnd, bool bFirst) {
    while (!_bReadFailed && !(_bKeys && _bData) &&
           UInt64(_nPos) + TEV_SECTION_HEADER_BYTES <= nEnd) {
        UInt8 aHeader[TEV_SECTION_HEADER_BYTES];
        if (!seekTo(_hFile, _nPos) ||
            readFully(_hFile, aHeader, sizeof(aHeader)) < sizeof(aHeader)) {
            readFailed();
            return;
        }
        const UInt32 nStart = _nPos + TEV_SECTION_HEADER_BYTES;
        const UInt32 nBytes = readU32(aHeader + 4);
        const UInt64 nNext = UInt64(nStart) + nBytes;
        _nPos = nNext < _nFileSize ? static_cast<UInt32>(nNext) : _nFileSize;
        if (bFirst && isTag(aHeader, "TABL")) {
            if (_bListRead) {
                ConsolePrint("Warning: second TABL section in '%s' passed over!", _file._szPath);
                damage(0, 0);
                continue;
            }
            readListSection(nStart, nBytes);
            if (!_file._bListHeadKept) {
                return;
            }
            nEnd = blockEnd(_nPos);
        } else if (isTag(aHeader, "TKEY")) {
            if (_bKeys) {
                ConsolePrint("Warning: second TKEY section of table '%s' in '%s' passed over!",
                             tableName(iTable), _file._szPath);
                damage(0, bytesInFile(nStart, nBytes) / TEV_KEY_ENTRY_BYTES);
                continue;
            }
            readKeySection(iTable, nStart, nBytes);
        } else if (isTag(aHeader, "TDAT")) {
            if (_bData) {
                ConsolePrint("Warning: second TDAT section of table '%s' in '%s' passed over!",
                             tableName(iTable), _file._szPath);
                damage(0, 0);
                continue;
            }
            readCharSection(iTable, nStart, nBytes);
        } else {
            _nPos = nStart;
        }
    }
    if (!_bReadFailed && !(_bKeys && _bData) && nEnd == _nFileSize && _nPos < nEnd &&
        UInt64(_nPos) + TEV_SECTION_HEADER_BYTES > nEnd) {
        ConsolePrint("Warning: '%s' ends inside a section header!", _file._szPath);
        damage(0, 0);
    }
}

// TABL body, met among the first table's sections.
void TevFile::BinaryReader::readListSection(UInt32 nStart, UInt32 nBytes) {
    if (nBytes % TEV_LIST_ENTRY_BYTES != 0) {
        ConsolePrint("Warning: TABL section in '%s' ends inside an entry!", _file._szPath);
        damage(0, 0);
    }
    if (nBytes / TEV_LIST_ENTRY_BYTES > TEV_MAX_TABLES) {
        ConsolePrint("Warning: TABL section in '%s' lists %u tables, only the first %d are "
                     "read!", _file._szPath, nBytes / TEV_LIST_ENTRY_BYTES, TEV_MAX_TABLES);
        // Only the entries that the file holds count as tables left out.
        const UInt32 nHeld = bytesInFile(nStart, nBytes) / TEV_LIST_ENTRY_BYTES;
        damage(nHeld > TEV_MAX_TABLES ? nHeld - TEV_MAX_TABLES : 0, 0);
    }
    const UInt32 nInFile = bodyInFile("TABL", -1, nStart, nBytes);
    _bListRead = true;
    if (!_file.readTableList(nInFile, _hFile)) {
        readFailed();
    }
}

// TKEY body: kept as read until the table's characters are in.
void TevFile::BinaryReader::readKeySection(int iTable, UInt32 nStart, UInt32 nBytes) {
    if (nBytes % TEV_KEY_ENTRY_BYTES != 0) {
        ConsolePrint("Warning: TKEY section of table '%s' in '%s' ends inside a key!",
                     tableName(iTable), _file._szPath);
        damage(0, 0);
    }
    const UInt32 nInFile = bodyInFile("TKEY", iTable, nStart, nBytes);
    _bCut = _bCut || nInFile < nBytes;
    _nKeys = nInFile / TEV_KEY_ENTRY_BYTES;
    _bKeys = true;
    if (_nKeys == 0) {
        return;
    }
    const UInt32 nWanted = _nKeys * TEV_KEY_ENTRY_BYTES;
    _pKeyBytes = new UInt8[nWanted];
    if (readFully(_hFile, _pKeyBytes, nWanted) < nWanted) {
        _nKeys = 0;
        readFailed();
    }
}

// TDAT body: straight into the table's character block.
void TevFile::BinaryReader::readCharSection(int iTable, UInt32 nStart, UInt32 nBytes) {
    if (nBytes % TEV_CHAR_BYTES != 0) {
        ConsolePrint("Warning: TDAT section of table '%s' in '%s' ends inside a character!",
                     tableName(iTable), _file._szPath);
        damage(0, 0);
    }
    const UInt32 nInFile = bodyInFile("TDAT", iTable, nStart, nBytes);
    _bCut = _bCut || nInFile < nBytes;
    _bData = true;
    if (!_file._aData[iTable].readData(nInFile, _hFile)) {
        readFailed();
    }
}

// The bytes of a body that starts at nStart and announces nBytes, as far as the file holds
// them. A body that runs past the end of the file is reported as cut short.
UInt32 TevFile::BinaryReader::bodyInFile(const char* pszTag, int iTable, UInt32 nStart,
                                         UInt32 nBytes) {
    const UInt32 nLeft = bytesInFile(nStart, nBytes);
    if (nBytes <= nLeft) {
        return nBytes;
    }
    if (iTable < 0) {
        ConsolePrint("Warning: %s section is cut short in '%s'!", pszTag, _file._szPath);
    } else {
        ConsolePrint("Warning: %s section of table '%s' is cut short in '%s'!", pszTag,
                     tableName(iTable), _file._szPath);
    }
    damage(0, 0);
    return nLeft;
}

// The bytes of a body that starts at nStart and announces nBytes that the file holds.
UInt32 TevFile::BinaryReader::bytesInFile(UInt32 nStart, UInt32 nBytes) const {
    const UInt32 nLeft = nStart < _nFileSize ? _nFileSize - nStart : 0;
    return nBytes < nLeft ? nBytes : nLeft;
}

// Where the block that starts at nStart ends: at the nearest block offset of the table list
// behind it, or at the end of the file.
UInt32 TevFile::BinaryReader::blockEnd(UInt32 nStart) const {
    UInt32 nEnd = _nFileSize;
    for (int i = 0; i < _file._nTableCount; ++i) {
        const UInt32 nOffset = _file._aTables[i]._nOffset;
        if (nOffset > nStart && nOffset < nEnd) {
            nEnd = nOffset;
        }
    }
    return nEnd;
}

// Places the keys read for table iTable into its characters. A key is kept when its value
// starts on a character of the block and a 0 character ends it inside the block; every other
// key is left out with a warning, as are all keys of a table without characters. After a
// failed read, which has been reported, what is missing is not warned of as damage.
void TevFile::BinaryReader::finishTable(int iTable) {
    const char* pszName = tableName(iTable);
    const bool bWarn = !_bReadFailed;
    if (bWarn && !_bKeys) {
        ConsolePrint("Warning: table '%s' has no TKEY section in '%s'!", pszName, _file._szPath);
        damage(0, 0);
    }
    if (bWarn && !_bData) {
        ConsolePrint("Warning: table '%s' has no TDAT section in '%s'!", pszName, _file._szPath);
        damage(0, 0);
    }
    CKeyArray& keys = _file._aKeys[iTable];
    const CDataArray& data = _file._aData[iTable];
    keys.Release();
    if (_bData && _nKeys > 0 && keys.Allocate(_nKeys)) {
        UInt32 nEnds = data._nCount;  // behind the last 0 character of the block
        while (nEnds > 0 && data._pData[nEnds - 1] != 0) {
            --nEnds;
        }
        for (UInt32 k = 0; k < _nKeys; ++k) {
            const UInt8* pEntry = _pKeyBytes + k * TEV_KEY_ENTRY_BYTES;
            const UInt32 nOffset = readU32(pEntry);
            const UInt32 nHash = readU32(pEntry + 4);
            if (nOffset % TEV_CHAR_BYTES != 0 || nOffset / TEV_CHAR_BYTES >= nEnds) {
                if (bWarn) {
                    ConsolePrint("Warning: key 0x%08X of table '%s' has its value outside the "
                                 "table in '%s', key left out!", nHash, pszName, _file._szPath);
                    damage(0, 1);
                }
                continue;
            }
            keys._pKeys[keys._nCount]._pValue = data._pData + nOffset / TEV_CHAR_BYTES;
            keys._pKeys[keys._nCount]._nHash = nHash;
            ++keys._nCount;
        }
    } else if (bWarn && _nKeys > 0) {
        ConsolePrint("Warning: table '%s' has no characters for its %u keys in '%s', keys "
                     "left out!", pszName, _nKeys, _file._szPath);
        damage(0, _nKeys);
    }
    if (bWarn) {
        checkTexts(iTable);
    }
    if (keys._nCount > TEV_LOOKUP_KEYS) {
        ConsolePrint("Warning: table '%s' in '%s' holds %u keys, too many to look them all "
                     "up by name!", pszName, _file._szPath, keys._nCount);
    }
    forgetTable();
}

// The source writer walks a table text by text: each text starts at the start of the block or
// behind the 0 of the text before it, and one key points at it. Characters that no key points
// at (a text without a key, or one that no 0 ends) and keys that point into a text that
// another key starts (one text of two keys, or a text inside a text) do not fit that walk:
// each kind is one warning for the table. They stay in memory as read; the keys that point
// into another key's text count as left out, since no source can give them.
void TevFile::BinaryReader::checkTexts(int iTable) {
    const CKeyArray& keys = _file._aKeys[iTable];
    const CDataArray& data = _file._aData[iTable];
    // Where keys start, in block order: a text start that holds one or more takes one key,
    // every other key points into the text of another. Sorting the offsets keeps the check's
    // memory to the keys, not the characters of the table.
    UInt32* anStarts = new UInt32[keys._nCount > 0 ? keys._nCount * 2 : 1];
    UInt32* anSpare = anStarts + keys._nCount;
    for (UInt32 k = 0; k < keys._nCount; ++k) {
        anStarts[k] = static_cast<UInt32>(keys._pKeys[k]._pValue - data._pData);
    }
    UInt32 nOffsetBits = 0;
    while (nOffsetBits < 32 && (data._nCount >> nOffsetBits) != 0) {
        ++nOffsetBits;
    }
    RadixSort(anStarts, anSpare, keys._nCount, nOffsetBits, [](UInt32 n) { return n; });
    UInt32 iKey = 0;
    UInt32 nKeyed = 0;    // texts that a key starts
    UInt32 nKeyless = 0;  // characters of texts without a key
    for (UInt32 nStart = 0; nStart < data._nCount;) {
        const UInt32 nChars = valueLength(data._pData + nStart, data._nCount - nStart);
        const UInt32 nNext = nStart + nChars < data._nCount ? nStart + nChars + 1 : data._nCount;
        while (iKey < keys._nCount && anStarts[iKey] < nStart) {
            ++iKey;
        }
        if (iKey < keys._nCount && anStarts[iKey] == nStart) {
            ++nKeyed;
        } else {
            nKeyless += nNext - nStart;
        }
        nStart = nNext;
    }
    delete[] anStarts;
    const UInt32 nInside = keys._nCount - nKeyed;
    const char* pszName = tableName(iTable);
    if (nKeyless > 0) {
        ConsolePrint("Warning: table '%s' in '%s' holds %u characters of text without a key!",
                     pszName, _file._szPath, nKeyless);
        damage(0, 0);
    }
    if (nInside > 0) {
        ConsolePrint("Warning: %u keys of table '%s' in '%s' point into the text of another "
                     "key, no source can give them!", nInside, pszName, _file._szPath);
        damage(0, nInside);
    }
}

// Drops what was read for the current table, ready for the next one.
void TevFile::BinaryReader::forgetTable() {
    delete[] _pKeyBytes;
    _pKeyBytes = nullptr;
    _nKeys = 0;
    _bKeys = false;
    _bData = false;
}

// One warning about damage to the archive, and the tables and keys that it leaves out.
void TevFile::BinaryReader::damage(UInt32 nTables, UInt32 nKeys) {
    ++_file._nDamageWarnings;
    _file._nTablesLeftOut += nTables;
    _file._nKeysLeftOut += nKeys;
}

// A read that failed although its data lies in the file: printed once, and the load ends.
void TevFile::BinaryReader::readFailed() {
    if (!_bReadFailed) {
        const DWORD nError = GetLastError();
        ConsoleLog.PrintError("Failed to read '%s'!\n", _file._szPath);
        PrintReason(nError != 0 ? nError : ERROR_HANDLE_EOF);
    }
    _bReadFailed = true;
    _file._bReadFailed = true;
    _bCut = true;
}

// The name of the table read into slot iTable; before a table list has named it, the first
// table is the main table.
const char* TevFile::BinaryReader::tableName(int iTable) const {
    return iTable < _file._nTableCount ? _file._aTables[iTable]._szName : "MAIN";
}

// Reads the archive from _hFile into this empty TevFile. An archive without a table list
// holds one table, which is named "MAIN". A damaged archive gives a warning for each fault
// and keeps what is sound. False when a TKEY or TDAT body was cut short or could not be read.
bool TevFile::loadBinaryData() {
    ASSERT(_nTableCount == 0);
    if (_nTableCount != 0) {
        return false;
    }
    _bReadFailed = false;
    _nDamageWarnings = 0;
    _nTablesLeftOut = 0;
    _nKeysLeftOut = 0;
    BinaryReader reader(*this);
    return reader.load();
}

