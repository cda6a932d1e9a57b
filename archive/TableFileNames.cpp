// Table names made into file names: what neither Linux nor Windows lets a file name hold is
// replaced, and names that only letter case tells apart are told apart by a number.
#include "archive/TableFileNames.h"

#include "platform/AsciiText.h"
#include "core/Log.h"

#include <cstdio>
#include <cstring>

namespace {

const int FOLDER_NAME_SIZE = TEV_FOLDER_NAME_SIZE;

bool isNameUsed(const TableFileNames& used, const char* pszName) {
    for (int i = 0; i < used.nCount; ++i) {
        if (EqualsNoCase(used.aszNames[i], pszName)) {
            return true;
        }
    }
    return false;
}

// Characters that no file name may hold, here or on Windows, besides control characters.
bool isForbiddenInName(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || strchr("\\/:*?\"<>|", c) != nullptr;
}

// Names that Windows takes for a device whatever their extension: "CON.txt" is the console.
bool isDeviceName(const char* pszName) {
    static const char* const s_apszDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* pszDevice : s_apszDevices) {
        if (EqualsNoCase(pszName, pszDevice)) {
            return true;
        }
    }
    // COM1 to COM9 and LPT1 to LPT9.
    if (strlen(pszName) != 4 || pszName[3] < '1' || pszName[3] > '9') {
        return false;
    }
    char szPort[4];
    memcpy(szPort, pszName, 3);
    szPort[3] = '\0';
    return EqualsNoCase(szPort, "COM") || EqualsNoCase(szPort, "LPT");
}

// The table name made fit for a file name inside the output folder: every separator, drive
// colon, control character or other character that a file name cannot hold becomes '_', and
// so does each dot of the names "." and ".."; a device name gets a '_' behind it. True when
// anything was changed.
bool makeSafeName(char* pszSafe, const char* pszTable) {
    bool bChanged = false;
    const bool bDots = strcmp(pszTable, ".") == 0 || strcmp(pszTable, "..") == 0;
    size_t i = 0;
    for (; pszTable[i] != '\0' && i + 1 < FOLDER_NAME_SIZE; ++i) {
        const bool bReplace = bDots || isForbiddenInName(pszTable[i]);
        pszSafe[i] = bReplace ? '_' : pszTable[i];
        bChanged = bChanged || bReplace;
    }
    pszSafe[i] = '\0';
    if (isDeviceName(pszSafe) && i + 2 < FOLDER_NAME_SIZE) {
        pszSafe[i] = '_';
        pszSafe[i + 1] = '\0';
        bChanged = true;
    }
    return bChanged;
}

// The table name as a warning shows it: characters that are not printable as \xNN.
void makeShownName(char* pszShown, size_t nSize, const char* pszTable) {
    size_t nUsed = 0;
    pszShown[0] = '\0';
    for (const char* p = pszTable; *p != '\0' && nUsed + 5 < nSize; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            nUsed += static_cast<size_t>(snprintf(pszShown + nUsed, nSize - nUsed, "\\x%02X", c));
        } else {
            pszShown[nUsed++] = *p;
            pszShown[nUsed] = '\0';
        }
    }
}

}  // namespace

// A table named like one written before, whatever the case, would overwrite that file, so it
// gets a number behind its name (its id, or the next free one).
void makeTableFileName(char* pszFile, TableFileNames& used, const char* pszTable, int iTable,
                       const char* pszExtension) {
    char szSafe[FOLDER_NAME_SIZE];
    if (makeSafeName(szSafe, pszTable)) {
        char szShown[4 * FOLDER_NAME_SIZE + 8];
        makeShownName(szShown, sizeof(szShown), pszTable);
        ConsolePrint("Warning: Table name '%s' cannot name a file as it stands, writing the "
                     "table to '%s%s'!",
                     szShown, szSafe, pszExtension);
    }
    char* pszBase = used.aszNames[used.nCount];
    snprintf(pszBase, FOLDER_NAME_SIZE, "%s", szSafe);
    for (int nSuffix = iTable; isNameUsed(used, pszBase); ++nSuffix) {
        char szNumbered[FOLDER_NAME_SIZE + 16];
        snprintf(szNumbered, sizeof(szNumbered), "%s_%d", szSafe, nSuffix);
        snprintf(pszBase, FOLDER_NAME_SIZE, "%.*s", FOLDER_NAME_SIZE - 1, szNumbered);
    }
    ++used.nCount;
    snprintf(pszFile, MAX_PATH, "%s%s", pszBase, pszExtension);
    if (strcmp(pszBase, szSafe) != 0) {
        ConsolePrint("Warning: Table '%s' is named like a table written before, writing it to "
                     "'%s'!",
                     szSafe, pszFile);
    }
}
