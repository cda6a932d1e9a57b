// The child process of a job: hooks that count and fail file operations and allocations,
// then the tool's own main, then the exit as the tool makes it.
#include "tests/app/JobRunner.h"

#include "core/memory/MemoryMgr.h"
#include "platform/TestHooks.h"
#include "tests/support/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

int TevToolMain(int iArgC, char** ppszArgV);

namespace {

JobPlan* s_pPlan = nullptr;  // in memory shared with the parent

const unsigned int JOB_ALARM_SECONDS = 60;  // a hung child is ended, not waited for

DWORD errorFor(PlatformOp eOp) {
    switch (eOp) {
    case PLATFORM_OP_OPEN:
    case PLATFORM_OP_MKDIR:
    case PLATFORM_OP_RENAME:
        return ERROR_ACCESS_DENIED;
    case PLATFORM_OP_READ:
        return ERROR_READ_FAULT;
    case PLATFORM_OP_WRITE:
        return ERROR_DISK_FULL;
    case PLATFORM_OP_CLOSE:
        return ERROR_WRITE_FAULT;
    case PLATFORM_OP_LIST:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD onFileOp(PlatformOp eOp) {
    // The status query and the sharing claim of an open fail as the open itself fails, the
    // file that it created removed (the platform and output file tests fail each of them);
    // walking them here as well would only make every job's walk longer.
    if (eOp == PLATFORM_OP_STAT || eOp == PLATFORM_OP_LOCK) {
        return ERROR_SUCCESS;
    }
    const int nOp = ++s_pPlan->nOps;
    if (nOp == s_pPlan->nSignalOp) {
        s_pPlan->bMet = true;
        raise(s_pPlan->nSignal);
    }
    if (nOp == s_pPlan->nFailOp) {
        s_pPlan->bMet = true;
        return errorFor(eOp);
    }
    return ERROR_SUCCESS;
}

bool onAllocation(UInt32) {
    const int nAlloc = ++s_pPlan->nAllocs;
    if (nAlloc == s_pPlan->nFailAlloc) {
        s_pPlan->bMet = true;
        return true;
    }
    return false;
}

int answerBox(const char*, const char*, UINT) {
    return s_pPlan->nAnswer;
}

ConsoleStart desktopStart() {
    return ConsoleStart{1, true};
}

[[noreturn]] void runChild(const std::string& sDir, const std::vector<std::string>& aArguments,
                           const std::string& sOutputFile) {
    const int nFd = open(sOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (nFd < 0 || dup2(nFd, 1) < 0 || dup2(nFd, 2) < 0 || chdir(sDir.c_str()) != 0) {
        _exit(100);
    }
    close(nFd);
    if (s_pPlan->bOwnConsole) {
        // Enter is never pressed: the wait ends at the end of input.
        const int nIn = open("/dev/null", O_RDONLY);
        if (nIn < 0 || dup2(nIn, 0) < 0) {
            _exit(100);
        }
        close(nIn);
        g_PlatformHooks.pfnConsoleStart = &desktopStart;
    }
    alarm(JOB_ALARM_SECONDS);
    std::vector<char*> apszArgs;
    static char s_szProgram[] = "tevtool";
    apszArgs.push_back(s_szProgram);
    for (const std::string& sArgument : aArguments) {
        apszArgs.push_back(const_cast<char*>(sArgument.c_str()));
    }
    apszArgs.push_back(nullptr);
    // The tool starts its own memory manager, as a process of its own would.
    CMemoryMgr::Shutdown();
    g_PlatformHooks.pfnMessageBox = &answerBox;
    g_PlatformHooks.pfnDebugOutput = nullptr;
    g_PlatformHooks.pfnFault = &onFileOp;
    g_MemoryHooks.pfnFailAllocation = &onAllocation;
    const int nStatus = TevToolMain(static_cast<int>(apszArgs.size()) - 1, apszArgs.data());
    g_PlatformHooks.pfnFault = nullptr;
    g_MemoryHooks.pfnFailAllocation = nullptr;
    exit(nStatus);
}

}  // namespace

JobResult runJob(const std::string& sDir, const std::vector<std::string>& aArguments,
                 const JobPlan& plan) {
    void* pShared = mmap(nullptr, sizeof(JobPlan), PROT_READ | PROT_WRITE,
                         MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    JobResult result{-1, false, "", plan};
    if (pShared == MAP_FAILED) {
        return result;
    }
    s_pPlan = new (pShared) JobPlan(plan);
    const std::string sOutputFile = sDir + ".out";
    fflush(nullptr);
    const pid_t nChild = fork();
    if (nChild == 0) {
        runChild(sDir, aArguments, sOutputFile);
    }
    int nWait = 0;
    while (nChild > 0 && waitpid(nChild, &nWait, 0) < 0) {
    }
    result.bSignalled = nChild > 0 && WIFSIGNALED(nWait);
    result.nStatus = nChild <= 0 ? -1
                     : WIFEXITED(nWait) ? WEXITSTATUS(nWait)
                                        : 128 + WTERMSIG(nWait);
    result.plan = *s_pPlan;
    s_pPlan = nullptr;
    munmap(pShared, sizeof(JobPlan));
    result.sOutput = readWholeFile(sOutputFile);
    remove(sOutputFile.c_str());
    return result;
}

JobWorkspace::JobWorkspace() : _scratch("/dev/shm"), _sBase(_scratch.file("base")) {
    std::filesystem::create_directories(_sBase);
}

std::string JobWorkspace::freshWork() const {
    const std::string sWork = _scratch.file("work");
    std::filesystem::remove_all(sWork);
    std::filesystem::copy(_sBase, sWork, std::filesystem::copy_options::recursive);
    return sWork;
}
