// The tool at a terminal: a pseudo-terminal stands for it, in raw mode so that its bytes
// arrive as the tool wrote them. Standard output and error both go there, so the order in
// which lines and a report box meet shows what was flushed before the box.
#include "tests/app/ToolFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TerminalTest : public ToolFolder {
protected:
    // Runs the tool with the arguments at a terminal of the locale pszLocale, standard input
    // from /dev/null; what the terminal received.
    std::string runAtTerminal(const std::vector<std::string>& aArguments,
                              const char* pszLocale) {
        int nMaster = -1;
        int nSlave = -1;
        struct termios raw;
        cfmakeraw(&raw);
        EXPECT_EQ(openpty(&nMaster, &nSlave, nullptr, &raw, nullptr), 0);
        const std::string sTool = TEV_BINARY_DIR "/tevtool";
        const std::string sDir = _scratch.file("");
        const pid_t nChild = fork();
        if (nChild == 0) {
            setsid();
            dup2(nSlave, STDOUT_FILENO);
            dup2(nSlave, STDERR_FILENO);
            const int nNull = open("/dev/null", O_RDONLY);
            dup2(nNull, STDIN_FILENO);
            close(nMaster);
            if (chdir(sDir.c_str()) != 0) {
                _exit(127);
            }
            unsetenv("LC_CTYPE");
            unsetenv("LANG");
            setenv("LC_ALL", pszLocale, 1);
            std::vector<char*> apArgs;
            apArgs.push_back(const_cast<char*>(sTool.c_str()));
            for (const std::string& sArgument : aArguments) {
                apArgs.push_back(const_cast<char*>(sArgument.c_str()));
            }
            apArgs.push_back(nullptr);
            execv(sTool.c_str(), apArgs.data());
            _exit(127);
        }
        close(nSlave);
        std::string sReceived;
        char aBuffer[4096];
        for (;;) {
            const ssize_t nRead = ::read(nMaster, aBuffer, sizeof(aBuffer));
            if (nRead > 0) {
                sReceived.append(aBuffer, static_cast<size_t>(nRead));
            } else if (nRead < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // EIO: the tool and every holder of the terminal are gone
            }
        }
        close(nMaster);
        int nStatus = 0;
        waitpid(nChild, &nStatus, 0);
        return sReceived;
    }
    // The run's log file, the only one in logs/.
    std::string logText() {
        std::string sLog;
        for (const auto& entry : fs::directory_iterator(path("logs"))) {
            sLog = readWholeFile(entry.path().string());
        }
        return sLog;
    }
};

// A label of accented letters, too long: its warning names it on the console and in the log.
const char* const ACCENTED_SOURCE = "[\xC9T\xC9_LONG_LABEL]\r\nvalue\r\n";

TEST_F(TerminalTest, Utf8TerminalGetsUtf8WhileTheLogKeepsWindows1252) {
    write("ETE.txt", ACCENTED_SOURCE);
    const std::string sUtf8 = runAtTerminal({"ETE.txt"}, "C.UTF-8");
    EXPECT_NE(sUtf8.find("Warning: Label '\xC3\x89T\xC3\x89_LONG_LABEL' is too long!\n"),
              std::string::npos) << sUtf8;
    EXPECT_EQ(sUtf8.find("\xC9T\xC9"), std::string::npos);
    const std::string sLog = logText();
    EXPECT_NE(sLog.find("Warning: Label '\xC9T\xC9_LONG_LABEL' is too long!\n"),
              std::string::npos);
    EXPECT_EQ(sLog.find("\xC3\x89"), std::string::npos);
}

TEST_F(TerminalTest, OtherTerminalsGetTheBytesAsTheyStand) {
    write("ETE.txt", ACCENTED_SOURCE);
    for (const char* pszLocale : {"C", "POSIX", "en_US.ISO-8859-1"}) {
        const std::string sReceived = runAtTerminal({"ETE.txt"}, pszLocale);
        EXPECT_NE(sReceived.find("Warning: Label '\xC9T\xC9_LONG_LABEL' is too long!\n"),
                  std::string::npos) << pszLocale;
    }
}

// Lines wait in blocks, but every one printed before a report box is on the terminal before
// the box.
TEST_F(TerminalTest, LinesBeforeAReportBoxShowBeforeIt) {
    const std::string sReceived = runAtTerminal({"--list", "nothing.tev"}, "C.UTF-8");
    const size_t iOpening = sReceived.find("Opening 'nothing.tev'\n");
    const size_t iWarning = sReceived.find("Warning: 'nothing.tev' is no archive");
    const size_t iBox = sReceived.find("+-----");
    ASSERT_NE(iOpening, std::string::npos) << sReceived;
    ASSERT_NE(iWarning, std::string::npos) << sReceived;
    ASSERT_NE(iBox, std::string::npos) << sReceived;
    EXPECT_LT(iOpening, iBox);
    EXPECT_LT(iWarning, iBox);
}

// Every line reaches the terminal by the exit, in order, the last included: a terminal of
// Windows-1252 bytes gets what a pipe gets, byte for byte.
TEST_F(TerminalTest, TerminalGetsWhatAPipeGets) {
    copyExample();
    write("AMERICAN/LONGLABELS.txt", std::string("[\xC9T\xC9_LONG_LABEL_ONE]one\r\n") +
                                         "[SECOND_LONG_LABEL]two\r\n");
    const std::string sReceived = runAtTerminal({"AMERICAN/"}, "C");
    fs::remove(path("AMERICAN.tev"));
    const RunResult piped = run("AMERICAN/");
    ASSERT_EQ(piped.sErr, "");
    EXPECT_EQ(sReceived, piped.sOut);
    EXPECT_EQ(sReceived.substr(sReceived.size() - 6), "Done!\n");
}

}  // namespace
