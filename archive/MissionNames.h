#pragma once
// Mission titles: the mission list pairs table names with the label of their title string.

#include "archive/TevChar.h"

class TevFile;

#define MISSION_MAX_RECORDS 256

class MissionNames {
public:
    struct Entry {
        char _szTable[8];     // table name, NUL-terminated, at most 7 characters
        char _szTitleKey[8];  // label of the title string, NUL-terminated, at most 7 characters
    };

    // Fills the title table from the mission list file; false when it cannot be opened or a
    // read fails.
    static bool loadNames(const char* pszFile);
    // The table's title in the conversion buffer of TevCharToChar, or null without a record.
    static const char* getTitle(TevFile* pFile, const char* pszTable);
    // The table's title as archive text, whole: null without a record, the empty text when no
    // table holds the record's label. Points into pFile's values or a constant.
    static const TevChar* getTitleText(TevFile* pFile, const char* pszTable);
};
