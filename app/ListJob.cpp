// --list: the tables of an archive as loaded, or of what the compilation of the sources
// would give; nothing is written.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/TevFile.h"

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
    return finishJob(pFile, line, &inputs, bDone);
}
