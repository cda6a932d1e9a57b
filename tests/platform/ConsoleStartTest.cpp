// ConsoleIsItsOwn: each kind of start as the system would tell it, through the hook, and the
// Linux answer without it.
#include "platform/ConsoleStart.h"

#include "tests/platform/PlatformTestSupport.h"

namespace {

ConsoleStart s_start;

ConsoleStart toldStart() {
    return s_start;
}

class ConsoleStartTest : public platformtest::ScratchTest {};

TEST_F(ConsoleStartTest, OnlyAConsoleOpenedForTheRunAloneIsItsOwn) {
    const struct {
        const char* pszStart;
        ConsoleStart start;
        bool bOwn;
    } aCases[] = {
        {"a file dropped on the exe, or a double click", {1, true}, true},
        {"typed at a prompt", {2, true}, false},
        {"a prompt inside another program's console", {3, true}, false},
        {"a script at a prompt, input from a file or pipe", {2, false}, false},
        {"a console of its own, input from a file or pipe", {1, false}, false},
        {"no console at all", {0, false}, false},
    };
    g_PlatformHooks.pfnConsoleStart = &toldStart;
    for (const auto& c : aCases) {
        s_start = c.start;
        EXPECT_EQ(ConsoleIsItsOwn(), c.bOwn) << c.pszStart;
    }
}

// Whatever standard input is, a Linux terminal belongs to its shell.
TEST_F(ConsoleStartTest, WithoutTheHookLinuxNeverOwnsItsConsole) {
    g_PlatformHooks.pfnConsoleStart = nullptr;
    EXPECT_FALSE(ConsoleIsItsOwn());
}

}  // namespace
