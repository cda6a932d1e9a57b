// Interrupt handling on Windows: a console control handler, which the system calls on a
// thread of its own, removes the registered temporary files and ends the process at once,
// with the statuses of the Linux signals: 130 for Ctrl+C and Ctrl+Break, 143 when the console
// is closed or the session ends.
#include "platform/Interrupt.h"

#include <cstring>

namespace {

constexpr int INTERRUPT_SLOTS = 16;        // temporary files of one run at one time
constexpr UINT STATUS_INTERRUPTED = 130;   // 128 + SIGINT
constexpr UINT STATUS_TERMINATED = 143;    // 128 + SIGTERM

struct InterruptFile {
    bool bUsed;
    char szPath[MAX_PATH];  // the full path, so that no current folder matters
};

InterruptFile s_aFiles[INTERRUPT_SLOTS];
// The table changes on the program's thread while the handler may run on its own: both hold
// this lock, so the handler sees every slot complete. Initialised by the first install or
// registration, both on the program's thread.
CRITICAL_SECTION s_lock;
bool s_bLockReady = false;
bool s_bInstalled = false;

void EnsureLock() {
    if (!s_bLockReady) {
        InitializeCriticalSection(&s_lock);
        s_bLockReady = true;
    }
}

BOOL WINAPI OnControl(DWORD nEvent) {
    const UINT nStatus = (nEvent == CTRL_C_EVENT || nEvent == CTRL_BREAK_EVENT)
                             ? STATUS_INTERRUPTED
                             : STATUS_TERMINATED;
    EnterCriticalSection(&s_lock);
    for (const InterruptFile& file : s_aFiles) {
        if (file.bUsed) {
            DeleteFileA(file.szPath);
        }
    }
    // No exit handler may run: the program's thread is still at work on the heaps and logs.
    TerminateProcess(GetCurrentProcess(), nStatus);
    return TRUE;
}

}  // namespace

void InstallInterruptHandler() {
    if (s_bInstalled) {
        return;
    }
    EnsureLock();
    SetConsoleCtrlHandler(&OnControl, TRUE);
    s_bInstalled = true;
}

int AddInterruptFile(LPCSTR pszPath) {
    char szFull[MAX_PATH];
    const DWORD nLength = GetFullPathNameA(pszPath, sizeof(szFull), szFull, nullptr);
    if (nLength == 0 || nLength >= sizeof(szFull)) {
        return -1;
    }
    EnsureLock();
    EnterCriticalSection(&s_lock);
    int iSlot = -1;
    for (int i = 0; i < INTERRUPT_SLOTS && iSlot < 0; ++i) {
        if (!s_aFiles[i].bUsed) {
            memcpy(s_aFiles[i].szPath, szFull, nLength + 1);
            s_aFiles[i].bUsed = true;
            iSlot = i;
        }
    }
    LeaveCriticalSection(&s_lock);
    return iSlot;
}

void RemoveInterruptFile(int iSlot) {
    if (iSlot < 0 || iSlot >= INTERRUPT_SLOTS || !s_bLockReady) {
        return;
    }
    EnterCriticalSection(&s_lock);
    s_aFiles[iSlot].bUsed = false;
    LeaveCriticalSection(&s_lock);
}
