// --compare REF TRANS: table by table, which keys of the game's archive the translation lacks
// and which it holds that the game no longer has, then each text that both hold checked
// against the game's; nothing is written.
#include "app/Jobs.h"

#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "translation/ArchiveCompare.h"

JobOutcome runCompareJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    TevFile* pReference = new TevFile;
    inputs.Load(pFile, pReference);
    inputs.RefuseDamaged("nothing is compared");
    bool bDone = true;
    if (inputs.IsWhole()) {
        bDone = compareArchives(pReference, line.szReference, pFile, line.szFile,
                                pFile->getKeyDatabase());
        // A text that would garble or crash the game fails the comparison as a missing one does.
        bDone = checkTexts(pReference, pFile, line) == 0 && bDone;
    }
    delete pReference;
    return finishJob(pFile, line, &inputs, bDone && inputs.IsWhole());
}
