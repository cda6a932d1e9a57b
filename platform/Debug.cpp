// Debugger services: OutputDebugStringA, IsDebuggerPresent and DebugBreak. Linux has no
// debugger output channel, so the text goes to standard error while a tracer is attached.
#include "platform/Win32.h"

#include "platform/SysCall.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

}  // namespace

// The hook sees every text; standard error only while a debugger or tracer is attached,
// which is checked afresh each time, since one may attach at any moment.
void OutputDebugStringA(LPCSTR pszText) {
    if (pszText == nullptr) {
        return;
    }
    if (g_PlatformHooks.pfnDebugOutput != nullptr) {
        g_PlatformHooks.pfnDebugOutput(pszText);
    }
    if (TracerPid() != 0) {
        size_t nWritten = 0;
        SysWriteUnhooked(STDERR_FILENO, pszText, strlen(pszText), &nWritten);
    }
}

BOOL IsDebuggerPresent() {
    return TracerPid() != 0 ? TRUE : FALSE;
}

// Stops in the attached debugger; without one the trap ends the process.
void DebugBreak() {
    raise(SIGTRAP);
}
