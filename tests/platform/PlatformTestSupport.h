#pragma once
// Helpers of the platform tests: a scratch folder that the test works in, small file helpers
// that go straight to the system (so they do not depend on the layer under test), and a
// child process runner for what must be seen from another process.

#include "platform/TestHooks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platformtest {

// Makes a fresh folder in the working directory and works inside it; the hooks that a test
// sets are put back as they were afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        _savedHooks = g_PlatformHooks;
        _origin = std::filesystem::current_path();
        char szTemplate[] = "platform-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        _scratch = _origin / szTemplate;
        std::filesystem::current_path(_scratch);
    }

    void TearDown() override {
        g_PlatformHooks = _savedHooks;
        std::filesystem::current_path(_origin);
        std::error_code error;
        std::filesystem::remove_all(_scratch, error);
    }

    PlatformHooks _savedHooks;       // the hooks before the test
    std::filesystem::path _origin;   // working directory before the test
    std::filesystem::path _scratch;  // the test's own folder, removed afterwards
};

inline void MakeFile(const std::string& sPath, const std::string& sContent) {
    std::ofstream file(sPath, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(file.good()) << sPath;
    file << sContent;
}

inline std::string FileContent(const std::string& sPath) {
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline void MakeFolder(const std::string& sPath) {
    std::filesystem::create_directories(sPath);
}

// Runs fnChild in a forked child and returns its wait status. The child ends with the
// value of fnChild through _exit, so no exit handler of the test runner runs there.
inline int RunInChild(const std::function<int()>& fnChild) {
    fflush(nullptr);
    const pid_t nPid = fork();
    if (nPid == 0) {
        _exit(fnChild());
    }
    int nStatus = 0;
    while (waitpid(nPid, &nStatus, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return nStatus;
}

// The exit code of a child that ended normally, -1 for one that did not.
inline int ExitCodeOf(int nStatus) {
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

}  // namespace platformtest
