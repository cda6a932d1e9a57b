// Debugger services: the output hook, standard error only under a tracer, and the trap.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <vector>

namespace {

using platformtest::ExitCodeOf;
using platformtest::FileContent;
using platformtest::RunInChild;

// The texts seen by the hook, each followed by '|'; a fixed buffer, so that no test memory
// outlives the test runner's heaps.
char s_szCaptured[256];

void CaptureDebugOutput(const char* pszText) {
    const size_t nUsed = strlen(s_szCaptured);
    snprintf(s_szCaptured + nUsed, sizeof(s_szCaptured) - nUsed, "%s|", pszText);
}

class DebugTest : public platformtest::ScratchTest {
protected:
    void SetUp() override {
        platformtest::ScratchTest::SetUp();
        s_szCaptured[0] = '\0';
    }
};

// Sends standard error of this (child) process into a file.
bool RedirectStandardError(const char* pszPath) {
    const int nFd = open(pszPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return nFd >= 0 && dup2(nFd, STDERR_FILENO) >= 0 && close(nFd) == 0;
}

// Makes the child traced by its parent, as a debugger would; false where tracing is barred.
bool BecomeTraced() {
    return ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0;
}

// Waits for a traced child, letting it go on after each stop; the final wait status, and
// the stop signals seen on the way in *paStops.
int WaitTraced(pid_t nPid, std::vector<int>* paStops) {
    int nStatus = 0;
    for (;;) {
        if (waitpid(nPid, &nStatus, 0) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (!WIFSTOPPED(nStatus)) {
            return nStatus;
        }
        paStops->push_back(WSTOPSIG(nStatus));
        ptrace(PTRACE_CONT, nPid, nullptr, nullptr);
    }
}

constexpr int CHILD_NOT_TRACED = 77;  // the child could not be traced here

TEST_F(DebugTest, HookSeesEveryTextAndStandardErrorNone) {
    const int nStatus = RunInChild([] {
        if (!RedirectStandardError("stderr.txt")) {
            return 1;
        }
        g_PlatformHooks.pfnDebugOutput = CaptureDebugOutput;
        OutputDebugStringA("first line\n");
        OutputDebugStringA("");
        OutputDebugStringA(nullptr);
        OutputDebugStringA("second");
        const bool bSeen = strcmp(s_szCaptured, "first line\n||second|") == 0;
        return bSeen && !IsDebuggerPresent() ? 0 : 2;
    });
    EXPECT_EQ(ExitCodeOf(nStatus), 0);
    EXPECT_EQ(FileContent("stderr.txt"), "");
}

TEST_F(DebugTest, UnderATracerTextGoesToStandardError) {
    fflush(nullptr);
    const pid_t nPid = fork();
    if (nPid == 0) {
        if (!RedirectStandardError("stderr.txt")) {
            _exit(1);
        }
        if (!BecomeTraced()) {
            _exit(CHILD_NOT_TRACED);
        }
        g_PlatformHooks.pfnDebugOutput = CaptureDebugOutput;
        OutputDebugStringA("seen by the debugger\n");
        const bool bHooked = strcmp(s_szCaptured, "seen by the debugger\n|") == 0;
        // The trap stops the child in its tracer, which lets it go on.
        DebugBreak();
        _exit(IsDebuggerPresent() && bHooked ? 0 : 2);
    }
    std::vector<int> aStops;
    const int nStatus = WaitTraced(nPid, &aStops);
    if (ExitCodeOf(nStatus) == CHILD_NOT_TRACED) {
        GTEST_SKIP() << "tracing is not allowed here";
    }
    EXPECT_EQ(ExitCodeOf(nStatus), 0);
    EXPECT_EQ(aStops, std::vector<int>{SIGTRAP});
    EXPECT_EQ(FileContent("stderr.txt"), "seen by the debugger\n");
}

uint64_t s_nNowMs = 0;  // the clock of the debugger check in the tests below

uint64_t TestClock() {
    return s_nNowMs;
}

// Sends standard output of this (child) process into the same file as standard error.
bool RedirectStandardOutputToError() {
    return dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
}

// A look at the tracer holds for a tenth of a second: a tracer that attaches within that
// time sees the output once the time is over, and from then on.
TEST_F(DebugTest, TracerIsLookedAtAgainAfterATenthOfASecond) {
    fflush(nullptr);
    const pid_t nPid = fork();
    if (nPid == 0) {
        if (!RedirectStandardError("stderr.txt")) {
            _exit(1);
        }
        g_PlatformHooks.pfnMonotonicMs = TestClock;
        s_nNowMs = 5000;
        const bool bFirst = IsDebuggerPresent();
        if (!BecomeTraced()) {
            _exit(CHILD_NOT_TRACED);
        }
        s_nNowMs = 5099;
        const bool bStill = IsDebuggerPresent();
        OutputDebugStringA("before the look\n");
        s_nNowMs = 5100;
        const bool bSeen = IsDebuggerPresent();
        OutputDebugStringA("after the look\n");
        _exit(!bFirst && !bStill && bSeen ? 0 : 2);
    }
    std::vector<int> aStops;
    const int nStatus = WaitTraced(nPid, &aStops);
    if (ExitCodeOf(nStatus) == CHILD_NOT_TRACED) {
        GTEST_SKIP() << "tracing is not allowed here";
    }
    EXPECT_EQ(ExitCodeOf(nStatus), 0);
    EXPECT_EQ(FileContent("stderr.txt"), "after the look\n");
}

// Where standard output and standard error meet, a debugger text comes after the console
// lines printed before it, even while standard output is buffered.
TEST_F(DebugTest, DebuggerTextFollowsTheConsoleLinesBeforeIt) {
    fflush(nullptr);
    const pid_t nPid = fork();
    if (nPid == 0) {
        if (!RedirectStandardError("both.txt") || !RedirectStandardOutputToError()) {
            _exit(1);
        }
        if (!BecomeTraced()) {
            _exit(CHILD_NOT_TRACED);
        }
        fputs("console line\n", stdout);
        OutputDebugStringA("debugger line\n");
        fputs("last console line\n", stdout);
        fflush(stdout);
        _exit(0);
    }
    std::vector<int> aStops;
    const int nStatus = WaitTraced(nPid, &aStops);
    if (ExitCodeOf(nStatus) == CHILD_NOT_TRACED) {
        GTEST_SKIP() << "tracing is not allowed here";
    }
    EXPECT_EQ(ExitCodeOf(nStatus), 0);
    EXPECT_EQ(FileContent("both.txt"), "console line\ndebugger line\nlast console line\n");
}

TEST_F(DebugTest, TrapWithoutDebuggerEndsTheProcess) {
    const int nStatus = RunInChild([] {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        DebugBreak();
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(nStatus));
    EXPECT_EQ(WTERMSIG(nStatus), SIGTRAP);
}

}  // namespace
