#pragma once
// The export for translators' tools: one PO file per table of the game's archive (the
// reference), each text of the game beside the translation's text for the same key, the
// texts that the game changed since an older version marked fuzzy with the text they had,
// and the keys that only the translation holds kept as obsolete entries.

#include "archive/TevFile.h"

class KeyDatabase;

class CPoExport {
public:
    // The archives stay the caller's; pTrans null exports templates (.pot) with empty
    // translations, pOld null marks no text as changed. The names are given for warnings.
    CPoExport(TevFile* pRef, const char* pszRef, TevFile* pTrans, const char* pszTrans,
              TevFile* pOld, const char* pszOld, KeyDatabase* pNames);
    CPoExport(const CPoExport&) = delete;
    CPoExport& operator=(const CPoExport&) = delete;

    // Names the file of each table of the reference: its name made safe as for decompiled
    // sources, with ".po" (".pot" for templates). Table iTable's file is getFile(iTable).
    void plan();
    int getFileCount() const;
    const char* getFile(int iTable) const;

    // Writes the planned files into the existing folder pszFolder, each replaced whole and
    // an existing file that would change first kept as a .bak. pszLanguage (null or empty
    // for none) goes into the headers. False when a file was not written whole.
    bool write(const char* pszFolder, const char* pszLanguage);
    // Characters written that an import would not give back unchanged.
    UInt32 getChangedCount() const { return _nChanged; }

private:
    void writeTable(CFileWriter& out, int iRef, const char* pszLanguage);

    TevFile* _pRef;             // the game's archive
    const char* _pszRef;        // its name
    TevFile* _pTrans;           // the translation, or null
    const char* _pszTrans;      // its name
    TevFile* _pOld;             // the game's older archive, or null
    const char* _pszOld;        // its name
    KeyDatabase* _pNames;       // names the keys
    int _aTransTable[TEV_MAX_TABLES];  // the translation's table of each reference table, or -1
    int _aOldTable[TEV_MAX_TABLES];    // the older archive's table of each, or -1
    char _aszFiles[TEV_MAX_TABLES][MAX_PATH];  // the planned file of each reference table
    UInt32 _nChanged;           // characters that do not come back unchanged
};
