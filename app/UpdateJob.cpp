// --update REF TRANS: the translation's sources written again with the game's new texts added
// at the end of each table and the texts the game no longer has marked. The translated texts
// are checked against the game's and warned about, never changed.
#include "app/Jobs.h"

#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "translation/ArchiveCompare.h"

JobOutcome runUpdateJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    TevFile* pReference = new TevFile;
    inputs.Load(pFile, pReference);
    inputs.RefuseDamaged("nothing is written");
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
