// Every warning of the program starts its line with "Warning" and every error print with
// " Error", so the console echo, which sees each line once, is where they are counted.
#include "app/WarningCount.h"

#include <cstring>

namespace {

CLog::EchoFunc s_pfnConsole = nullptr;
unsigned s_nWarnings = 0;

void countingEcho(const char* pszLine) {
    if (strncmp(pszLine, "Warning", 7) == 0 || strncmp(pszLine, " Error", 6) == 0) {
        ++s_nWarnings;
    }
    if (s_pfnConsole) {
        s_pfnConsole(pszLine);
    }
}

}  // namespace

void startWarningCount(CLog::EchoFunc pfnConsole) {
    s_pfnConsole = pfnConsole;
    s_nWarnings = 0;
    ConsoleLog.SetEcho(&countingEcho);
}

unsigned warningCount() {
    return s_nWarnings;
}
