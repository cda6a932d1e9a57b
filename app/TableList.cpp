// The table listing. Characters are those of the texts, without their terminating 0s; a key
// counts as named when the key database (the key list, or the labels just compiled) has a
// name for it.
#include "app/TableList.h"

#include "core/SourceEncoding.h"
#include "archive/TevFile.h"
#include "core/Log.h"
#include "names/KeyDatabase.h"
#include "archive/MissionNames.h"

#include <cstdio>

namespace {

// Totals for one table, also summed across tables for the Total row: nKeys is the key array's
// count, nNamed the keys whose hash has a name in the key database, and nChars the nonzero
// characters of the table's block.
struct TableCounts {
    UInt32 nKeys;
    UInt32 nNamed;
    UInt32 nChars;
};

TableCounts countTable(TevFile* pFile, int iTable) {
    TableCounts counts = {0, 0, 0};
    const CKeyArray* pKeys = pFile->getKeys(iTable);
    const CDataArray* pData = pFile->getData(iTable);
    KeyDatabase* pNames = pFile->getKeyDatabase();
    counts.nKeys = pKeys->_nCount;
    for (UInt32 i = 0; i < pKeys->_nCount; ++i) {
        // Counts at most one per key, so nNamed never exceeds nKeys and the Unnamed column cannot
        // underflow.
        counts.nNamed += pNames->getKeyName(pKeys->_pKeys[i]._nHash) ? 1 : 0;
    }
    // A block with no array counts no characters. Every 0 in the block is skipped, so a block
    // "AB\0C\0" gives 3.
    for (UInt32 i = 0; pData->_pData && i < pData->_nCount; ++i) {
        counts.nChars += pData->_pData[i] != 0 ? 1 : 0;
    }
    return counts;
}

// bNames picks the layout and must match the header that printTableList chose, so the columns line
// up under their titles.
void printRow(const char* pszName, const TableCounts& counts, bool bNames, const char* pszTail) {
    if (bNames) {
        ConsolePrint("%-7s %7u %7u %8u %11u%s\n", pszName, static_cast<unsigned>(counts.nKeys),
                     static_cast<unsigned>(counts.nNamed),
                     static_cast<unsigned>(counts.nKeys - counts.nNamed),
                     static_cast<unsigned>(counts.nChars), pszTail);
    } else {
        ConsolePrint("%-7s %7u %11u%s\n", pszName, static_cast<unsigned>(counts.nKeys),
                     static_cast<unsigned>(counts.nChars), pszTail);
    }
}

}  // namespace

void printTableList(TevFile* pFile) {
    // The Named and Unnamed columns appear only when the key database holds at least one name;
    // without any, every key would show as unnamed.
    const bool bNames = pFile->getKeyDatabase()->getKeyCount() > 0;
    ConsolePrint(bNames ? "Table      Keys   Named  Unnamed  Characters  Title\n"
                        : "Table      Keys  Characters  Title\n");
    TableCounts total = {0, 0, 0};
    for (int i = 0; i < pFile->getTableCount(); ++i) {
        const char* pszName = pFile->getTable(i)->_szName;
        const TableCounts counts = countTable(pFile, i);
        total.nKeys += counts.nKeys;
        total.nNamed += counts.nNamed;
        total.nChars += counts.nChars;
        // Stays empty when the mission list has no title for the table, so the row ends after its
        // numbers.
        char szTail[1024] = "";
        const char* pszTitle = MissionNames::getTitle(pFile, pszName);
        if (pszTitle) {
            char szShown[1024];
            snprintf(szTail, sizeof(szTail), "  %s",
                     textForConsole(pszTitle, szShown, sizeof(szShown)));
        }
        printRow(pszName, counts, bNames, szTail);
    }
    // "  (%d tables)" fits in 32 bytes for any int; one table gives "  (1 table)".
    char szTables[32];
    snprintf(szTables, sizeof(szTables), "  (%d table%s)", pFile->getTableCount(),
             pFile->getTableCount() == 1 ? "" : "s");
    printRow("Total", total, bNames, szTables);
}
