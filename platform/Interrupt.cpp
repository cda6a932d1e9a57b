// Interrupt handling: a table of located temporary paths that the signal handler removes with
// unlink(2), the one file call it may make, before _exit(2) ends the process.
#include "platform/Interrupt.h"

#include "platform/PathResolve.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int INTERRUPT_SLOTS = 16;   // temporary files of one run at one time
constexpr int SIGNAL_STATUS_BASE = 128;

struct InterruptFile {
    volatile sig_atomic_t bUsed;       // set once szPath is complete, cleared before it changes
    char szPath[PLATFORM_PATH_BYTES];  // the located path
};

InterruptFile s_aFiles[INTERRUPT_SLOTS];
bool s_bInstalled = false;

void OnInterrupt(int nSignal) {
    for (InterruptFile& file : s_aFiles) {
        if (file.bUsed) {
            unlink(file.szPath);
        }
    }
    _exit(SIGNAL_STATUS_BASE + nSignal);
}

// Keeps the handler out while the table changes.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigprocmask(SIG_BLOCK, &set, &_old);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &_old, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t _old;
};

}  // namespace

void InstallInterruptHandler() {
    if (s_bInstalled) {
        return;
    }
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = &OnInterrupt;
    sigfillset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    s_bInstalled = true;
}

int AddInterruptFile(LPCSTR pszPath) {
    PlatformPath path;
    if (LocatePath(pszPath, &path) != ERROR_SUCCESS) {
        return -1;
    }
    SignalBlock block;
    for (int i = 0; i < INTERRUPT_SLOTS; ++i) {
        if (!s_aFiles[i].bUsed) {
            memcpy(s_aFiles[i].szPath, path.szPath, strlen(path.szPath) + 1);
            s_aFiles[i].bUsed = 1;
            return i;
        }
    }
    return -1;
}

void RemoveInterruptFile(int iSlot) {
    if (iSlot < 0 || iSlot >= INTERRUPT_SLOTS) {
        return;
    }
    SignalBlock block;
    s_aFiles[iSlot].bUsed = 0;
}
