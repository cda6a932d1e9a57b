#pragma once
// Whether the program's console was opened for this run alone: started from the desktop (a
// file dropped on the exe, a double click), the system gives the program a console window of
// its own, which closes the moment the program ends, before anyone has read it. Started from
// a prompt or a script, the console belongs to the shell and stays.

#include "platform/Win32.h"

// What a start looks like from inside the process.
struct ConsoleStart {
    DWORD nConsoleProcesses;  // processes attached to the program's console; 0 for none
    bool bInputIsConsole;     // standard input reads that console (not a file or a pipe)
};

// A console of its own that someone can answer: the program is its only process and reads
// its keys. Redirected input means a script drives the run, and nobody would press a key.
inline bool IsConsoleOfItsOwn(const ConsoleStart& start) {
    return start.nConsoleProcesses == 1 && start.bInputIsConsole;
}

// The start of this process as the system tells it, or as g_PlatformHooks.pfnConsoleStart
// tells it when a test set it. On Linux no console is ever made for one program (a terminal
// belongs to its shell), so without the hook the answer is always false.
bool ConsoleIsItsOwn();
