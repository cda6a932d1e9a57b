#pragma once
// The two services whose behaviour the program sets itself on both systems, where the real
// Windows API would do otherwise: a report box is the console box (a batch job never waits
// on a window nobody sees), and the debugger's output also reaches the test hook. The Linux
// layer's MessageBoxA and OutputDebugStringA already are these; on Windows platform/win32/
// provides them over the real API.

#include "platform/Win32.h"

#if defined(_WIN32)
// The report box on standard error: asks at a console, answers Cancel when nobody can.
int ReportBox(LPCSTR pszText, LPCSTR pszCaption, UINT nType);
// OutputDebugStringA, and the text to g_PlatformHooks.pfnDebugOutput when a test set it.
void DebugOutput(LPCSTR pszText);
#else
inline int ReportBox(LPCSTR pszText, LPCSTR pszCaption, UINT nType) {
    return MessageBoxA(nullptr, pszText, pszCaption, nType);
}
inline void DebugOutput(LPCSTR pszText) {
    OutputDebugStringA(pszText);
}
#endif
