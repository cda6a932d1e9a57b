#pragma once
// The translator's own sources of an update or a comparison, compiled as a compile takes them:
// one source file as the table MAIN, or a folder of sources (its MAIN.txt as MAIN, then every
// other .txt file as a table named after the file, in the order of the folder listing). Each
// source keeps its bytes as read and the places of its labels, which the update needs.

#include "archive/LabelPlaces.h"
#include "archive/TevFile.h"
#include "core/Types.h"

class CSourceSet {
public:
    CSourceSet();
    ~CSourceSet();
    CSourceSet(const CSourceSet&) = delete;
    CSourceSet& operator=(const CSourceSet&) = delete;

    // Reads and compiles the sources of pszInput, a file or a folder, into new tables of
    // pFile (null: read only). False, with the error and its reason printed, when the input
    // is neither a file nor a folder with a MAIN.txt, or a source could not be read whole.
    bool Load(const char* pszInput, TevFile* pFile);

    bool IsFolder() const { return _bFolder; }
    const char* GetFolder() const { return _szFolder; }
    int GetCount() const { return _nSources; }
    // Source i: its path as the user can open it ("FOLDER/NAME.txt", or the file as given),
    // its table in the archive (-1 when it could take none), its bytes and its labels.
    const char* GetPath(int i) const { return _aSources[i].szPath; }
    const char* GetTableName(int i) const { return _aSources[i].szTable; }
    int GetTable(int i) const { return _aSources[i].iTable; }
    const char* GetBytes(int i) const { return _aSources[i].pBytes; }
    UInt32 GetSize(int i) const { return _aSources[i].nBytes; }
    const CLabelPlaces* GetPlaces(int i) const { return &_aSources[i].places; }

private:
    struct Source {
        char szPath[2 * MAX_PATH];
        char szTable[MAX_PATH];  // the table it gives: MAIN, or the file's name
        int iTable;
        char* pBytes;  // owned
        UInt32 nBytes;
        CLabelPlaces places;
    };
    bool loadSource(const char* pszPath, const char* pszTable, TevFile* pFile);

    Source* _aSources;  // owned, TEV_MAX_TABLES of them
    int _nSources;
    bool _bFolder;
    char _szFolder[MAX_PATH];
};
