#pragma once
// Interrupts of a run: SIGINT and SIGTERM (on Windows: Ctrl+C, Ctrl+Break, a closed console)
// remove the temporary files that the run has registered and end the process with 128 + the
// signal number, 130 and 143. Whatever else the run had written stays as it was.

#include "platform/Win32.h"

// Installs the handler; calling it again changes nothing.
void InstallInterruptHandler();

// Registers a temporary file for removal at an interrupt, before it is created: its path is
// located now, so the handler needs nothing but the system's unlink. The result is the slot
// to give RemoveInterruptFile, or -1 when the path cannot be located or all slots are taken.
int AddInterruptFile(LPCSTR pszPath);
// The file is gone or has become an output: an interrupt leaves it alone. -1 is ignored.
void RemoveInterruptFile(int iSlot);
