// Running gettext's programs from the tests.
#include "tests/translation/GettextOracle.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)

// The Windows build's tests run under wine, where gettext's programs are not at hand.
bool hasProgram(const char*) {
    // The Windows stub reports every program as missing.
    return false;
}

// Clears the output and returns -1, as when a command cannot run.
int runCommand(const std::string&, std::string* psOutput, bool) {
    psOutput->clear();
    return -1;
}

#else

#include <sys/wait.h>

bool hasProgram(const char* pszProgram) {
    // Exit status 0 means the shell found the program; its output is thrown away.
    std::string sCommand = std::string("command -v ") + pszProgram + " >/dev/null 2>&1";
    return system(sCommand.c_str()) == 0;
}

int runCommand(const std::string& sCommand, std::string* psOutput, bool bWithErrors) {
    // The shell itself joins standard error into the pipe.
    const std::string sFull = bWithErrors ? sCommand + " 2>&1" : sCommand;
    FILE* pPipe = popen(sFull.c_str(), "r");
    if (!pPipe) {
        return -1;
    }
    psOutput->clear();
    char aBuffer[4096];
    size_t nRead = 0;
    while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0) {
        psOutput->append(aBuffer, nRead);
    }
    const int nStatus = pclose(pPipe);
    // A command ended by a signal gives -1, the same as one that could not start.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

#endif
