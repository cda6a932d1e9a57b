// Mission titles: the process-wide title table, filled from the mission list file, and the
// lookup of a table's title in the archive's own values.
#include "archive/MissionNames.h"

#include "core/SourceEncoding.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/Report.h"

#include <cstdio>
#include <cstring>

namespace {

const UInt32 LINE_SIZE = 256;   // readTextLine's line buffer
const UInt32 FIELD_CHARS = 7;   // a record field: at most 7 characters and its NUL

// The records in use come first; the first one with an empty table name ends the list.
MissionNames::Entry s_aEntries[MISSION_MAX_RECORDS];

// The title of a record whose label is in no table of the archive.
const TevChar s_szNoTitle[1] = {0};

// One field of a mission list line: where it starts in the line and how long it is.
struct LineField {
    const char* pszStart;
    UInt32 nChars;
};

bool isFieldChar(char c) {
    return c != 0 && strchr(" \t=;/\r\n", c) == nullptr;
}

bool isGapChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads a field of at least one character at *ppszPos and moves past it.
bool readField(const char** ppszPos, LineField* pField) {
    const char* pszPos = *ppszPos;
    pField->pszStart = pszPos;
    while (isFieldChar(*pszPos)) {
        ++pszPos;
    }
    pField->nChars = static_cast<UInt32>(pszPos - pField->pszStart);
    *ppszPos = pszPos;
    return pField->nChars > 0;
}

// Matches "TABLE = LABEL": the table name from the line's first byte, any blanks, tabs or
// line ends around the equals sign, then the label. Both end at a blank, tab, '=', ';', '/'
// or line end; whatever follows the label (a comment, say) is ignored.
bool matchLine(const char* pszLine, LineField* pTable, LineField* pKey) {
    const char* pszPos = pszLine;
    if (!readField(&pszPos, pTable)) {
        return false;
    }
    while (isGapChar(*pszPos)) {
        ++pszPos;
    }
    if (*pszPos != '=') {
        return false;
    }
    ++pszPos;
    while (isGapChar(*pszPos)) {
        ++pszPos;
    }
    return readField(&pszPos, pKey);
}

void copyField(char* pszDest, const LineField& field) {
    memcpy(pszDest, field.pszStart, field.nChars);
    pszDest[field.nChars] = 0;
}

// Takes one line into the next free record; false (with a warning naming the line) when the
// line gives no record.
bool takeLine(const char* pszFile, UInt32 nLine, const char* pszLine, int nRecords) {
    LineField table;
    LineField key;
    if (!matchLine(pszLine, &table, &key)) {
        ConsolePrint("Warning: Line %u of '%s' does not pair a table with a title label, "
                     "skipped!",
                     nLine, pszFile);
        PrintLocation(pszFile, nLine);
        return false;
    }
    const LineField& longField = table.nChars > FIELD_CHARS ? table : key;
    if (longField.nChars > FIELD_CHARS) {
        ConsolePrint("Warning: Line %u of '%s': name '%.*s' is longer than 7 characters, "
                     "skipped!",
                     nLine, pszFile, static_cast<int>(longField.nChars), longField.pszStart);
        PrintLocation(pszFile, nLine);
        return false;
    }
    if (nRecords >= MISSION_MAX_RECORDS) {
        ConsolePrint("Warning: Line %u of '%s': more than %d missions, table '%.*s' left out!",
                     nLine, pszFile, MISSION_MAX_RECORDS, static_cast<int>(table.nChars),
                     table.pszStart);
        PrintLocation(pszFile, nLine);
        return false;
    }
    MissionNames::Entry& entry = s_aEntries[nRecords];
    memset(&entry, 0, sizeof(entry));
    copyField(entry._szTable, table);
    copyField(entry._szTitleKey, key);
    return true;
}

}  // namespace

// Records are filled from the first one on; a line that does not match, or whose fields do
// not fit a record, takes none, so every record before the end of the list names a table.
// A list cut by a failed read is no list: the error is printed and the result is false.
bool MissionNames::loadNames(const char* pszFile) {
    ASSERT(pszFile);
    if (!pszFile) {
        return false;
    }
    HANDLE hFile = _INVALID_HANDLE;
    if (openFileHandle(&hFile, pszFile, FILE_MODE_READ) != 0 || hFile == _INVALID_HANDLE) {
        return false;
    }
    int nRecords = 0;
    UInt32 nLine = 0;
    char szLine[LINE_SIZE];
    char szWhat[300];
    snprintf(szWhat, sizeof(szWhat), "mission list '%s'", pszFile);
    bool bReadFailed = false;
    while (readTextLine(hFile, szLine, &bReadFailed) != 0) {
        ++nLine;
        const UInt32 nBytes = static_cast<UInt32>(strlen(szLine));
        if (isUtf8Text()) {
            szLine[convertUtf8ToCp1252(szLine, nBytes, szWhat, pszFile, nLine)] = 0;
        } else if (nLine == 1 && nBytes >= 3 && memcmp(szLine, "\xEF\xBB\xBF", 3) == 0) {
            // The byte order mark would be taken into the first table name.
            ConsolePrint("Warning: Mission list '%s' starts with a UTF-8 byte order mark, but it "
                         "is read as Windows-1252: give --utf8 to read it as UTF-8!",
                         pszFile);
            PrintLocation(pszFile, nLine);
        }
        const char cFirst = szLine[0];
        if (cFirst == ';' || cFirst == '\r' || cFirst == '\n' || cFirst == 0) {
            continue;
        }
        if (takeLine(pszFile, nLine, szLine, nRecords)) {
            ++nRecords;
        }
    }
    // A list shorter than one loaded before ends after its own records.
    if (nRecords < MISSION_MAX_RECORDS) {
        memset(&s_aEntries[nRecords], 0, sizeof(s_aEntries[nRecords]));
    }
    CloseHandle(hFile);
    if (bReadFailed) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszFile);
        return false;
    }
    ConsolePrint("Mission keys was successfully loaded (%d total)\n", nRecords);
    return true;
}

const TevChar* MissionNames::getTitleText(TevFile* pFile, const char* pszTable) {
    ASSERT(pFile && pszTable);
    if (!pFile || !pszTable) {
        return nullptr;
    }
    for (int i = 0; i < MISSION_MAX_RECORDS; ++i) {
        const Entry& entry = s_aEntries[i];
        if (entry._szTable[0] == 0) {
            return nullptr;
        }
        if (strcmp(entry._szTable, pszTable) == 0) {
            const TevChar* pszTitle = pFile->getValue(entry._szTitleKey);
            return pszTitle ? pszTitle : s_szNoTitle;
        }
    }
    return nullptr;
}

const char* MissionNames::getTitle(TevFile* pFile, const char* pszTable) {
    ASSERT(pFile && pszTable);
    if (!pFile || !pszTable) {
        return nullptr;
    }
    const TevChar* pszTitle = getTitleText(pFile, pszTable);
    return pszTitle ? TevCharToChar(pszTitle) : nullptr;
}
