// ConsoleIsItsOwn over the real API: the console's process list holds this process alone when
// the system opened the console for it, and at least the shell besides when it was started
// from a prompt.
#include "platform/ConsoleStart.h"

#include "platform/TestHooks.h"

namespace {

ConsoleStart QueryConsoleStart() {
    ConsoleStart start = {0, false};
    // With room for one id the call still counts every process; 0 when there is no console.
    DWORD aProcesses[1] = {0};
    start.nConsoleProcesses = GetConsoleProcessList(aProcesses, 1);
    HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
    DWORD nMode = 0;
    start.bInputIsConsole = hInput != nullptr && hInput != INVALID_HANDLE_VALUE &&
                            GetConsoleMode(hInput, &nMode);
    return start;
}

}  // namespace

bool ConsoleIsItsOwn() {
    const ConsoleStart start = g_PlatformHooks.pfnConsoleStart != nullptr
                                   ? g_PlatformHooks.pfnConsoleStart()
                                   : QueryConsoleStart();
    return IsConsoleOfItsOwn(start);
}
