// Runs of build/tevtool in a scratch folder for the command-line tests.
#include "tests/app/ToolFolder.h"

#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

// The binary path is put in single quotes so that blanks in the build folder reach the tool as one
// word, while the arguments go to the shell unquoted and are split there. Standard input from
// /dev/null means nothing can be typed at the tool.
RunResult ToolFolder::run(const std::string& sArguments) {
    return runShell("'" TEV_BINARY_DIR "/tevtool' " + sArguments + " </dev/null");
}

RunResult ToolFolder::runShell(const std::string& sShellCommand) {
    const std::string sErrFile = _scratch.file(".stderr");
    // Changing into the scratch folder first makes every relative path in the arguments resolve
    // there. The parentheses make the redirection of standard error cover the whole command,
    // pipelines included, so only standard output comes through the pipe.
    const std::string sCommand =
        "cd '" + _scratch.path() + "' && (" + sShellCommand + ") 2>'" + sErrFile + "'";
    RunResult result;
    FILE* pPipe = popen(sCommand.c_str(), "r");
    char aBuffer[4096];
    size_t nRead = 0;
    while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0) {
        result.sOut.append(aBuffer, nRead);
    }
    const int nWait = pclose(pPipe);
    // A run ended by a signal has no exit status and is given -1.
    result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    result.sErr = readWholeFile(sErrFile);
    // The error file is removed so that it never shows among the files a run leaves behind.
    fs::remove(sErrFile);
    return result;
}

void ToolFolder::write(const std::string& sName, const std::string& sContent) {
    // Parent folders are created first, so names such as "AMERICAN/notes.txt/inner.txt" can be
    // written in one call.
    fs::create_directories(fs::path(path(sName)).parent_path());
    writeWholeFile(path(sName), sContent);
}

void ToolFolder::copyExample() {
    fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN", path("AMERICAN"), fs::copy_options::recursive);
    fs::copy(TEV_SOURCE_DIR "/examples/missions.txt", path("missions.txt"));
}
