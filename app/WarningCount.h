#pragma once
// --check: counts the warnings and errors that reach the console, for the exit status.

#include "core/Log.h"

// Puts a counter in front of the console echo pfnConsole; every line still reaches it.
void startWarningCount(CLog::EchoFunc pfnConsole);

// Warning and error lines printed since startWarningCount.
unsigned warningCount();
