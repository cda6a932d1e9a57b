// Updating each of a translator's sources and writing those that change.
#include "translation/SourceSetUpdate.h"

#include "translation/ArchiveCompare.h"
#include "archive/TevFile.h"
#include "platform/AsciiText.h"
#include "core/Log.h"
#include "core/OutputFile.h"
#include "translation/ByteBuffer.h"
#include "translation/SourceSet.h"
#include "translation/SourceUpdate.h"

#include <cstdio>
#include <cstring>

namespace {

// Whether a table name from the game's archive can name a new source as it stands: letters,
// digits, '_' and '-' only, and no device name of Windows.
bool isPlainFileName(const char* pszName) {
    // An empty name would give the path "FOLDER/.txt" in updateSourceSet, so it is refused before
    // any character is looked at.
    if (pszName[0] == '\0') {
        return false;
    }
    for (const char* p = pszName; *p; ++p) {
        const char c = *p;
        const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bPlain) {
            return false;
        }
    }
    // Only names made of letters, digits, '_' and '-' reach this check.
    static const char* const s_apszDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* pszDevice : s_apszDevices) {
        if (EqualsNoCase(pszName, pszDevice)) {
            return false;
        }
    }
    // A port name has exactly four characters, the last a digit from 1 to 9: "COM3" and "lpt1" are
    // refused, while "COM0" and "COM10" pass.
    const bool bPort = strlen(pszName) == 4 && pszName[3] >= '1' && pszName[3] <= '9' &&
                       (strncmp(pszName, "COM", 3) == 0 || strncmp(pszName, "LPT", 3) == 0 ||
                        strncmp(pszName, "com", 3) == 0 || strncmp(pszName, "lpt", 3) == 0);
    return !bPort;
}

// The table of the old version named like the new one's, or -1.
int oldTable(const TevFile* pOld, const TevFile* pNew, int iNew) {
    // Tables are paired by name. With no old archive, or no game table for this source (iNew
    // negative), the result is -1 without asking pOld.
    return pOld && iNew >= 0 ? pOld->getTableId(pNew->getTable(iNew)->_szName) : -1;
}

// The totals sum every source, and _bLeftOut stays set once any source has left texts out.
void addCounts(UpdateTotals* pTotals, const SourceUpdateCounts& counts) {
    for (int k = 0; k < MARK_KIND_COUNT; ++k) {
        pTotals->_anMarks[k] += counts._anMarks[k];
    }
    pTotals->_nTaken += counts._nTaken;
    pTotals->_nAppended += counts._nAppended;
    pTotals->_bLeftOut = pTotals->_bLeftOut || counts._bLeftOut;
}

// Writes the updated source whole over pszPath, keeping the old one as a backup. True when
// written; a failure is printed by the output.
bool writeSource(const char* pszPath, const CByteBuffer& bytes, const SourceUpdateCounts& counts,
                 bool bWrite) {
    // The line is printed whether or not bWrite holds, so a dry run reports the same counts that a
    // real run would write.
    ConsolePrint(
        "%s '%s': %u changed in the game, %u not yet translated (%u appended), %u no "
        "longer in the game",
        bWrite ? "Writing" : "Would write", pszPath,
        static_cast<unsigned>(counts._anMarks[MARK_CHANGED]),
        static_cast<unsigned>(counts._anMarks[MARK_NOT_TRANSLATED]),
        static_cast<unsigned>(counts._nAppended),
        static_cast<unsigned>(counts._anMarks[MARK_GONE]));
    // In a dry run the source counts as written, so the dry run alone never makes updateSourceSet
    // return false.
    if (!bWrite) {
        return true;
    }
    COutputFile output;
    const UInt32 nError = output.Open(pszPath, OUTPUT_KEEP_BACKUP | OUTPUT_UPDATES_TARGET);
    if (nError != 0) {
        ConsoleLog.PrintError("Failed to open '%s' for writing!", pszPath);
        return false;
    }
    output.Writer().Write(bytes.GetData(), bytes.GetSize());
    // The result of Commit decides whether this source counts as written.
    return output.Commit();
}

}  // namespace

bool updateSourceSet(const CSourceSet& sources, const char* pszSources, const TevFile* pTrans,
                     const TevFile* pNew, const char* pszNew, const TevFile* pOld,
                     KeyDatabase* pNames, bool bUtf8, bool bWrite, UpdateTotals* pTotals) {
    // The totals are cleared here, so they describe this call alone.
    memset(pTotals, 0, sizeof(*pTotals));
    TablePairs pairs;
    // pairs maps in both directions: _aTransToRef gives the game table for each translation table,
    // and _aRefToTrans gives the translation table for each game table, negative where there is no
    // partner.
    pairTables(pNew, pszNew, pTrans, pszSources, &pairs);
    bool bWritten = true;
    for (int i = 0; i < sources.GetCount(); ++i) {
        const int iTrans = sources.GetTable(i);
        // A source that compiled into no table has nothing to compare, so the file is left as it
        // is.
        if (iTrans < 0) {
            continue;
        }
        // iNew is negative when the game no longer has the table. newTexts then holds no key, so
        // decideEdit marks every label as gone.
        const int iNew = pairs._aTransToRef[iTrans];
        const SourceUpdateTables tables = {pTrans, iTrans, sources.GetPlaces(i),       pNew,
                                           iNew,   pOld,   oldTable(pOld, pNew, iNew), pNames};
        CByteBuffer updated;
        SourceUpdateCounts counts;
        updateSource(sources.GetBytes(i), sources.GetSize(i), tables, bUtf8,
                     pTrans->getTable(iTrans)->_szName, sources.GetPath(i), &updated, &counts);
        addCounts(pTotals, counts);
        // A source is written only when its bytes differ from the update's result. Two empty
        // buffers count as the same without memcmp.
        const bool bSame = updated.GetSize() == sources.GetSize(i) &&
                           (updated.GetSize() == 0 ||
                            memcmp(updated.GetData(), sources.GetBytes(i), updated.GetSize()) == 0);
        if (!bSame) {
            // bWritten comes second so that writeSource still runs for every later changed source
            // after a failure. Put first, it would short-circuit and skip those writes.
            bWritten = writeSource(sources.GetPath(i), updated, counts, bWrite) && bWritten;
            // The count includes dry-run sources that would be written and writes that failed.
            ++pTotals->_nWritten;
        }
    }
    // A table that only the game has: a new source of the folder, all its texts new.
    for (int iNew = 0; iNew < pNew->getTableCount(); ++iNew) {
        if (pairs._aRefToTrans[iNew] >= 0) {
            continue;
        }
        const char* pszTable = pNew->getTable(iNew)->_szName;
        if (!sources.IsFolder()) {
            // One source file holds the table MAIN alone, by choice.
            ConsolePrint(
                "Table '%s' of '%s' has no source here, one source file holds MAIN "
                "only.",
                pszTable, pszNew);
            continue;
        }
        if (!isPlainFileName(pszTable)) {
            ConsolePrint(
                "Warning: Table name '%s' of '%s' cannot name a source, the table is "
                "not added!",
                pszTable, pszNew);
            pTotals->_bLeftOut = true;
            continue;
        }
        char szPath[2 * MAX_PATH + 16];
        snprintf(szPath, sizeof(szPath), "%s/%s.txt", sources.GetFolder(), pszTable);
        // There is no translation and no label place, so the update loop copies no label edits,
        // and the new file is what updateSource appends from the game's table.
        const SourceUpdateTables tables = {
            nullptr, -1, nullptr, pNew, iNew, pOld, oldTable(pOld, pNew, iNew), pNames};
        CByteBuffer updated;
        SourceUpdateCounts counts;
        updateSource("", 0, tables, bUtf8, pszTable, szPath, &updated, &counts);
        addCounts(pTotals, counts);
        // A new source is written even if updateSource leaves it empty.
        bWritten = writeSource(szPath, updated, counts, bWrite) && bWritten;
        ++pTotals->_nWritten;
    }
    // This is false only when a write was tried and failed. A table skipped for its name sets
    // _bLeftOut instead.
    return bWritten;
}
