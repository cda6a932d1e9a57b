// --list: the tables of an archive as loaded, or of what the compilation of the sources
// would give; nothing is written.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "translation/MarkCheck.h"
#include "translation/SourceSet.h"

JobOutcome runListJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    inputs.Load(pFile, nullptr);
    bool bDone = true;
    if (isArchiveInput(line.szFile)) {
        // The archive is listed as loaded, not compiled as a source.
        bDone = inputs.IsWhole();
    } else if (line.bDecompile) {
        bDone = decompileArchive(pFile, line, &inputs);
    } else {
        bDone = compileSources(pFile, line, &inputs);
    }
    // Sources: after their tables, how many texts of each carry the marks of an update.
    CSourceSet sources;
    const bool bMarks = bDone && inputs.IsWhole() && !hasTevExtension(line.szFile) &&
                        !line.bDecompile && sources.Load(line.szFile, nullptr);
    const JobOutcome eOutcome = finishJob(pFile, line, &inputs, bDone);
    if (bMarks) {
        checkSourceMarks(sources, false, true);
    }
    return eOutcome;
}
