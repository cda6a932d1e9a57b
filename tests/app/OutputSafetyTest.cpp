// What a run may write and where: names from archives stay inside the output folder, no
// output replaces an input, sources that a decompilation would change are kept as backups,
// a source cut short by a report keeps what was written, and inputs that cannot be read stop
// every output.
#include "tests/app/ArchiveBytes.h"
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include "names/KeyDatabase.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class OutputSafetyTest : public ::testing::Test {
protected:
    JobResult run(const std::vector<std::string>& aArguments, int nAnswer = IDCANCEL) {
        JobPlan plan;
        plan.nAnswer = nAnswer;
        return runJob(_scratch.path(), aArguments, plan);
    }
    std::string path(const std::string& sName) const { return _scratch.file(sName); }
    void write(const std::string& sName, const std::string& sContent) {
        fs::create_directories(fs::path(path(sName)).parent_path());
        writeWholeFile(path(sName), sContent);
    }
    std::string read(const std::string& sName) const { return readWholeFile(path(sName)); }
    // Every file of the scratch folder but the log, with its content.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> aFiles;
        for (const auto& entry : fs::recursive_directory_iterator(_scratch.path())) {
            const std::string sName = fs::relative(entry.path(), _scratch.path()).string();
            if (entry.is_regular_file() && sName.rfind("logs", 0) != 0) {
                aFiles[sName] = readWholeFile(entry.path().string());
            }
        }
        return aFiles;
    }
    void copyExample() {
        fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN", path("AMERICAN"),
                 fs::copy_options::recursive);
        fs::copy(TEV_SOURCE_DIR "/examples/missions.txt", path("missions.txt"));
    }

    ScratchDir _scratch;
};

TEST_F(OutputSafetyTest, HostileTableNamesStayInsideTheOutputFolder) {
    const uint32_t nHash = hashKeyName("TEXT");
    write("HOSTILE.tev",
          makeArchiveBytes({makeTestTable("MAIN", {"main"}, {nHash}),
                            makeTestTable("..\\keys", {"one"}, {nHash}),
                            makeTestTable("../x", {"two"}, {nHash}),
                            makeTestTable("C:x", {"three"}, {nHash}),
                            makeTestTable(".", {"four"}, {nHash}),
                            makeTestTable("..", {"five"}, {nHash}),
                            makeTestTable("\x01" "a|b", {"six"}, {nHash}),
                            makeTestTable("con", {"seven"}, {nHash}),
                            makeTestTable("LPT1", {"eight"}, {nHash}),
                            makeTestTable("COM10", {"nine"}, {nHash})}));
    write("keys.txt", "TEXT\r\n");
    write("x.txt", "the user's own file\r\n");
    const std::map<std::string, std::string> before = files();

    const JobResult result = run({"--decompile", "HOSTILE.tev", "--out", "DEC"});
    EXPECT_EQ(result.nStatus, 0) << result.sOutput;
    std::map<std::string, std::string> after = files();
    for (const auto& file : before) {
        EXPECT_EQ(after[file.first], file.second) << file.first;
    }
    std::vector<std::string> aWritten;
    for (const auto& file : after) {
        if (!before.count(file.first)) {
            aWritten.push_back(file.first);
        }
    }
    EXPECT_EQ(aWritten, (std::vector<std::string>{"DEC/.._keys.txt", "DEC/.._x.txt",
                                                  "DEC/COM10.txt", "DEC/C_x.txt",
                                                  "DEC/LPT1_.txt", "DEC/MAIN.txt", "DEC/_.txt",
                                                  "DEC/__.txt", "DEC/_a_b.txt", "DEC/con_.txt"}));
    EXPECT_NE(result.sOutput.find("Warning: Table name '..\\keys' cannot name a file as it "
                                  "stands, writing the table to '.._keys.txt'!"),
              std::string::npos)
        << result.sOutput;
    EXPECT_NE(result.sOutput.find("Warning: Table name '\\x01a|b' cannot name a file"),
              std::string::npos)
        << result.sOutput;
}

TEST_F(OutputSafetyTest, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    copyExample();
    write("keys.txt", "TITLE\r\n");
    write("ONE.SRC", "[HELLO]Hello\r\n");
    ASSERT_EQ(run({"ONE.SRC", "--out", "ONE.tev"}).nStatus, 0);
    ASSERT_EQ(link(path("AMERICAN/M01.txt").c_str(), path("LINKED.tev").c_str()), 0);
    const struct {
        std::vector<std::string> aArguments;
        const char* pszError;
    } aCases[] = {
        {{"AMERICAN/", "--out", "AMERICAN/m01.TXT"}, "is the same file as the input"},
        {{"AMERICAN/MAIN.txt", "--out", "AMERICAN\\MAIN.txt"}, "is the same file as the input"},
        {{"AMERICAN/", "--writekeys", "AMERICAN.tev"}, "is the same file as the output"},
        {{"AMERICAN/", "--out", "missions.txt"}, "is the same file as the input"},
        {{"AMERICAN/", "--out", "LINKED.tev"}, "is the same file as the input"},
        {{"--decompile", "ONE.tev", "--out", "keys"}, "is the same file as the input"},
        {{"--decompile", "ONE.tev", "--writekeys", "ONE.tev"}, "is the same file as the input"},
        {{"--decompile", "ONE.tev", "--out", "X", "--writekeys", "X.txt"},
         "is the same file as the output"},
    };
    for (const auto& c : aCases) {
        const std::map<std::string, std::string> before = files();
        const JobResult result = run(c.aArguments);
        SCOPED_TRACE(c.aArguments[0] + " " + c.aArguments[1] + " " + c.aArguments[2]);
        EXPECT_EQ(result.nStatus, 1) << result.sOutput;
        EXPECT_NE(result.sOutput.find(c.pszError), std::string::npos) << result.sOutput;
        EXPECT_EQ(files(), before);
    }
    // The key list that was read whole may be replaced by the one written.
    const JobResult result = run({"AMERICAN/", "--writekeys", "keys.txt"});
    EXPECT_EQ(result.nStatus, 0) << result.sOutput;
    EXPECT_EQ(read("keys.txt").rfind("TITLE\r\n", 0), 0u);
}

TEST_F(OutputSafetyTest, AChangedSourceIsKeptAndAnUnchangedOneIsReplaced) {
    copyExample();
    ASSERT_EQ(run({"AMERICAN/", "--writekeys", "keys.txt"}).nStatus, 0);
    const std::string sHandWritten = read("AMERICAN/M01.txt");

    // Decompiling over the sources the archive came from keeps each hand-written one.
    JobResult result = run({"--decompile", "AMERICAN.tev"});
    EXPECT_EQ(result.nStatus, 0) << result.sOutput;
    EXPECT_EQ(read("AMERICAN/M01.txt.bak"), sHandWritten);
    EXPECT_NE(result.sOutput.find("Warning: 'M01.txt' differs from the decompiled table, the "
                                  "old file is kept as 'M01.txt.bak'!"),
              std::string::npos)
        << result.sOutput;

    // A second run changes nothing but the date line: no copy.
    std::map<std::string, std::string> before = files();
    result = run({"--decompile", "AMERICAN.tev"});
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(files().size(), before.size());
    EXPECT_EQ(result.sOutput.find("differs"), std::string::npos) << result.sOutput;

    // An edited source is kept under the next free name.
    write("AMERICAN/M01.txt", "{ edited }\r\n[M01_BRF]\r\nMine\r\n");
    result = run({"--decompile", "AMERICAN.tev"});
    EXPECT_EQ(read("AMERICAN/M01.txt.2.bak"), "{ edited }\r\n[M01_BRF]\r\nMine\r\n");
    EXPECT_EQ(read("AMERICAN/M01.txt.bak"), sHandWritten);

    // The folder scan takes no backup, whatever the case of its name, and no temporary file.
    write("AMERICAN/M03.TXT.BAK", "[M03_X]backup\r\n");
    write("AMERICAN/M04.txt.tevtmp", "[M04_X]temporary\r\n");
    result = run({"AMERICAN/"});
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_NE(result.sOutput.find("Compiling M02\n"), std::string::npos) << result.sOutput;
    EXPECT_EQ(result.sOutput.find("Compiling M03"), std::string::npos) << result.sOutput;
    EXPECT_EQ(result.sOutput.find("Compiling M04"), std::string::npos) << result.sOutput;
}

// A text that no key points at is damage of the archive: a warning when it is read, and the
// source leaves it out, whatever the answer to a report would be, but keeps every keyed text
// around it; the old file is kept as a backup and the run fails.
TEST_F(OutputSafetyTest, ATextWithoutAKeyIsLeftOutOfTheSource) {
    write("keys.txt", "FIRST\r\nTHIRD\r\n");
    TestTable table = makeTestTable("MAIN", {"first", "second", "third"}, {hashKeyName("FIRST")});
    // The third text, behind "first" and "second" and their 0s, has a key of its own.
    table.aKeys.push_back({13, hashKeyName("THIRD")});
    write("CUT.tev", makeArchiveBytes({table}));
    for (int nAnswer : {IDCONTINUE, IDCANCEL}) {
        write("CUT.txt", "old\r\n");
        const JobResult result = run({"--decompile", "CUT.tev"}, nAnswer);
        EXPECT_EQ(result.nStatus, 1) << result.sOutput;
        EXPECT_NE(result.sOutput.find("Warning: table 'MAIN' in 'CUT.tev' holds 7 characters of "
                                      "text without a key!\n"),
                  std::string::npos)
            << result.sOutput;
        EXPECT_EQ(result.sOutput.find("Failed to write"), std::string::npos) << result.sOutput;
        const std::string sCut = read("CUT.txt");
        EXPECT_NE(sCut.find("[FIRST]\r\nfirst\r\n\r\n[THIRD]\r\nthird\r\n\r\n"),
                  std::string::npos)
            << sCut;
        EXPECT_EQ(sCut.find("second"), std::string::npos) << sCut;
        EXPECT_EQ(read("CUT.txt.bak"), "old\r\n");
        EXPECT_FALSE(fileExists(path("CUT.txt.tevtmp")));
        fs::remove(path("CUT.txt.bak"));
    }
}

TEST_F(OutputSafetyTest, AnInputThatCannotBeReadStopsEveryOutput) {
    copyExample();
    write("ONE.SRC", "[HELLO]Hello\r\n");
    ASSERT_EQ(run({"ONE.SRC", "--out", "ONE.tev"}).nStatus, 0);
    write("CUT.tev", std::string("\x04\x00\x10\x00" "TKE", 7));
    const struct {
        const char* pszFolder;  // made a folder, so that it cannot be read as a file
        std::vector<std::string> aArguments;
        const char* pszError;
    } aCases[] = {
        {"keys.txt", {"AMERICAN/", "--writekeys", "new.txt"}, " Error: Failed to read 'keys.txt'!"},
        {"missions.txt", {"AMERICAN/", "--writekeys", "new.txt"},
         " Error: Failed to read 'missions.txt'!"},
        {"keys.txt", {"--decompile", "ONE.tev"}, " Error: No source is written!"},
        {nullptr, {"--decompile", "CUT.tev"}, " Error: 'CUT.tev' holds no table"},
        {nullptr, {"--decompile", "ONE.src"}, " Error: 'ONE.src' is no archive (.tev)"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.aArguments[1]);
        fs::path moved;
        if (c.pszFolder) {
            moved = path(std::string(c.pszFolder) + ".moved");
            if (fileExists(path(c.pszFolder))) {
                fs::rename(path(c.pszFolder), moved);
            }
            fs::create_directory(path(c.pszFolder));
        }
        const std::map<std::string, std::string> before = files();
        const JobResult result = run(c.aArguments);
        EXPECT_EQ(result.nStatus, 1) << result.sOutput;
        EXPECT_NE(result.sOutput.find(c.pszError), std::string::npos) << result.sOutput;
        EXPECT_EQ(files(), before);
        if (c.pszFolder) {
            fs::remove(path(c.pszFolder));
            if (fs::exists(moved)) {
                fs::rename(moved, path(c.pszFolder));
            }
        }
    }
}

// Continue on the header check of a missing archive creates it empty; it holds no table, so
// nothing is written from it.
TEST_F(OutputSafetyTest, AMissingArchiveAnsweredContinueIsCreatedEmpty) {
    const JobResult result = run({"--decompile", "MISSING.tev"}, IDCONTINUE);
    EXPECT_EQ(result.nStatus, 1) << result.sOutput;
    EXPECT_TRUE(fileExists(path("MISSING.tev")));
    EXPECT_EQ(read("MISSING.tev"), "");
    EXPECT_FALSE(fileExists(path("MISSING.txt")));
}

// The jobs that promise to write nothing create nothing, even when the user lets the run go on.
TEST_F(OutputSafetyTest, AMissingArchiveAnsweredContinueIsNotCreatedByJobsThatWriteNothing) {
    const std::vector<std::vector<std::string>> aJobs = {
        {"--list", "MISSING.tev"},
        {"--check", "MISSING.tev"},
        {"--compare", "MISSING.tev", "OTHER.tev"},
    };
    for (const auto& aArguments : aJobs) {
        SCOPED_TRACE(aArguments[0]);
        const JobResult result = run(aArguments, IDCONTINUE);
        EXPECT_NE(result.nStatus, 0) << result.sOutput;
        EXPECT_FALSE(fileExists(path("MISSING.tev"))) << result.sOutput;
        EXPECT_FALSE(fileExists(path("OTHER.tev"))) << result.sOutput;
    }
}

// A target that another handle holds is not replaced: its open fails as a sharing violation
// and it keeps its content.
TEST_F(OutputSafetyTest, ATargetHeldByAnotherHandleKeepsItsContent) {
    write("ONE.SRC", "[HELLO]Hello\r\n");
    write("ONE.tev", "held");
    HANDLE hHeld = CreateFileA(path("ONE.tev").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const JobResult result = run({"ONE.SRC", "--out", "ONE.tev"});
    CloseHandle(hHeld);
    EXPECT_EQ(result.nStatus, 1) << result.sOutput;
    EXPECT_NE(result.sOutput.find(" Error: Failed to open 'ONE.tev' for writing!"),
              std::string::npos)
        << result.sOutput;
    EXPECT_EQ(read("ONE.tev"), "held");
    EXPECT_FALSE(fileExists(path("ONE.tev.tevtmp")));
}

}  // namespace
