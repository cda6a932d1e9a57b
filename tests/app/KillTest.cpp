// A large compile stopped at chosen file operations: by SIGKILL, which nothing can catch, and
// by SIGTERM and SIGINT, which remove the run's temporary files and end it with 143 and 130,
// from its very start. Either way the old archive and key list stay whole, or the new ones
// are complete.
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

const int TABLES = 12;
const int VALUES = 400;
const int STOPS = 24;  // moments spread over the run, besides its last operations

class KillTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pWorkspace = new JobWorkspace;
        const fs::path base = s_pWorkspace->base();
        fs::create_directories(base / "BIG");
        for (int t = 0; t < TABLES; ++t) {
            std::string sSource;
            for (int v = 0; v < VALUES; ++v) {
                sSource += "[T" + std::to_string(t) + "_V" + std::to_string(v) + "]Value " +
                           std::to_string(v) + " of a table that is long enough to matter\r\n";
            }
            writeWholeFile((base / "BIG" / (t == 0 ? std::string("MAIN.txt")
                                                   : "T" + std::to_string(t) + ".txt"))
                               .string(),
                           sSource);
        }
        writeWholeFile((base / "BIG.tev").string(), "the old archive");
        writeWholeFile((base / "keys.txt").string(), "OLD_KEY\r\n");
    }
    static void TearDownTestSuite() {
        delete s_pWorkspace;
        s_pWorkspace = nullptr;
    }

    static JobWorkspace* s_pWorkspace;
};

JobWorkspace* KillTest::s_pWorkspace = nullptr;

TEST_F(KillTest, AStoppedCompileLeavesTheOldArchiveOrTheNewOne) {
    const std::vector<std::string> aArguments = {"BIG/", "--writekeys", "keys.txt"};
    JobPlan plan;
    plan.nAnswer = IDCANCEL;
    fs::path work = s_pWorkspace->freshWork();
    const JobResult reference = runJob(work.string(), aArguments, plan);
    ASSERT_EQ(reference.nStatus, 0) << reference.sOutput;
    const std::string sNewArchive = readWholeFile((work / "BIG.tev").string());
    const std::string sNewKeys = readWholeFile((work / "keys.txt").string());
    const std::string sOldArchive = readWholeFile(s_pWorkspace->base() + "/BIG.tev");
    const std::string sOldKeys = readWholeFile(s_pWorkspace->base() + "/keys.txt");
    const int nOps = reference.plan.nOps;
    ASSERT_GT(nOps, STOPS);

    std::vector<int> aStops;
    for (int i = 1; i <= STOPS; ++i) {
        aStops.push_back(i * nOps / (STOPS + 1));
    }
    for (int n = nOps - 4; n <= nOps; ++n) {
        aStops.push_back(n);
    }
    for (int nSignal : {SIGKILL, SIGTERM, SIGINT}) {
        for (int nStop : aStops) {
            SCOPED_TRACE("signal " + std::to_string(nSignal) + " before operation " +
                         std::to_string(nStop));
            JobPlan stopped;
            stopped.nAnswer = IDCANCEL;
            stopped.nSignalOp = nStop;
            stopped.nSignal = nSignal;
            work = s_pWorkspace->freshWork();
            const JobResult result = runJob(work.string(), aArguments, stopped);
            ASSERT_TRUE(result.plan.bMet);
            EXPECT_EQ(result.nStatus, 128 + nSignal) << result.sOutput;
            EXPECT_EQ(result.bSignalled, nSignal == SIGKILL);
            const std::string sArchive = readWholeFile((work / "BIG.tev").string());
            EXPECT_TRUE(sArchive == sOldArchive || sArchive == sNewArchive);
            const std::string sKeys = readWholeFile((work / "keys.txt").string());
            EXPECT_TRUE(sKeys == sOldKeys || sKeys == sNewKeys);
            if (nSignal != SIGKILL) {
                for (const auto& entry : fs::recursive_directory_iterator(work)) {
                    EXPECT_EQ(entry.path().string().find(".tevtmp"), std::string::npos)
                        << entry.path();
                }
            }
        }
    }
}

// A signal before the run's first file operation, while its log is being created, ends it as
// an interrupt too, not by the signal's default action.
TEST_F(KillTest, ASignalBeforeTheLogIsCreatedEndsTheRunAsAnInterrupt) {
    for (int nSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(nSignal);
        JobPlan stopped;
        stopped.nAnswer = IDCANCEL;
        stopped.nSignalOp = 1;
        stopped.nSignal = nSignal;
        const fs::path work = s_pWorkspace->freshWork();
        const JobResult result = runJob(work.string(), {"BIG/"}, stopped);
        ASSERT_TRUE(result.plan.bMet);
        EXPECT_FALSE(result.bSignalled);
        EXPECT_EQ(result.nStatus, 128 + nSignal) << result.sOutput;
        EXPECT_FALSE(fs::exists(work / "logs"));
    }
}

}  // namespace
