// --compare REF TRANS: table by table, which keys of the game's archive the translation lacks
// and which it holds that the game no longer has, with --since also which texts the game
// changed; each text that both hold checked against the game's; then how far the translation
// covers the game. The translation is an archive or its sources, compiled in memory; nothing
// is written.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "core/Log.h"
#include "translation/ArchiveCompare.h"
#include "translation/TranslationStats.h"

namespace {

// The statistics of every table of the game and of every table that only the translation has.
void printCoverage(const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                   const char* pszTrans, const TevFile* pOld) {
    TablePairs pairs;
    pairTables(pRef, pszRef, pTrans, pszTrans, &pairs);
    TranslationStats stats = {};
    for (int i = 0; i < pRef->getTableCount(); ++i) {
        const int iOld = pOld ? pOld->getTableId(pRef->getTable(i)->_szName) : -1;
        addTableStats(pRef, i, pTrans, pairs._aRefToTrans[i], pOld, iOld, &stats);
    }
    for (int i = 0; i < pTrans->getTableCount(); ++i) {
        if (pairs._aTransToRef[i] < 0) {
            addTableStats(nullptr, -1, pTrans, i, nullptr, -1, &stats);
        }
    }
    printStats(stats);
}

}  // namespace

JobOutcome runCompareJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    TevFile* pReference = new TevFile;
    TevFile* pOld = line.szSince[0] != '\0' ? new TevFile : nullptr;
    inputs.Load(pFile, pReference, pOld);
    inputs.RefuseDamaged("nothing is compared");
    bool bDone = true;
    if (inputs.IsWhole() && pOld && !sharesKeys(pOld, pReference)) {
        ConsolePrint(
            "Warning: '%s' shares no key with '%s', it is not an earlier version of "
            "the game!",
            line.szSince, line.szReference);
        bDone = false;
    }
    if (bDone && inputs.IsWhole() && !hasTevExtension(line.szFile)) {
        bDone = compileSources(pFile, line, &inputs);
    }
    if (bDone && inputs.IsWhole()) {
        bDone = compareArchives(pReference, line.szReference, pFile, line.szFile,
                                pFile->getKeyDatabase(), pOld, line.szSince);
        // A text that would garble or crash the game fails the comparison as a missing one does.
        bDone = checkTexts(pReference, pFile, line) == 0 && bDone;
        printCoverage(pReference, line.szReference, pFile, line.szFile, pOld);
    }
    delete pReference;
    delete pOld;
    return finishJob(pFile, line, &inputs, bDone && inputs.IsWhole());
}
