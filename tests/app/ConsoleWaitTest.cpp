// A run at a console of its own (a file dropped on the exe) says where each output went and
// waits for Enter; the same run from a prompt prints what it always printed.
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char WAIT_LINE[] = "Press Enter to close this window.\n";

class ConsoleWaitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pWorkspace = new JobWorkspace;
        const fs::path base = s_pWorkspace->base();
        fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN", base / "AMERICAN",
                 fs::copy_options::recursive);
        fs::copy(TEV_SOURCE_DIR "/examples/missions.txt", base / "missions.txt");
        ASSERT_EQ(runJob(base.string(), {"AMERICAN/", "--out", "READY.tev"}, JobPlan()).nStatus,
                  0);
        fs::remove_all(base / "logs");
    }

    static void TearDownTestSuite() {
        delete s_pWorkspace;
        s_pWorkspace = nullptr;
    }

    // The job in a fresh copy of the workspace, started from a prompt or from the desktop;
    // the log's text in *psLog.
    static JobResult run(const std::vector<std::string>& aArguments, bool bOwnConsole,
                         std::string* psLog) {
        const std::string sWork = s_pWorkspace->freshWork();
        JobPlan plan;
        plan.bOwnConsole = bOwnConsole;
        JobResult result = runJob(sWork, aArguments, plan);
        psLog->clear();
        for (const auto& entry : fs::directory_iterator(fs::path(sWork) / "logs")) {
            *psLog += readWholeFile(entry.path().string());
        }
        return result;
    }

    static JobWorkspace* s_pWorkspace;
};

JobWorkspace* ConsoleWaitTest::s_pWorkspace = nullptr;

TEST_F(ConsoleWaitTest, ADesktopStartSaysWhereEachOutputWentAndWaits) {
    const std::string sWork = fs::canonical(s_pWorkspace->freshWork()).string();
    const struct {
        std::vector<std::string> aArguments;
        std::vector<std::string> aWritten;  // in the order written, below the work folder
        int nStatus;
    } aCases[] = {
        {{"AMERICAN/", "--writekeys", "keys.txt"}, {"AMERICAN.tev", "keys.txt"}, 0},
        {{"--decompile", "READY.tev", "--out", "DEC"},
         {"DEC/MAIN.txt", "DEC/M01.txt", "DEC/M02.txt", "DEC/SHOP.txt"}, 0},
        {{"--list", "READY.tev"}, {}, 0},
        {{"NOTHING/"}, {}, 1},
        // A double click: no argument at all.
        {{}, {}, 0},
    };
    for (const auto& c : aCases) {
        std::string sPromptLog;
        const JobResult prompt = run(c.aArguments, false, &sPromptLog);
        std::string sDesktopLog;
        const JobResult desktop = run(c.aArguments, true, &sDesktopLog);
        const std::string sArguments = ::testing::PrintToString(c.aArguments);
        EXPECT_EQ(prompt.nStatus, c.nStatus) << sArguments << prompt.sOutput;
        EXPECT_EQ(desktop.nStatus, c.nStatus) << sArguments << desktop.sOutput;
        EXPECT_EQ(prompt.sOutput.find("Press Enter"), std::string::npos) << prompt.sOutput;
        EXPECT_EQ(prompt.sOutput.find("Wrote"), std::string::npos) << prompt.sOutput;
        std::string sAdded;
        for (const std::string& sFile : c.aWritten) {
            sAdded += "Wrote '" + sWork + "/" + sFile + "'\n";
        }
        EXPECT_EQ(desktop.sOutput, prompt.sOutput + sAdded + WAIT_LINE) << sArguments;
        // The log keeps where the outputs went, but not the wait, which is the window's.
        EXPECT_EQ(sDesktopLog.find("Press Enter"), std::string::npos) << sDesktopLog;
        for (const std::string& sFile : c.aWritten) {
            EXPECT_NE(sDesktopLog.find("Wrote '" + sWork + "/" + sFile + "'"),
                      std::string::npos)
                << sDesktopLog;
        }
    }
}

}  // namespace
