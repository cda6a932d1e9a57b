#pragma once
// Test hooks of the platform layer: answer report boxes, capture debugger output, make
// chosen system calls fail and set the clock of the debugger check. All null in production;
// only tests set them.

#include "platform/Win32.h"

#include <cstdint>

// The system calls a test can make fail.
enum PlatformOp {
    PLATFORM_OP_OPEN,
    PLATFORM_OP_READ,
    PLATFORM_OP_WRITE,
    PLATFORM_OP_SEEK,
    PLATFORM_OP_SIZE,
    PLATFORM_OP_LIST,
    PLATFORM_OP_MKDIR,
    PLATFORM_OP_RENAME,
    PLATFORM_OP_CLOSE,
    PLATFORM_OP_STAT,   // the status query that checks a file just opened
    PLATFORM_OP_LOCK,   // the sharing claim of a file just opened
    PLATFORM_OP_COUNT
};

struct PlatformHooks {
    // Answers a report box in place of the console (IDCANCEL, IDTRYAGAIN, IDCONTINUE).
    int (*pfnMessageBox)(const char* pszText, const char* pszCaption, UINT nType);
    // Receives every OutputDebugStringA text, whether or not a debugger is attached.
    void (*pfnDebugOutput)(const char* pszText);
    // Called before each failable system call; a non-zero result fails the call with that
    // Win32 error code, 0 lets it run.
    DWORD (*pfnFault)(PlatformOp eOp);
    // Replaces the monotonic clock of GetTickCount64 (milliseconds), by which the debugger
    // check and the console's flushes age.
    uint64_t (*pfnMonotonicMs)();
};

extern PlatformHooks g_PlatformHooks;

// Whether pfnFault is asked: on Windows the program calls the real API, which knows no hook.
#if defined(_WIN32)
constexpr bool PLATFORM_HAS_FAULT_HOOK = false;
#else
constexpr bool PLATFORM_HAS_FAULT_HOOK = true;
#endif
