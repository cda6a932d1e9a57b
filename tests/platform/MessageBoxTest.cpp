// MessageBoxA: answered by the hook in tests, drawn on standard error otherwise, asking at a
// terminal and answering Cancel where nobody can answer.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using platformtest::ExitCodeOf;
using platformtest::FileContent;
using platformtest::RunInChild;

const char s_szText[] = "Expression:\n   pszData\n\nFile: KeyDatabase.cpp\nLine: 12";
const char s_szCaption[] = "ASSERTATION FAILED";
constexpr UINT BOX_STYLE = MB_CANCELTRYCONTINUE | MB_TOPMOST | MB_ICONHAND;

// What the hook got; fixed buffers, so that no test memory outlives the test runner's heaps.
struct SeenBox {
    char szText[256];     // text
    char szCaption[64];   // caption
    UINT nType;           // styles
};

SeenBox s_seen;

int AnswerTryAgain(const char* pszText, const char* pszCaption, UINT nType) {
    snprintf(s_seen.szText, sizeof(s_seen.szText), "%s", pszText);
    snprintf(s_seen.szCaption, sizeof(s_seen.szCaption), "%s", pszCaption);
    s_seen.nType = nType;
    return IDTRYAGAIN;
}

class MessageBoxTest : public platformtest::ScratchTest {};

TEST_F(MessageBoxTest, HookAnswersInPlaceOfTheConsole) {
    g_PlatformHooks.pfnMessageBox = AnswerTryAgain;
    EXPECT_EQ(MessageBoxA(nullptr, s_szText, s_szCaption, BOX_STYLE), IDTRYAGAIN);
    EXPECT_STREQ(s_seen.szText, s_szText);
    EXPECT_STREQ(s_seen.szCaption, s_szCaption);
    EXPECT_EQ(s_seen.nType, BOX_STYLE);
}

// Standard input from /dev/null: the box is drawn, says that nobody can answer, and the
// answer is Cancel at once.
TEST_F(MessageBoxTest, WithoutTerminalTheAnswerIsCancel) {
    const int nStatus = RunInChild([] {
        const int nIn = open("/dev/null", O_RDONLY);
        const int nErr = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (nIn < 0 || nErr < 0 || dup2(nIn, STDIN_FILENO) < 0 || dup2(nErr, STDERR_FILENO) < 0) {
            return 1;
        }
        g_PlatformHooks.pfnMessageBox = nullptr;
        // Bounds the test should the box wait for input after all.
        alarm(30);
        return MessageBoxA(nullptr, s_szText, s_szCaption, BOX_STYLE);
    });
    EXPECT_EQ(ExitCodeOf(nStatus), IDCANCEL);
    const std::string sDrawn = FileContent("stderr.txt");
    EXPECT_NE(sDrawn.find(s_szCaption), std::string::npos) << sDrawn;
    EXPECT_NE(sDrawn.find("|    pszData\n"), std::string::npos) << sDrawn;
    EXPECT_NE(sDrawn.find("| Line: 12\n"), std::string::npos) << sDrawn;
    EXPECT_NE(sDrawn.find("c = Cancel    t = Try Again    o = Continue"), std::string::npos);
    EXPECT_NE(sDrawn.find("Nobody can answer"), std::string::npos) << sDrawn;
}

TEST_F(MessageBoxTest, OnlyTheThreeButtonsAreKnown) {
    const int nStatus = RunInChild([] {
        const int nErr = open("/dev/null", O_WRONLY);
        if (nErr < 0 || dup2(nErr, STDERR_FILENO) < 0) {
            return 1;
        }
        g_PlatformHooks.pfnMessageBox = nullptr;
        const int nAnswer = MessageBoxA(nullptr, "text", "caption", 0);
        return nAnswer == 0 && GetLastError() == ERROR_INVALID_PARAMETER ? 0 : 2;
    });
    EXPECT_EQ(ExitCodeOf(nStatus), 0);
}

// Runs the box in a child whose standard input and error are a terminal, types sInput into
// that terminal, and gives the child's answer together with what the box showed.
int AnswerAtTerminal(const std::string& sInput, std::string* psShown) {
    const int nMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (nMaster < 0 || grantpt(nMaster) != 0 || unlockpt(nMaster) != 0) {
        return -2;
    }
    const std::string sSlave = ptsname(nMaster);
    fflush(nullptr);
    const pid_t nPid = fork();
    if (nPid == 0) {
        setsid();
        const int nSlave = open(sSlave.c_str(), O_RDWR);
        if (nSlave < 0 || dup2(nSlave, STDIN_FILENO) < 0 || dup2(nSlave, STDERR_FILENO) < 0) {
            _exit(1);
        }
        g_PlatformHooks.pfnMessageBox = nullptr;
        alarm(30);
        _exit(MessageBoxA(nullptr, s_szText, s_szCaption, BOX_STYLE));
    }
    if (!sInput.empty() && write(nMaster, sInput.data(), sInput.size()) < 0) {
        return -3;
    }
    // Drain what the child shows until its side of the terminal closes.
    char aBuffer[512];
    for (;;) {
        const ssize_t nRead = read(nMaster, aBuffer, sizeof(aBuffer));
        if (nRead > 0) {
            psShown->append(aBuffer, static_cast<size_t>(nRead));
        } else if (nRead == 0 || errno != EINTR) {
            break;
        }
    }
    close(nMaster);
    int nStatus = 0;
    while (waitpid(nPid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(nStatus);
}

TEST_F(MessageBoxTest, AtATerminalTheTypedLetterAnswers) {
    struct AnswerCase {
        const char* pszInput;  // typed at the terminal; \x04 ends the input
        int nAnswer;           // what MessageBoxA returns
        int nPrompts;          // how often the box asks
    };
    const AnswerCase aCases[] = {
        {"c\n", IDCANCEL, 1},
        {"C\n", IDCANCEL, 1},
        {"t\n", IDTRYAGAIN, 1},
        {"T\n", IDTRYAGAIN, 1},
        {"o\n", IDCONTINUE, 1},
        {"  O \n", IDCONTINUE, 1},
        {"what\nx\n\no\n", IDCONTINUE, 4},
        {"cancel\nt\n", IDTRYAGAIN, 2},
        {"\x04", IDCANCEL, 1},
        {"x\n\x04", IDCANCEL, 2},
    };
    for (const AnswerCase& test : aCases) {
        SCOPED_TRACE(test.pszInput);
        std::string sShown;
        EXPECT_EQ(AnswerAtTerminal(test.pszInput, &sShown), test.nAnswer);
        EXPECT_NE(sShown.find(s_szCaption), std::string::npos);
        size_t nPrompts = 0;
        for (size_t i = sShown.find("Your answer"); i != std::string::npos;
             i = sShown.find("Your answer", i + 1)) {
            ++nPrompts;
        }
        EXPECT_EQ(nPrompts, static_cast<size_t>(test.nPrompts)) << sShown;
    }
}

}  // namespace
