// ConsoleIsItsOwn on Linux: a terminal is never opened for one program alone, so only a
// test's hook can say otherwise.
#include "platform/ConsoleStart.h"

#include "platform/TestHooks.h"

bool ConsoleIsItsOwn() {
    if (g_PlatformHooks.pfnConsoleStart != nullptr) {
        return IsConsoleOfItsOwn(g_PlatformHooks.pfnConsoleStart());
    }
    return false;
}
