#pragma once
// Shared test support: report boxes answered in-process, console and debugger output captured,
// scratch folders that clean up after themselves.

#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Skips a test that fails system calls through the layer's fault hook where there is none.
#define SKIP_WITHOUT_FAULT_HOOK()                                                          \
    if (!PLATFORM_HAS_FAULT_HOOK)                                                           \
    GTEST_SKIP() << "the real Windows API has no fault hook"

// The runners' default box answer: fails the running test and answers Try Again.
int failUnexpectedReport(const char* pszText, const char* pszCaption, unsigned int nType);

// One report box that a test saw.
struct SeenReport {
    std::string sCaption;
    std::string sText;
};

// Answers every report box with nAnswer while it lives and keeps what they said.
class ReportRecorder {
public:
    explicit ReportRecorder(int nAnswer);
    ~ReportRecorder();
    const std::vector<SeenReport>& reports() const { return _aReports; }
    // True when some report's text holds psz.
    bool saw(const char* psz) const;

private:
    static int answer(const char* pszText, const char* pszCaption, unsigned int nType);

    int _nAnswer;
    std::vector<SeenReport> _aReports;
    ReportRecorder* _pPrevious;
};

// Collects what reaches the console (the echo of ConsoleLog) and the debugger's output.
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    const std::string& console() const { return _sConsole; }
    const std::string& debug() const { return _sDebug; }
    void clear();

private:
    static void onConsole(const char* pszText);
    static void onDebug(const char* pszText);

    std::string _sConsole;
    std::string _sDebug;
    OutputCapture* _pPrevious;
};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class ScratchDir {
public:
    ScratchDir();
    // A folder under pszBase when that can be written, else as above. Tests that write
    // thousands of files take a memory file system, where flushing to the device is free.
    explicit ScratchDir(const char* pszBase);
    ~ScratchDir();
    const std::string& path() const { return _sPath; }
    std::string file(const std::string& sName) const { return _sPath + "/" + sName; }

private:
    std::string _sPath;
};

// A scratch folder that is the process's working folder while it lives. Afterwards the working
// folder is the old one again, the tool's current directory is cleared and no fault hook is
// left installed.
class ScratchWorkDir : public ScratchDir {
public:
    ScratchWorkDir();
    ~ScratchWorkDir();

private:
    std::string _sOldDir;
};

// Matches a text that holds the parts in this order, lines apart or not: the death tests' way
// to check a report's output, since GoogleTest's regular expressions on Windows do not reach
// across lines.
::testing::Matcher<const std::string&> holdsInOrder(std::vector<std::string> aParts);

// Whole-file helpers for tests.
std::string readWholeFile(const std::string& sPath);
void writeWholeFile(const std::string& sPath, const std::string& sContent);
bool fileExists(const std::string& sPath);
// Makes one new folder; false when it exists or cannot be made.
bool makeFolder(const std::string& sPath);
