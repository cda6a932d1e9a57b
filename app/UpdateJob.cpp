// --update REF TRANS: of an archive, the translation's sources written again with the game's
// new texts added at the end of each table and the texts the game no longer has marked; of
// the translator's own sources (a folder or a file), those sources edited in place: marks
// before the labels that need a look and the game's new texts appended, every other byte kept.
// The translated texts are checked against the game's and warned about, never changed.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "app/WarningCount.h"
#include "archive/TevFile.h"
#include "core/Log.h"
#include "translation/ArchiveCompare.h"
#include "translation/SourceSet.h"
#include "translation/SourceSetUpdate.h"

namespace {

JobOutcome updateArchive(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    TevFile* pReference = new TevFile;
    inputs.Load(pFile, pReference);
    inputs.RefuseDamaged("nothing is written");
    if (line.szSince[0] != '\0') {
        ConsolePrint("Warning: '--since' marks changed texts in sources only; the update of the "
                     "archive '%s' marks none!",
                     line.szFile);
    }
    if (inputs.IsWhole()) {
        checkTexts(pReference, pFile, line);
        // The update is decompiled in place of the translation, named by the same list.
        TevFile* pUpdate = new TevFile;
        buildUpdate(pUpdate, pReference, line.szReference, pFile, line.szFile);
        pUpdate->swapKeyDatabase(pFile);
        delete pFile;
        pFile = pUpdate;
    }
    delete pReference;
    // Under --list the update is listed as built, not written.
    const bool bDone = line.bList ? inputs.IsWhole() : decompileArchive(pFile, line, &inputs);
    return finishJob(pFile, line, &inputs, bDone);
}

// Reads the sources and updates them; false when a source could not be read or written, or
// the old version is none of the new one. Nothing is written unless every input was read.
bool updateSources(TevFile* pFile, const TevFile* pReference, const TevFile* pOld,
                   const CommandLine& line, CRunInputs* pInputs) {
    if (!pInputs->IsWhole()) {
        ConsoleLog.PrintError("No source is updated!\n");
        return false;
    }
    if (pReference->getTableCount() < 1) {
        // Every text would be marked as gone from the game.
        ConsoleLog.PrintError("'%s' holds no table, no source is updated!\n", line.szReference);
        return false;
    }
    if (pOld && !sharesKeys(pOld, pReference)) {
        ConsolePrint(
            "Warning: '%s' shares no key with '%s', it is not an earlier version of "
            "the game!",
            line.szSince, line.szReference);
        ConsoleLog.PrintError("No source is updated!\n");
        return false;
    }
    const unsigned nWarningsBefore = warningCount();
    CSourceSet sources;
    // The checks of the texts name the line of each label, as the compiler's warnings do.
    pFile->keepSourceLines();
    pInputs->Take(sources.Load(line.szFile, pFile));
    // A source is no output of the run (the key list of --writekeys).
    for (int i = 0; i < sources.GetCount(); ++i) {
        pInputs->Take(pInputs->GetFiles()->AddInput(sources.GetPath(i), false));
    }
    if (!pInputs->IsWhole()) {
        ConsoleLog.PrintError("No source is updated!\n");
        return false;
    }
    if (warningCount() > nWarningsBefore) {
        ConsolePrint("The sources have warnings: the update takes them as the compiler does.\n");
    }
    checkTexts(pReference, pFile, line);
    UpdateTotals totals;
    const bool bWritten =
        updateSourceSet(sources, line.szFile, pFile, pReference, line.szReference, pOld,
                        pFile->getKeyDatabase(), line.bUtf8, line.writesFiles(), &totals);
    ConsolePrint(
        "Updated %u sources: %u changed in the game, %u not yet translated (%u appended), %u "
        "no longer in the game\n",
        totals._nWritten, totals._anMarks[MARK_CHANGED], totals._anMarks[MARK_NOT_TRANSLATED],
        totals._nAppended, totals._anMarks[MARK_GONE]);
    return bWritten && !totals._bLeftOut;
}

}  // namespace

JobOutcome runUpdateJob(const CommandLine& line) {
    if (hasTevExtension(line.szFile)) {
        return updateArchive(line);
    }
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    TevFile* pReference = new TevFile;
    TevFile* pOld = line.szSince[0] != '\0' ? new TevFile : nullptr;
    inputs.Load(pFile, pReference, pOld);
    inputs.RefuseDamaged("no source is updated");
    const bool bDone = updateSources(pFile, pReference, pOld, line, &inputs);
    delete pReference;
    delete pOld;
    return finishJob(pFile, line, &inputs, bDone);
}
