#pragma once
// One text archive in memory: up to 200 named tables, each with its keys (label hashes, sorted
// for binary search) and its block of 16-bit characters that holds the values.

#include "archive/KeyArray.h"
#include "archive/ValueNotes.h"
#include "archive/TevChar.h"
#include "core/Types.h"
#include "platform/Win32.h"

class CFileWriter;
class CSourceLines;
class CLabelPlaces;
class KeyDatabase;

#define TEV_MAX_TABLES 200
#define TEV_TABLE_NAME_SIZE 8    // name bytes, NUL-padded: at most 7 characters
#define TEV_MAX_TABLE_KEYS 20000 // keys one compiled table can hold
#define TEV_MAX_VALUE_CHARS 1023 // characters of one value that a source can give
#define TEV_MAX_OPEN_MODES 14    // labels and comments a source holds open; more are dropped

// A table list entry: the name and the file offset of the table's block.
struct TableEntry {
    char _szName[TEV_TABLE_NAME_SIZE];  // NUL-padded, at most 7 characters
    UInt32 _nOffset;                    // block offset in the binary file; 0 when compiled
};

// The character block of one table.
class CDataArray {
public:
    CDataArray();
    ~CDataArray();
    CDataArray(const CDataArray&) = delete;
    CDataArray& operator=(const CDataArray&) = delete;

    // Allocates the block for nBytes of characters and reads it from the file position.
    bool readData(UInt32 nBytes, HANDLE hFile);
    // Allocates room for nCapacity characters (released first if any); none in use.
    bool allocate(UInt32 nCapacity);
    void release();
    // Exchanges the arrays and counts of the two blocks.
    void exchange(CDataArray* pOther);

    TevChar* _pData;    // owned array, or null
    UInt32 _nCount;     // characters in use
    UInt32 _nCapacity;  // characters the array holds
};

class TevFile {
public:
    TevFile();
    ~TevFile();
    TevFile(const TevFile&) = delete;
    TevFile& operator=(const TevFile&) = delete;

    // Container.
    bool openFile(const char* szFile);
    // As openFile, but never creates a file: for the jobs that promise to write nothing.
    bool openFileToRead(const char* szFile);
    // The result of the key list's readFile: false when it could not be read or is empty.
    bool loadKeys(const char* pszFile);
    int getTableId(const char* pszName) const;
    int getTableCount() const;
    KeyDatabase* getKeyDatabase();
    // Exchanges the key databases of the two archives (an update takes the translation's).
    void swapKeyDatabase(TevFile* pOther);
    const TevChar* getValue(const char* pszKey) const;
    void sortKeys(int iTable);
    static int cmpKeys(const void* pKey1, const void* pKey2);
    static int cmpTables(const void* pTable1, const void* pTable2);

    // Read access for the writers and the tests; null for an id out of range.
    const TableEntry* getTable(int iTable) const;
    const CKeyArray* getKeys(int iTable) const;
    const CDataArray* getData(int iTable) const;

    // Adds an empty table and returns its id. A 201st table or a name of 8 or more characters
    // is left out with a console warning naming it: the result is then -1.
    int addTable(const char* pszName);
    // Builds a table value by value (the update of a translation): room for nKeys keys and
    // nChars characters of text in table iTable, then each value appended with its key and
    // the comment line that the source writer puts before it (null for none; the text must
    // live as long as the archive). False when the room is short; nothing is then added.
    bool reserveTable(int iTable, UInt32 nKeys, UInt32 nChars);
    bool appendValue(int iTable, UInt32 nHash, const TevChar* pText, UInt32 nChars,
                     const char* pszNote);

    // Whether the last load read every byte it needed: false after a failed read or seek of
    // the archive (a damaged archive is read whole and gives warnings instead).
    bool wasReadWhole() const { return !_bReadFailed; }
    // Whether the last load gave a warning about damage to the archive (cut short, sizes or
    // offsets outside the file, table limits, text without a key): what was kept is sound,
    // but it is not the whole archive. The counts tell what the archive held and the load
    // left out.
    bool isDamaged() const { return _nDamageWarnings > 0; }
    UInt32 getTablesLeftOut() const { return _nTablesLeftOut; }
    UInt32 getKeysLeftOut() const { return _nKeysLeftOut; }

    // Names the file of each table for writeSource(szName) and prints the warnings about
    // names changed; getSourceFile gives the path, relative to where szName is taken, that
    // table iTable will be written to. writeSource plans itself when not planned for szName.
    void planSourceFiles(const char* szName);
    const char* getSourceFile(int iTable) const;

    // Binary archive format.
    bool loadBinaryData();
    bool writeBinaryData(const char* szFile, bool bWriteTabl);
    bool readTableList(UInt32 nBytes, HANDLE hFile);

    // Source compiler and writer.
    bool readTableSource(HANDLE hFile, const char* pszTable);
    // The source file that the next readTableSource reads, as the user can open it: named in
    // the location line of each of its warnings (without one, the line alone is given). Too
    // long a path is cut.
    void setSourcePath(const char* pszPath);
    // Keeps from now on, for each table compiled, its source's path and the line of each
    // value's label, for warnings found after the compilation.
    void keepSourceLines();
    // The source path (null when it had none) and the label's line of the compiled value
    // that starts at pValue; false when no line was kept for it.
    bool getSourceLine(const TevChar* pValue, const char** ppszPath, UInt32* pnLine) const;
    // The next readTableSource also gives the places of the labels of its stored keys into
    // pPlaces (used up by that call, as the source path is); null gives none.
    void setLabelPlaces(CLabelPlaces* pPlaces) { _pLabelPlaces = pPlaces; }
    bool writeSource(const char* szName);
    bool writeTableSource(HANDLE hFile, const char* pszTable);

private:
    class BinaryReader;  // the steps of loadBinaryData
    void sortTables();
    void addValue(int iTable, UInt32 nHash, const char* pValue, UInt32 nChars);
    // Writes table iTable, named pszTable, through out. Texts that no key points at, which
    // the reader has warned of, are passed over. Failed writes are the writer's to tell.
    void writeTableSource(CFileWriter& out, int iTable, const char* pszTable);

    bool openArchive(const char* szFile, bool bCreateMissing);

    HANDLE _hFile;                          // archive opened by openFile, or null
    TableEntry _aTables[TEV_MAX_TABLES];    // the table list; the id is the index
    UInt16 _nTableCount;                    // tables in use
    CKeyArray _aKeys[TEV_MAX_TABLES];       // keys of each table
    CDataArray _aData[TEV_MAX_TABLES];      // character block of each table
    KeyDatabase* _pKeyDatabase;             // owned; never null while the archive lives
    CValueNotes* _pNotes;                   // notes before each table's values; owned, or null
    CSourceLines* _pSourceLines;            // label lines of each compiled table; owned, or null
    char _szPath[MAX_PATH];                 // archive given to openFile, named by warnings
    bool _bListHeadKept;                    // readTableList kept its first entry as table 0
    bool _bReadFailed;                      // the last load met a failed read
    UInt32 _nDamageWarnings;                // warnings of the last load about damage
    UInt32 _nTablesLeftOut;                 // tables it listed that the last load left out
    UInt32 _nKeysLeftOut;                   // key entries in it that the last load left out
    char _szPlanned[MAX_PATH];              // the szName of the planned source files
    char _aszSourceFiles[TEV_MAX_TABLES][MAX_PATH];  // planned path of each table's source
    char _szSourcePath[MAX_PATH];           // source named by the compiler's warnings, or ""
    CLabelPlaces* _pLabelPlaces;            // where the next compile gives its labels, or null
};
