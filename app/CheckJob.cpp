// --check: the sources compiled (or the archive loaded) as usual, nothing written; with --ref
// each text is also checked against the game's archive. The run fails on any warning, the
// marks of an update still in the sources included, so that a mod's build can use it as a gate.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/ArchiveHeader.h"
#include "archive/TevFile.h"
#include "translation/MarkCheck.h"
#include "translation/SourceSet.h"

JobOutcome runCheckJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    TevFile* pReference = line.bRef ? new TevFile : nullptr;
    inputs.Load(pFile, pReference);
    if (pReference) {
        // The warnings of the checks name the line of each text's label, as the compiler's do.
        pFile->keepSourceLines();
    }
    const bool bArchive = line.bDecompile || hasArchiveHeader(line.szFile);
    const bool bDone = bArchive ? decompileArchive(pFile, line, &inputs)
                                       : compileSources(pFile, line, &inputs);
    if (pReference && inputs.IsWhole()) {
        checkTexts(pReference, pFile, line);
    }
    delete pReference;
    // The marks of an update still in the sources are warnings too: they gate the build.
    if (bDone && inputs.IsWhole() && !line.bDecompile && !hasTevExtension(line.szFile)) {
        CSourceSet sources;
        if (sources.Load(line.szFile, nullptr)) {
            checkSourceMarks(sources, true, false);
        }
    }
    return finishJob(pFile, line, &inputs, bDone);
}
