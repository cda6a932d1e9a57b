#pragma once
// The jobs of the tool, one file each, and what they share: each takes the command line and
// says whether the run did what it was asked.

#include "app/CommandLine.h"

class CRunInputs;
class TevFile;

enum JobOutcome {
    JOB_DONE,   // every input read, every output written
    JOB_FAILED  // an input was not read whole, or an output not written
};

// Says which input it opens, runs the job that the command line asks for, and ends with
// "Done!", behind which a damaged input archive's line comes last; under --check any warning
// makes the run a failure.
JobOutcome runJob(const CommandLine& line);

JobOutcome runCompileJob(const CommandLine& line);
JobOutcome runDecompileJob(const CommandLine& line);
JobOutcome runListJob(const CommandLine& line);
JobOutcome runCheckJob(const CommandLine& line);
JobOutcome runCompareJob(const CommandLine& line);
JobOutcome runUpdateJob(const CommandLine& line);

// The two halves that several jobs run on the archive of the run, after its inputs were
// loaded; each says whether its part was done.
// Compiles the input source file, or the folder of sources, into pFile and writes the archive
// when the command line writes files.
bool compileSources(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs);
// Writes the sources of the loaded archive pFile, when the command line writes files.
bool decompileArchive(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs);

// Checks each text of the translation pTrans against the game's text of the same key in pRef,
// with the families the command line leaves on; each warning is followed by the place of the
// label in its source when pTrans was compiled with its lines kept. The number of findings.
unsigned checkTexts(const TevFile* pRef, TevFile* pTrans, const CommandLine& line);

// The end of every job: the table list under --list, the key list under --writekeys, the
// archive released; a damaged input archive fails the job. bDone is the job's own verdict.
JobOutcome finishJob(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs, bool bDone);
