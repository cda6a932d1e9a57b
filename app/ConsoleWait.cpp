// The outputs of a run at a console of its own, noted as they are moved into place, and the
// wait for Enter at its end.
#include "app/ConsoleWait.h"

#include "core/Log.h"
#include "core/OutputFile.h"
#include "platform/ConsoleStart.h"
#include "platform/Win32.h"

#include <cstdio>
#include <cstring>

namespace {

// A run writes at most one file per table (200) and a key list; the rest of a longer list
// is counted.
const int MAX_WRITTEN = 256;

char s_aszWritten[MAX_WRITTEN][MAX_PATH];  // full paths, in the order written
int s_nWritten = 0;
int s_nNotKept = 0;  // outputs beyond MAX_WRITTEN

// The full path, so that a user who dropped a file knows which folder to open; a path that
// cannot be made full is kept as the run named it.
void noteWritten(const char* pszTarget) {
    if (s_nWritten == MAX_WRITTEN) {
        ++s_nNotKept;
        return;
    }
    char* pszFull = s_aszWritten[s_nWritten++];
    const DWORD nLength = GetFullPathNameA(pszTarget, MAX_PATH, pszFull, nullptr);
    if (nLength == 0 || nLength >= MAX_PATH) {
        snprintf(pszFull, MAX_PATH, "%s", pszTarget);
    }
}

}  // namespace

bool startConsoleWait() {
    if (!ConsoleIsItsOwn()) {
        return false;
    }
    COutputFile::SetCommitObserver(&noteWritten);
    return true;
}

void finishConsoleWait() {
    COutputFile::SetCommitObserver(nullptr);
    for (int i = 0; i < s_nWritten; ++i) {
        ConsolePrint("Wrote '%s'\n", s_aszWritten[i]);
    }
    if (s_nNotKept > 0) {
        ConsolePrint("Wrote %d more files\n", s_nNotKept);
    }
    // The wait line is for the window alone; the log keeps what the run did.
    static const char s_szWait[] = "Press Enter to close this window.\n";
    fwrite(s_szWait, 1, strlen(s_szWait), stdout);
    fflush(stdout);
    int c = getchar();
    while (c != EOF && c != '\n') {
        c = getchar();
    }
}
