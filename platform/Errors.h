#pragma once
// The one translation of system error numbers into the Win32 codes that GetLastError reports.

#include "platform/Win32.h"

// The Win32 code for an errno value; ERROR_GEN_FAILURE for one without a closer match.
DWORD Win32ErrorFromErrno(int nErrno);
