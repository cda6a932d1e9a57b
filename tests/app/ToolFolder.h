#pragma once
// A scratch folder for runs of the tool as a user runs it: build/tevtool started there with no
// terminal to answer report boxes, files written and read by their names inside it, and the
// bundled example copied in.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

struct RunResult {
    int nStatus;       // exit status, or -1 when the tool did not exit
    std::string sOut;  // standard output
    std::string sErr;  // standard error
};

class ToolFolder : public ::testing::Test {
protected:
    // Runs the tool with the arguments, standard input from /dev/null.
    RunResult run(const std::string& sArguments);
    // Runs a shell command in the folder: its exit status, output and error output.
    RunResult runShell(const std::string& sShellCommand);

    std::string path(const std::string& sName) const { return _scratch.file(sName); }
    void write(const std::string& sName, const std::string& sContent);
    std::string read(const std::string& sName) const { return readWholeFile(path(sName)); }
    // examples/AMERICAN and examples/missions.txt.
    void copyExample();

    ScratchDir _scratch;
};
