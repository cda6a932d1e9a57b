// Keeping a translator's own sources in step with the game: --update NEW SOURCES/ --since OLD
// edits them in place, --compare lists what changed and how much is covered, --check gates
// the build on the marks, --list counts them.
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The game's first version: MAIN with A, B, C, D; SHOP with S. The second dropped B, changed
// C, D and S, added E and the table NEWT. The translator translated all but D, with comments,
// odd blank lines and CR LF.
const char* const MINE_MAIN =
    "{ my notes }\r\n\r\n\r\n[A]\r\nPomme\r\n\r\n[B]\r\nPain { stale? }\r\n"
    "\r\n\r\n\r\n{ ask }\r\n[C]\r\nFromage - 5\r\n[D]\r\nDates\r\n";

class SourceUpdateJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        write("G1/MAIN.txt", "[A]Apple\n[B]Bread\n[C]Cheese - 5\n[D]Dates\n");
        write("G1/SHOP.txt", "[S]Sails - {x}120\n");
        write("G2/MAIN.txt", "[A]Apple\n[C]Cheese - 7\n[D]Dried dates\n[E]Eggs\n");
        write("G2/SHOP.txt", "[S]Sails - 150\n");
        write("G2/NEWT.txt", "[N]Nuts\n");
        write("MINE/MAIN.txt", MINE_MAIN);
        write("MINE/SHOP.txt", "[S]\nVoiles - 120\n");
        ASSERT_EQ(run({"G1/", "--out", "OLD.tev"}).nStatus, 0);
        ASSERT_EQ(run({"G2/", "--out", "NEW.tev", "--writekeys", "keys.txt"}).nStatus, 0);
    }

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

    ScratchDir _scratch;
};

TEST_F(SourceUpdateJobTest, UpdateEditsTheSourcesInPlace) {
    const JobResult update = run({"--update", "NEW.tev", "MINE/", "--since", "OLD.tev"});
    ASSERT_EQ(update.nStatus, 0) << update.sOutput;
    EXPECT_EQ(read("MINE/MAIN.txt"),
              "{ my notes }\r\n\r\n\r\n[A]\r\nPomme\r\n\r\n"
              "{ No longer in the game }\r\n[B]\r\nPain { stale? }\r\n\r\n\r\n\r\n{ ask }\r\n"
              "{ Changed in the game, was: \"Cheese - 5\"\r\n"
              "                       now: \"Cheese - 7\" }\r\n"
              "[C]\r\nFromage - 5\r\n"
              "{ Not yet translated }\r\n[D]\r\nDried dates\r\n\r\n"
              "{ Not yet translated }\r\n[E]\r\nEggs\r\n");
    EXPECT_EQ(read("MINE/MAIN.txt.bak"), MINE_MAIN);
    EXPECT_EQ(read("MINE/SHOP.txt"),
              "{ Changed in the game, was: \"Sails - 120\"\n"
              "                       now: \"Sails - 150\" }\n[S]\nVoiles - 120\n");
    EXPECT_EQ(read("MINE/NEWT.txt"), "{ Not yet translated }\r\n[N]\r\nNuts\r\n");
    EXPECT_NE(update.sOutput.find("Updated 3 sources: 2 changed in the game, 3 not yet "
                                  "translated (2 appended), 1 no longer in the game\n"),
              std::string::npos)
        << update.sOutput;

    // The sources compile; --check reports each mark where it stands, --list counts them.
    ASSERT_EQ(run({"MINE/", "--out", "MINE.tev"}).nStatus, 0);
    const JobResult check = run({"--check", "MINE/"});
    EXPECT_EQ(check.nStatus, 1);
    EXPECT_NE(
        check.sOutput.find("Warning: Label 'B' in table 'MAIN' is marked no longer in the game!\n"
                           "  at MINE/MAIN.txt:7\n"
                           "Warning: Label 'C' in table 'MAIN' is marked changed in the game!\n"
                           "  at MINE/MAIN.txt:14\n"
                           "Warning: Label 'D' in table 'MAIN' is marked not yet translated!\n"
                           "  at MINE/MAIN.txt:18\n"
                           "Warning: Label 'E' in table 'MAIN' is marked not yet translated!\n"
                           "  at MINE/MAIN.txt:22\n"),
        std::string::npos)
        << check.sOutput;
    const JobResult list = run({"--list", "MINE/"});
    EXPECT_EQ(list.nStatus, 0);
    EXPECT_NE(list.sOutput.find("Marks   Not yet translated  Changed in the game  No longer in "
                                "the game\n"
                                "MAIN                     2                    1                "
                                "      1\n"),
              std::string::npos)
        << list.sOutput;

    // A second update adds no mark and writes nothing; without the marks --check passes.
    const JobResult again = run({"--update", "NEW.tev", "MINE/", "--since", "OLD.tev"});
    EXPECT_EQ(again.nStatus, 0) << again.sOutput;
    EXPECT_FALSE(fs::exists(path("MINE/MAIN.txt.2.bak")));
    EXPECT_FALSE(fs::exists(path("MINE/NEWT.txt.bak")));
    write("MINE/MAIN.txt", "[A]Pomme\n[C]Fromage - 7\n[D]Dattes\n[E]Oeufs\n");
    write("MINE/SHOP.txt", "[S]Voiles - 150\n");
    write("MINE/NEWT.txt", "[N]Noix\n");
    EXPECT_EQ(run({"--check", "MINE/"}).nStatus, 0);
}

TEST_F(SourceUpdateJobTest, CompareListsChangedTextsAndCoverage) {
    const JobResult compare = run({"--compare", "NEW.tev", "MINE/", "--since", "OLD.tev"});
    EXPECT_EQ(compare.nStatus, 1);
    EXPECT_NE(compare.sOutput.find(
                  "Table 'SHOP': 1 in both, 0 not yet translated (only in 'NEW.tev'), 0 gone "
                  "from the game (only in 'MINE'), 1 changed in the game (since 'OLD.tev')\n"
                  "  changed in the game: [S]\n"),
              std::string::npos)
        << compare.sOutput;
    EXPECT_NE(compare.sOutput.find(
                  "Texts: 1 translated, 3 not yet translated, 2 changed, 0 identical to the "
                  "game's (probably untranslated), 1 gone from the game\n"
                  "Words: 1 translated, 4 not yet translated, 6 changed, 0 identical to the "
                  "game's (probably untranslated), 1 gone from the game\n"
                  "Covered: 16.7% of the game's texts, 9.1% of its words\n"),
              std::string::npos)
        << compare.sOutput;
    EXPECT_FALSE(fs::exists(path("MINE.tev")));
}

// A single source file is the table MAIN; a source with warnings is updated as it compiles.
TEST_F(SourceUpdateJobTest, SingleSourceFileWithWarnings) {
    write("ONE.txt", "[A]Pomme\n[TOOLONGLABEL]x\n[C]Fromage - 5\n");
    const JobResult update = run({"--update", "NEW.tev", "ONE.txt", "--since", "OLD.tev"});
    EXPECT_EQ(update.nStatus, 0) << update.sOutput;
    EXPECT_NE(update.sOutput.find("Warning: Label 'TOOLONGLABEL' is too long!\n"
                                  "  at ONE.txt:2\n"),
              std::string::npos)
        << update.sOutput;
    EXPECT_NE(update.sOutput.find("The sources have warnings: the update takes them as the "
                                  "compiler does.\n"),
              std::string::npos)
        << update.sOutput;
    EXPECT_NE(update.sOutput.find("Table 'NEWT' of 'NEW.tev' has no source here, one source "
                                  "file holds MAIN only.\n"),
              std::string::npos)
        << update.sOutput;
    EXPECT_EQ(read("ONE.txt"),
              "[A]Pomme\n{ No longer in the game }\n[TOOLONGLABEL]x\n"
              "{ Changed in the game, was: \"Cheese - 5\"\n"
              "                       now: \"Cheese - 7\" }\n[C]Fromage - 5\n\n"
              "{ Not yet translated }\n[D]\nDried dates\n\n"
              "{ Not yet translated }\n[E]\nEggs\n");
    EXPECT_TRUE(fs::exists(path("ONE.txt.bak")));
}

// An old version that shares no key with the new one, and a new one that cannot be read:
// status 1, nothing written.
TEST_F(SourceUpdateJobTest, BadGameArchivesWriteNothing) {
    write("OTHER/MAIN.txt", "[Z]Zebra\n");
    ASSERT_EQ(run({"OTHER/", "--out", "OTHER.tev"}).nStatus, 0);
    const JobResult other = run({"--update", "NEW.tev", "MINE/", "--since", "OTHER.tev"});
    EXPECT_EQ(other.nStatus, 1);
    EXPECT_NE(other.sOutput.find("Warning: 'OTHER.tev' shares no key with 'NEW.tev', it is not "
                                 "an earlier version of the game!\n"),
              std::string::npos)
        << other.sOutput;
    EXPECT_EQ(run({"--compare", "NEW.tev", "MINE/", "--since", "OTHER.tev"}).nStatus, 1);
    // The key list that --writekeys writes may not replace a source.
    EXPECT_EQ(run({"--update", "NEW.tev", "MINE/", "--writekeys", "MINE/SHOP.txt"}).nStatus, 1);
    // The reader's check of the header is answered with Continue: the archive is damaged.
    write("BAD.tev", "not an archive at all");
    const JobResult bad = run({"--update", "BAD.tev", "MINE/"}, IDCONTINUE);
    EXPECT_EQ(bad.nStatus, 1);
    EXPECT_NE(bad.sOutput.find(" Error: 'BAD.tev' is damaged (tables left out: 0, keys left out: "
                               "0), no source is updated!\n"),
              std::string::npos)
        << bad.sOutput;
    EXPECT_EQ(run({"--update", "NEW.tev", "MINE/", "--since", "BAD.tev"}, IDCONTINUE).nStatus, 1);
    EXPECT_EQ(read("MINE/MAIN.txt"), MINE_MAIN);
    EXPECT_FALSE(fs::exists(path("MINE/MAIN.txt.bak")));
    EXPECT_FALSE(fs::exists(path("MINE/NEWT.txt")));
}

}  // namespace
