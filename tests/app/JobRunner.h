#pragma once
// Whole jobs of the tool run in a child process: the tool's main (built as TevToolMain) with
// chosen file operations or allocations failing, or the process stopped by a signal at a
// chosen file operation. The child counts what it met, so a test can go through every point.

#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

// What the child is to do to the job; the counts come back filled in.
struct JobPlan {
    int nFailOp = 0;        // the file operation that fails, counting from 1; 0 for none
    int nFailAlloc = 0;     // the allocation that fails, counting from 1; 0 for none
    int nSignalOp = 0;      // the file operation before which nSignal is raised; 0 for none
    int nSignal = 0;        // the signal raised there
    int nAnswer = 0;        // the answer to every report box (IDCANCEL, IDCONTINUE, ...)
    bool bOwnConsole = false;  // started as from the desktop: a console of its own, read
                               // from /dev/null; otherwise as the system says
    int nOps = 0;           // file operations the job made
    int nAllocs = 0;        // allocations the job asked for while the hook counted
    bool bMet = false;      // the failure or the signal was met
};

struct JobResult {
    int nStatus;            // exit status, or 128 + the signal that ended the child
    bool bSignalled;        // the child was ended by a signal
    std::string sOutput;    // what it printed on standard output and error
    JobPlan plan;           // the plan with the counts
};

// Runs the tool with the arguments in the folder sDir.
JobResult runJob(const std::string& sDir, const std::vector<std::string>& aArguments,
                 const JobPlan& plan);

// The folder a test suite runs its jobs in: a base folder that the suite fills once, and a
// fresh copy of it for every run. It lies in /dev/shm where that can be written, since the
// jobs flush thousands of files to the device.
class JobWorkspace {
public:
    JobWorkspace();
    const std::string& base() const { return _sBase; }
    // Replaces the work folder by a copy of the base folder and gives its path.
    std::string freshWork() const;

private:
    ScratchDir _scratch;
    std::string _sBase;
};
