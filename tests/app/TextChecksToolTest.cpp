// The checks of translated texts as the tool runs them: --compare fails on a finding,
// --check --ref names the line of each label, --update warns and writes what it always wrote,
// --no-check leaves families out.
#include "tests/app/ToolFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const GAME = "[A1]\r\n%d items\r\n[B2]\r\n<b>Go</b>\r\n[C3]\r\nDone: 100%\r\n"
                         "[D4]\r\n%s has %d\r\n[E5]\r\nOnly in the game\r\n";
const char* const TRANSLATION = "{ German }\r\n[A1]\r\nGegenstaende\r\n\r\n[B2]\r\n<b>Los\r\n"
                                "[C3]\r\nFertig: 100%\r\n[D4]\r\n%2$d fuer %1$s\r\n";

class TextChecksToolTest : public ToolFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeFolder(path("GAME")));
        ASSERT_TRUE(makeFolder(path("DE")));
        write("GAME/MAIN.txt", GAME);
        write("DE/MAIN.txt", TRANSLATION);
        write("keys.txt", "A1 B2 C3 D4 E5\r\n");
        ASSERT_EQ(run("GAME/").nStatus, 0);
        ASSERT_EQ(run("DE/").nStatus, 0);
    }
};

// The three findings of the pair above, each followed by its location line (or none).
std::string findings(const std::string& sAtA1, const std::string& sAtB2) {
    return "Warning: Text of label 'A1' in table 'MAIN' lacks the placeholder '%d' of the game's "
           "text!\n" +
           sAtA1 +
           "Warning: Text of label 'B2' in table 'MAIN' lacks the tag '</b>' of the game's "
           "text!\n" +
           sAtB2 + "Warning: Text of label 'B2' in table 'MAIN' does not close the tag '<b>'!\n" +
           sAtB2;
}

TEST_F(TextChecksToolTest, CompareFailsOnAFinding) {
    const RunResult result = run("--compare GAME.tev DE.tev");
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.sOut.find("Total: 4 in both, 1 not yet translated, 0 gone from the game; "
                               "'DE.tev' covers 80.0% of 'GAME.tev'\n" +
                               findings("", "") + "Texts: 4 translated, "),
              std::string::npos)
        << result.sOut;
}

TEST_F(TextChecksToolTest, CompareOfSoundTextsSucceeds) {
    write("DE/MAIN.txt", "[A1]\r\n%d Gegenstaende\r\n[B2]\r\n<b>Los</b>\r\n[C3]\r\n"
                         "Fertig: 100%\r\n[D4]\r\n%2$d fuer %1$s\r\n[E5]\r\nNur hier\r\n");
    ASSERT_EQ(run("DE/").nStatus, 0);
    const RunResult result = run("--compare GAME.tev DE.tev");
    EXPECT_EQ(result.sOut.find("Warning: Text"), std::string::npos) << result.sOut;
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
}

TEST_F(TextChecksToolTest, CheckWithReferenceNamesTheLabelsLines) {
    const RunResult result = run("--check DE/ --ref GAME.tev");
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.sOut.find("Compiling MAIN\n" +
                               findings("  at DE/MAIN.txt:2\n", "  at DE/MAIN.txt:5\n") +
                               "Done!\n"),
              std::string::npos)
        << result.sOut;
}

TEST_F(TextChecksToolTest, NoCheckLeavesFamiliesOut) {
    RunResult result = run("--check DE/ --ref GAME.tev --no-check placeholders,tags");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_EQ(result.sOut.find("Warning"), std::string::npos) << result.sOut;
    result = run("--compare GAME.tev DE.tev --no-check tags");
    EXPECT_EQ(result.sOut.find("tag"), std::string::npos) << result.sOut;
    EXPECT_NE(result.sOut.find("lacks the placeholder '%d'"), std::string::npos) << result.sOut;
}

// A decompiled source without its line "{ Decompiled: ... }".
std::string withoutTime(const std::string& sSource) {
    const size_t iLine = sSource.find("{ Decompiled: ");
    if (iLine == std::string::npos) {
        return sSource;
    }
    return sSource.substr(0, iLine) + sSource.substr(sSource.find('\n', iLine) + 1);
}

// The update warns about the same texts and writes the sources it writes without them.
TEST_F(TextChecksToolTest, UpdateWarnsAndChangesNothing) {
    RunResult result = run("--update GAME.tev DE.tev --out CHECKED --no-check placeholders");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_NE(result.sOut.find("does not close the tag '<b>'!\n"), std::string::npos)
        << result.sOut;
    result = run("--update GAME.tev DE.tev --out PLAIN --no-check placeholders,braces,tags,blanks");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_EQ(result.sOut.find("Warning"), std::string::npos) << result.sOut;
    // One table: the update is one source file. Its header line with the time of writing
    // differs between the runs.
    EXPECT_EQ(withoutTime(read("CHECKED.txt")), withoutTime(read("PLAIN.txt")));
    EXPECT_NE(read("CHECKED.txt").find("<b>Los"), std::string::npos);
}

}  // namespace
