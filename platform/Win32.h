#pragma once
// The Windows functions, types and constants that the program is written against. On Windows
// they are the real API; on Linux the layer in platform/ implements them (LinuxWin32.h).
// Nothing above this header knows which.

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/LinuxWin32.h"
#endif
