#pragma once
// gettext's programs as the judges of the PO files the tests write: run one, take its output.

#include <string>

// Whether a program of that name is on the PATH.
bool hasProgram(const char* pszProgram);

// Runs a shell command; its standard output in *psOutput (standard error joined when bWithErrors),
// the exit status as the result (-1 when it could not run).
int runCommand(const std::string& sCommand, std::string* psOutput, bool bWithErrors = false);

// Skips the test with a clear message when a program of gettext's is not installed.
#define SKIP_WITHOUT_PROGRAM(pszProgram)                                                  \
    if (!hasProgram(pszProgram))                                                           \
    GTEST_SKIP() << pszProgram << " is not installed (tools/install-deps.sh installs gettext)"
