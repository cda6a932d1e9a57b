// --check: the sources compiled (or the archive loaded) as usual, nothing written; the run
// fails on any warning, so that a mod's build can use it as a gate.
#include "app/Jobs.h"

#include "app/RunInputs.h"
#include "archive/ArchiveHeader.h"
#include "archive/TevFile.h"

JobOutcome runCheckJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    inputs.Load(pFile, nullptr);
    const bool bArchive = line.bDecompile || hasArchiveHeader(line.szFile);
    const bool bDone = bArchive ? decompileArchive(pFile, line, &inputs)
                                       : compileSources(pFile, line, &inputs);
    return finishJob(pFile, line, &inputs, bDone);
}
