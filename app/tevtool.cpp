// tevtool: compiles a source file or a folder of sources into a .tev archive, or decompiles an
// archive into sources. main starts the services, reads the command line, runs one job and
// turns its outcome into the exit status; the jobs live in files of their own.
#include "app/CommandLine.h"
#include "app/ExitStatus.h"
#include "app/Jobs.h"
#include "app/Usage.h"
#include "app/WarningCount.h"
#include "archive/Version.h"
#include "core/ConsoleWriter.h"
#include "core/Log.h"
#include "core/SourceEncoding.h"
#include "core/Report.h"
#include "core/memory/MemoryMgr.h"
#include "platform/Interrupt.h"
#include "platform/Win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void onExit() {
    CMemoryMgr::Shutdown();
    CLog::CloseAll();
}

}  // namespace

// The check that an option has its argument stands here, in main, so that its report names
// the expression as the option scan has it: only the last argument can lack one.
int main(int iArgC, char** ppszArgV) {
    // First of all, so that a signal in the run's first moments, while the log is created,
    // ends it as an interrupt too.
    InstallInterruptHandler();
    CMemoryMgr::Init();
    CLog::OpenLogFile();
    InstallConsoleWriter();
    atexit(&onExit);
    ConsolePrint("%s (%s %s)\n\n", TEV_VERSION_TEXT, __DATE__, __TIME__);

    CommandLine line;
    const ParseVerdict eVerdict = parseCommandLine(iArgC, ppszArgV, &line);
    if (line.bLacksArgument) {
        const int i = iArgC - 1;
        ASSERT(i + 1 < iArgC);
    }
    if (eVerdict != PARSE_RUN) {
        return answerWithoutJob(eVerdict, line);
    }
    setUtf8Text(line.bUtf8);
    // Warnings are counted for --check, which fails on any, and for the update of sources,
    // which says when the sources had some.
    startWarningCount(&WriteConsoleText);
    return runJob(line) == JOB_DONE ? EXIT_JOB_DONE : EXIT_JOB_FAILED;
}
