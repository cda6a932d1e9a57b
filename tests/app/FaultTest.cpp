// Every job of the tool run with each of its file operations failing in turn, and with each
// of its allocations failing in turn (the report answered Cancel), until a run no longer
// meets the failure. Every run must end by itself with status 1 or 3, or 0 with its job
// done; leave every input as it was; and leave each output as it was before or complete.
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char OLD_SOURCE[] = "{ Decompiled: 2001/01/01 00:00:00 }\r\n{ written by hand }\r\n\r\n"
                          "[OLD_KEY]\r\nold text\r\n\r\n";

// One job: its arguments, the files it reads and the files it writes.
struct Job {
    const char* pszName;
    std::vector<std::string> aArguments;
    std::vector<std::string> aInputs;   // never change
    std::vector<std::string> aOutputs;  // as before, or complete
    std::vector<std::string> aSources;  // decompiled: compared without their date line
};

// The text of a decompiled source without its "Decompiled:" line.
std::string withoutDate(const std::string& sText) {
    const size_t nStart = sText.find("{ Decompiled: ");
    if (nStart == std::string::npos || nStart > 1024) {
        return sText;
    }
    const size_t nEnd = sText.find('\n', nStart);
    return sText.substr(0, nStart) + (nEnd == std::string::npos ? "" : sText.substr(nEnd + 1));
}

// Names and contents of the files below a folder; nullopt-like "\x01missing" for none.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] =
                readWholeFile(entry.path().string());
        }
    }
    return files;
}

class FaultTest : public ::testing::TestWithParam<int> {
protected:
    // The workspace every run starts from: the example folder, a key list that knows only
    // some of its names, the mission list, archives compiled from them, and old outputs.
    static void SetUpTestSuite() {
        s_pWorkspace = new JobWorkspace;
        const fs::path base = s_pWorkspace->base();
        fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN", base / "AMERICAN",
                 fs::copy_options::recursive);
        fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN_V2", base / "V2", fs::copy_options::recursive);
        fs::copy(TEV_SOURCE_DIR "/examples/missions.txt", base / "missions.txt");
        writeWholeFile((base / "SINGLE.txt").string(),
                       "{ one table }\r\n[HELLO]Hello\r\n[BYE]Good bye\r\n[M01_TTL]Title\r\n");
        JobPlan plan;
        plan.nAnswer = IDCANCEL;
        ASSERT_EQ(runJob(base.string(), {"AMERICAN/", "--writekeys", "keys.txt"}, plan).nStatus,
                  0);
        ASSERT_EQ(runJob(base.string(), {"SINGLE.txt", "--out", "ONE.tev"}, plan).nStatus, 0);
        ASSERT_EQ(runJob(base.string(), {"V2/"}, plan).nStatus, 0);
        fs::remove_all(base / "V2");
        writeWholeFile((base / "keys.txt").string(), "TITLE\r\nM01_BRF\r\n");
        writeWholeFile((base / "NEW.tev").string(), "old archive");
        fs::create_directories(base / "DEC");
        writeWholeFile((base / "DEC/M01.txt").string(), OLD_SOURCE);
        writeWholeFile((base / "ONEOUT.txt").string(), OLD_SOURCE);
        fs::remove_all(base / "logs");
    }

    static void TearDownTestSuite() {
        delete s_pWorkspace;
        s_pWorkspace = nullptr;
    }

    // Runs the job once per failure point of the kind chosen and checks every run; returns
    // the number of points met.
    int runEveryPoint(const Job& job, bool bAllocations) {
        const std::map<std::string, std::string> before = snapshot(s_pWorkspace->base());
        // The run without a failure gives the complete outputs and the number of points.
        JobPlan plan;
        plan.nAnswer = IDCANCEL;
        fs::path work = s_pWorkspace->freshWork();
        const JobResult reference = runJob(work.string(), job.aArguments, plan);
        EXPECT_EQ(reference.nStatus, 0) << reference.sOutput;
        const std::map<std::string, std::string> complete = snapshot(work);
        const int nPoints = bAllocations ? reference.plan.nAllocs : reference.plan.nOps;
        EXPECT_GT(nPoints, 0);
        int nMet = 0;
        for (int n = 1;; ++n) {
            JobPlan faulty;
            faulty.nAnswer = IDCANCEL;
            (bAllocations ? faulty.nFailAlloc : faulty.nFailOp) = n;
            work = s_pWorkspace->freshWork();
            const JobResult result = runJob(work.string(), job.aArguments, faulty);
            if (!result.plan.bMet) {
                EXPECT_EQ(result.nStatus, 0) << result.sOutput;
                EXPECT_EQ(n, nPoints + 1);
                break;
            }
            ++nMet;
            SCOPED_TRACE(std::string(job.pszName) + (bAllocations ? ", allocation " : ", file op ") +
                         std::to_string(n) + "\n" + result.sOutput);
            checkRun(job, result, before, complete, snapshot(work));
            if (::testing::Test::HasFailure() || n > nPoints + 1) {
                break;
            }
        }
        return nMet;
    }

    void checkRun(const Job& job, const JobResult& result,
                  const std::map<std::string, std::string>& before,
                  const std::map<std::string, std::string>& complete,
                  const std::map<std::string, std::string>& after) {
        ASSERT_FALSE(result.bSignalled);
        ASSERT_TRUE(result.nStatus == 0 || result.nStatus == 1 || result.nStatus == 3);
        for (const std::string& sInput : job.aInputs) {
            EXPECT_EQ(after.at(sInput), before.at(sInput)) << sInput;
        }
        for (const auto& file : after) {
            EXPECT_EQ(file.first.find(".tevtmp"), std::string::npos) << file.first;
        }
        auto found = [](const std::map<std::string, std::string>& files, const std::string& s) {
            const auto it = files.find(s);
            return it == files.end() ? std::string("\x01missing") : it->second;
        };
        for (const std::string& sOutput : job.aOutputs) {
            const std::string sNow = found(after, sOutput);
            if (result.nStatus == 0) {
                EXPECT_EQ(sNow, found(complete, sOutput)) << sOutput;
            } else {
                EXPECT_TRUE(sNow == found(before, sOutput) || sNow == found(complete, sOutput))
                    << sOutput;
            }
        }
        for (const std::string& sSource : job.aSources) {
            const std::string sOld = found(before, sSource);
            const std::string sNow = withoutDate(found(after, sSource));
            const std::string sNew = withoutDate(found(complete, sSource));
            if (result.nStatus == 0) {
                EXPECT_EQ(sNow, sNew) << sSource;
                continue;
            }
            // Cancel moves a source written in part into place; the old one is kept then.
            const bool bPart = result.nStatus == 3 && sNew.compare(0, sNow.size(), sNow) == 0;
            EXPECT_TRUE(sNow == withoutDate(sOld) || sNow == sNew || bPart) << sSource;
            if (sNow != withoutDate(sOld) && sOld != "\x01missing") {
                EXPECT_EQ(found(after, sSource + ".bak"), sOld) << sSource;
            }
        }
    }

    static JobWorkspace* s_pWorkspace;
};

JobWorkspace* FaultTest::s_pWorkspace = nullptr;

const Job s_aJobs[] = {
    {"single-file compile",
     {"SINGLE.txt", "--out", "NEW.tev"},
     {"SINGLE.txt", "keys.txt", "missions.txt"},
     {"NEW.tev"},
     {}},
    {"folder compile with --writekeys",
     {"AMERICAN/", "--out", "NEW.tev", "--writekeys", "keys.txt"},
     {"AMERICAN/MAIN.txt", "AMERICAN/M01.txt", "AMERICAN/M02.txt", "AMERICAN/SHOP.txt",
      "missions.txt"},
     {"NEW.tev", "keys.txt"},
     {}},
    {"decompile of one table",
     {"--decompile", "ONE.tev", "--out", "ONEOUT"},
     {"ONE.tev", "keys.txt", "missions.txt"},
     {},
     {"ONEOUT.txt"}},
    {"decompile of many tables",
     {"--decompile", "AMERICAN.tev", "--out", "DEC"},
     {"AMERICAN.tev", "keys.txt", "missions.txt"},
     {},
     {"DEC/MAIN.txt", "DEC/M01.txt", "DEC/M02.txt", "DEC/SHOP.txt"}},
    {"update of a translation",
     {"--update", "V2.tev", "AMERICAN.tev", "--out", "DEC"},
     {"V2.tev", "AMERICAN.tev", "keys.txt", "missions.txt"},
     {},
     {"DEC/MAIN.txt", "DEC/M01.txt", "DEC/M02.txt", "DEC/SHOP.txt"}},
    {"update of sources in place",
     {"--update", "V2.tev", "AMERICAN/", "--since", "AMERICAN.tev"},
     {"V2.tev", "AMERICAN.tev", "keys.txt", "missions.txt"},
     {},
     {"AMERICAN/MAIN.txt", "AMERICAN/M01.txt", "AMERICAN/M02.txt", "AMERICAN/SHOP.txt"}},
};

TEST_P(FaultTest, EveryFileOperationFailingInTurn) {
    const Job& job = s_aJobs[GetParam()];
    const int nMet = runEveryPoint(job, false);
    RecordProperty("file_fault_points", nMet);
    printf("%s: %d file operations failed in turn\n", job.pszName, nMet);
}

TEST_P(FaultTest, EveryAllocationFailingInTurn) {
    const Job& job = s_aJobs[GetParam()];
    const int nMet = runEveryPoint(job, true);
    RecordProperty("allocation_fault_points", nMet);
    printf("%s: %d allocations failed in turn\n", job.pszName, nMet);
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultTest, ::testing::Range(0, 6));

}  // namespace
