// Debugger services: OutputDebugStringA, IsDebuggerPresent and DebugBreak. Linux has no
// debugger output channel, so the text goes to standard error while a tracer is attached.
#include "platform/Win32.h"

#include "platform/SysCall.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// How long a look at the tracer holds. The look reads a file of the process's status, which
// costs three system calls and the kernel's formatting of the whole status: made for every
// line the program prints, it took most of the time of a run with many warnings.
const uint64_t TRACER_REFRESH_MS = 100;

bool s_bTracerKnown = false;   // s_bTraced holds a look not older than TRACER_REFRESH_MS
bool s_bTraced = false;        // a tracer was attached at the last look
uint64_t s_nLookedAtMs = 0;    // monotonic time of the last look

// The process id of the tracer attached to this process, 0 for none or when unknown.
long TracerPid() {
    int nFd = -1;
    if (SysOpenUnhooked("/proc/self/status", O_RDONLY | O_CLOEXEC, 0, &nFd) != ERROR_SUCCESS) {
        return 0;
    }
    char szStatus[4096];
    size_t nRead = 0;
    const DWORD nError = SysReadUnhooked(nFd, szStatus, sizeof(szStatus) - 1, &nRead);
    SysCloseUnhooked(nFd);
    if (nError != ERROR_SUCCESS) {
        return 0;
    }
    szStatus[nRead] = '\0';
    static const char s_szField[] = "\nTracerPid:";
    const char* pszField = strstr(szStatus, s_szField);
    if (pszField == nullptr) {
        return 0;
    }
    return strtol(pszField + sizeof(s_szField) - 1, nullptr, 10);
}

// A forked child is a new process, which its parent's tracer does not follow: it looks anew.
void ForgetTracer() {
    s_bTracerKnown = false;
}

struct ForkWatch {
    ForkWatch() { pthread_atfork(nullptr, nullptr, &ForgetTracer); }
};
ForkWatch s_forkWatch;

// Whether a tracer is attached: looked up at most every TRACER_REFRESH_MS, so a debugger
// that attaches sees the output from then on, at the latest after that time.
bool IsTraced() {
    const uint64_t nNow = GetTickCount64();
    if (!s_bTracerKnown || nNow - s_nLookedAtMs >= TRACER_REFRESH_MS || nNow < s_nLookedAtMs) {
        s_bTraced = TracerPid() != 0;
        s_nLookedAtMs = nNow;
        s_bTracerKnown = true;
    }
    return s_bTraced;
}

}  // namespace

// The hook sees every text; standard error only while a debugger or tracer is attached.
// Standard output is flushed first, so that where both streams meet, the lines keep the
// order in which the program printed them.
void OutputDebugStringA(LPCSTR pszText) {
    if (pszText == nullptr) {
        return;
    }
    if (g_PlatformHooks.pfnDebugOutput != nullptr) {
        g_PlatformHooks.pfnDebugOutput(pszText);
    }
    if (IsTraced()) {
        fflush(stdout);
        size_t nWritten = 0;
        SysWriteUnhooked(STDERR_FILENO, pszText, strlen(pszText), &nWritten);
    }
}

BOOL IsDebuggerPresent() {
    return IsTraced() ? TRUE : FALSE;
}

// Stops in the attached debugger; without one the trap ends the process.
void DebugBreak() {
    raise(SIGTRAP);
}
