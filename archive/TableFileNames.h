#pragma once
// The names of the files that hold an archive's tables in one output folder: each table's
// name made fit for a file name, and different from every name given before in that folder.

#include "archive/TevFile.h"

#define TEV_FOLDER_NAME_SIZE 16  // a table's file name in a folder, without its extension

// The base names of the files given in one folder so far.
struct TableFileNames {
    char aszNames[TEV_MAX_TABLES][TEV_FOLDER_NAME_SIZE];
    int nCount;
};

// The file name (MAX_PATH bytes at pszFile) of table iTable named pszTable: its name made safe
// (separators, drive colons, control characters and the like as '_', a device name with '_'
// behind it) with pszExtension (".txt", ".po") behind it. A name given before, whatever the
// case, gets a number behind it. Each change is said in a warning.
void makeTableFileName(char* pszFile, TableFileNames& used, const char* pszTable, int iTable,
                       const char* pszExtension);
