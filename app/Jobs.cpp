// The job table: which function runs which mode, and the frame around every job.
#include "app/Jobs.h"

#include "app/ArchiveDamage.h"
#include "app/RunInputs.h"
#include "app/TableList.h"
#include "app/WarningCount.h"
#include "archive/TevFile.h"
#include "core/Log.h"

namespace {

// One row per run mode: the mode the command line names, and the job function that carries it out.
struct JobEntry {
    RunMode eMode;
    JobOutcome (*pfnRun)(const CommandLine& line);
};

// runJob scans every row without stopping at the first match, so a mode absent here leaves the
// outcome at JOB_FAILED.
const JobEntry s_aJobs[] = {
    {MODE_COMPILE, &runCompileJob}, {MODE_DECOMPILE, &runDecompileJob},
    {MODE_LIST, &runListJob},       {MODE_CHECK, &runCheckJob},
    {MODE_COMPARE, &runCompareJob}, {MODE_UPDATE, &runUpdateJob},
};

}  // namespace

JobOutcome runJob(const CommandLine& line) {
    ConsolePrint("Opening '%s'\n", line.szFile);
    JobOutcome eOutcome = JOB_FAILED;
    for (const JobEntry& job : s_aJobs) {
        if (job.eMode == line.eMode) {
            eOutcome = job.pfnRun(line);
        }
    }
    ConsolePrint("Done!\n");
    // A damage line kept by finishJob is printed after "Done!" and fails the run, even when the
    // job itself said it was done.
    if (printKeptDamageLine()) {
        return JOB_FAILED;
    }
    // Under --check, a job that did its work still ends as a failure once any warning was counted.
    if (line.bCheck && warningCount() > 0) {
        return JOB_FAILED;
    }
    return eOutcome;
}

JobOutcome finishJob(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs, bool bDone) {
    // A failed job that still loaded tables lists them, so the list shows what could be read.
    if (line.bList && (bDone || pFile->getTableCount() > 0)) {
        printTableList(pFile);
    }
    // WriteKeyList and KeepDamageLine are called before bDone is tested, so both still run when
    // the job has already failed.
    bDone = pInputs->WriteKeyList(pFile) && bDone;
    bDone = pInputs->KeepDamageLine() && bDone;
    delete pFile;
    // The && binds before ?:, so JOB_DONE needs both the job's verdict and every input read whole.
    return bDone && pInputs->IsWhole() ? JOB_DONE : JOB_FAILED;
}
