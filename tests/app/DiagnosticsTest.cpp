// What the tool tells a translator: location and reason lines, UTF-8 sources, the table
// listing, the check mode and the refusal of unknown options, run as a user runs the tool.
#include "tests/app/ToolFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// True when sPart occurs anywhere in sText; an empty sPart is always found.
bool contains(const std::string& sText, const std::string& sPart) {
    return sText.find(sPart) != std::string::npos;
}

// Adds a sorted file listing to the ToolFolder fixture, so a test can show that a run wrote
// nothing, or just the files it should.
class DiagnosticsTest : public ToolFolder {
protected:
    // The names in the scratch folder, sub-folders and log folder aside.
    std::vector<std::string> files() {
        std::vector<std::string> aNames;
        for (const auto& entry : fs::recursive_directory_iterator(_scratch.path())) {
            const std::string sName = fs::relative(entry.path(), _scratch.path()).string();
            // rfind with position 0 only matches at the start, so this is a prefix test: every
            // file below logs/ is skipped, but a name that merely holds "logs/" further in is
            // kept.
            if (entry.is_regular_file() && sName.rfind("logs/", 0) != 0) {
                aNames.push_back(sName);
            }
        }
        // The directory walk has no fixed order, so the names are sorted before a test compares
        // them with a literal vector.
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }
};

TEST_F(DiagnosticsTest, UnknownOptionsAreRefusedBeforeAnythingIsRead) {
    write("AMERICAN.TXT", "[HELLO]Hello\n");
    const struct {
        const char* pszArguments;
        const char* pszRefused;
    } aCases[] = {
        {"--foo", "--foo"},
        {"AMERICAN.TXT --Frobnicate", "--Frobnicate"},
        {"--decompile --outt X.tev AMERICAN.tev", "--outt"},
        {"AMERICAN.TXT --writekeys keys.txt --utf-8", "--utf-8"},
        {"--version --foo", "--foo"},
    };
    // Each case must fail with status 1, print the refusal and then the usage, and never reach the
    // stage that prints "Opening" or "Done!". So the option is refused before any input is opened,
    // even when --version comes first.
    for (const auto& c : aCases) {
        const RunResult result = run(c.pszArguments);
        EXPECT_EQ(result.nStatus, 1) << c.pszArguments;
        // The two newlines before the message and the "Usage:" right after it pin the layout: a
        // blank line, the refusal on a line of its own, then the usage text.
        EXPECT_TRUE(contains(result.sOut, "\n\nUnknown option '" + std::string(c.pszRefused) +
                                              "'\nUsage:\n"))
            << result.sOut;
        EXPECT_TRUE(contains(result.sOut, "   --check\n")) << result.sOut;
        EXPECT_FALSE(contains(result.sOut, "Opening")) << result.sOut;
        EXPECT_FALSE(contains(result.sOut, "Done!")) << result.sOut;
    }
    // AMERICAN.TXT was the only file before the loop, so no case left an archive, key list or
    // source behind.
    EXPECT_EQ(files(), std::vector<std::string>{"AMERICAN.TXT"});
}

TEST_F(DiagnosticsTest, VersionPrintsTheVersionTextAndEnds) {
    // The second case shows two things: the option name is matched without regard to case, and a
    // named input is still neither read nor compiled.
    for (const char* pszArguments : {"--version", "--VERSION AMERICAN.TXT"}) {
        const RunResult result = run(pszArguments);
        EXPECT_EQ(result.nStatus, 0);
        const std::string sVersion = "tevtool [16-bit] build git-b8cff53(master) r179\n";
        // This guard is needed: without it, an output shorter than the version line would make the
        // subtraction below wrap round, and substr would throw instead of failing the test.
        ASSERT_GE(result.sOut.size(), sVersion.size());
        EXPECT_EQ(result.sOut.substr(result.sOut.size() - sVersion.size()), sVersion)
            << result.sOut;
        // The release number, from the one file that holds it, on the line before.
        const std::string sRelease = readWholeFile(TEV_SOURCE_DIR "/VERSION");
        // The VERSION file's text is spliced in as it stands, between "tevtool " and the version
        // line, so any line end it holds is the break between the two lines.
        EXPECT_TRUE(contains(result.sOut, "\ntevtool " + sRelease + sVersion)) << result.sOut;
        EXPECT_FALSE(contains(result.sOut, "Opening")) << result.sOut;
    }
    EXPECT_TRUE(files().empty());
}

// A failed read or write is followed by its reason on a line of its own.
TEST_F(DiagnosticsTest, FailedFilesAreFollowedByTheirReason) {
    write("EMPTY/M01.txt", "[A]a\n");
    write("ONE.txt", "[A]a\n");
    write("TWO/MAIN.txt", "[A]a\n");
    write("TWO/M01.txt", "[B]b\n");
    write("DEC", "a file where the output folder would go");
    ASSERT_EQ(run("TWO/").nStatus, 0);
    const struct {
        const char* pszArguments;
        const char* pszExpected;
        int nStatus;  // 3: a check report follows, answered Cancel
    } aCases[] = {
        {"nothing.txt", " Error: Failed to read 'nothing.txt'!\n  No such file or directory\n",
         1},
        {"--decompile nothing.tev",
         " Error: Failed to read 'nothing.tev'!\n  No such file or directory\n", 3},
        {"EMPTY/", " Error: Failed to read 'EMPTY'!\n  the folder holds no MAIN.txt\n", 1},
        {"--decompile TWO.tev --out DEC",
         " Error: Failed to open 'MAIN.txt' for writing!\n"
         "  the output folder 'DEC' could not be created\n",
         3},
        {"ONE.txt --out missing/ONE.tev",
         " Error: Failed to open 'missing/ONE.tev' for writing!\n  No such file or directory\n",
         1},
    };
    // Each expected text holds the error line and the indented reason under it, so the reason must
    // come right after the line it explains.
    for (const auto& c : aCases) {
        const RunResult result = run(c.pszArguments);
        EXPECT_EQ(result.nStatus, c.nStatus) << c.pszArguments;
        EXPECT_TRUE(contains(result.sOut, c.pszExpected)) << result.sOut;
    }
    // Permission bits do not stop root from reading, so this case is run only for other users.
    if (geteuid() != 0) {
        fs::permissions(path("ONE.txt"), fs::perms::none);
        const RunResult result = run("ONE.txt");
        EXPECT_TRUE(
            contains(result.sOut, " Error: Failed to read 'ONE.txt'!\n  Permission denied\n"))
            << result.sOut;
        // Access is given back so that the file can be read again after this case.
        fs::permissions(path("ONE.txt"), fs::perms::owner_all);
    }
}

// A source of the example folder with a few mistakes, each with the warning and line it draws.
const char* const DAMAGED_SOURCE =
    "{ Harbour office }\r\n"
    "[OFFICE]Open from dawn\r\n"
    "[OFFICE]Closed at dusk\r\n"
    "[NOTE]\r\n"
    "[PIER]Pier 3 {was: [OLDPIER]} since May\r\n"
    "[CLERK]Ask the clerk { about the mail\r\n"
    "[HOURS]Eight to five\r\n";

TEST_F(DiagnosticsTest, CheckCompilesWritesNothingAndFailsOnAnyWarning) {
    copyExample();
    RunResult result = run("--check AMERICAN/ --writekeys keys.txt --out A.tev");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_FALSE(contains(result.sOut, "Warning")) << result.sOut;
    // SHOP is the last table compiled, so no warning may stand between its line and "Done!".
    EXPECT_TRUE(contains(result.sOut, "Compiling SHOP\nDone!\n")) << result.sOut;

    // What the tool decompiles checks clean: its header's "[16-bit]" stands in a comment.
    ASSERT_EQ(run("AMERICAN/ --out CLEAN.tev --writekeys keys.txt").nStatus, 0);
    ASSERT_EQ(run("--decompile CLEAN.tev --out CLEAN").nStatus, 0);
    result = run("--check CLEAN/");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    // These outputs are removed so that the file count and the keys.txt check below prove the
    // damaged run wrote nothing. Six files also means A.tev, asked for by the first --check run,
    // was never written.
    fs::remove_all(path("CLEAN"));
    fs::remove(path("CLEAN.tev"));
    fs::remove(path("keys.txt"));

    write("AMERICAN/DOCK.txt", DAMAGED_SOURCE);
    result = run("AMERICAN/ --writekeys keys.txt --check");
    EXPECT_EQ(result.nStatus, 1) << result.sOut;
    for (const char* pszExpected : {
             "Warning: Label 'OFFICE' stands twice in table 'DOCK', both texts are stored under "
             "one key!\n  at AMERICAN/DOCK.txt:2\n  at AMERICAN/DOCK.txt:3\n",
             "Warning: Label 'NOTE' in table 'DOCK' has no text, no key is stored for it!\n"
             "  at AMERICAN/DOCK.txt:4\n",
             "Warning: Comment in table 'DOCK' is not closed, it takes in the rest of the file "
             "(2 lines, 40 bytes)!\n  at AMERICAN/DOCK.txt:6\n",
             "Warning: Label 'OLDPIER' in table 'DOCK' stands inside a comment, the text after "
             "it is stored under it!\n  at AMERICAN/DOCK.txt:5\n",
             "Warning: hash collision found for 0x"}) {
        EXPECT_TRUE(contains(result.sOut, pszExpected)) << pszExpected << "\n" << result.sOut;
    }
    EXPECT_TRUE(fs::is_directory(path("AMERICAN")));
    EXPECT_EQ(files().size(), 6u) << "the five sources and missions.txt, nothing written";
    EXPECT_FALSE(fileExists(path("AMERICAN.tev")));
    EXPECT_FALSE(fileExists(path("keys.txt")));
    // Without --check the same folder compiles, with the warnings and status 0.
    EXPECT_EQ(run("AMERICAN/").nStatus, 0);
}

TEST_F(DiagnosticsTest, ListShowsTablesOfAnArchiveOrOfWhatACompilationGives) {
    copyExample();
    const std::string sTables =
        "MAIN         10         174\n"
        "M01           5         248  First Flight\n"
        "M02           4         221  Storm over Vessel Bay\n"
        "SHOP          4         110  Dockside Outfitter\n"
        "Total        23         753  (4 tables)\n";
    const std::string sNamed =
        "Table      Keys   Named  Unnamed  Characters  Title\n"
        "MAIN         10      10        0         174\n"
        "M01           5       5        0         248  First Flight\n"
        "M02           4       4        0         221  Storm over Vessel Bay\n"
        "SHOP          4       4        0         110  Dockside Outfitter\n"
        "Total        23      23        0         753  (4 tables)\n";
    // A compilation's list names every key: the labels just compiled are its names.
    RunResult result = run("--list AMERICAN/");
    EXPECT_EQ(result.nStatus, 0);
    // A listing of a compilation writes nothing, and its table stands between the last "Compiling"
    // line and "Done!".
    EXPECT_TRUE(contains(result.sOut, "Compiling SHOP\n" + sNamed + "Done!\n")) << result.sOut;
    EXPECT_TRUE(files().size() == 5u) << "nothing written";

    ASSERT_EQ(run("AMERICAN/").nStatus, 0);
    // No key list exists yet, so the listing of the archive has neither a Named nor an Unnamed
    // column.
    result = run("--list AMERICAN.tev");
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_TRUE(contains(result.sOut, "Table      Keys  Characters  Title\n" + sTables + "Done!\n"))
        << result.sOut;
    EXPECT_FALSE(contains(result.sOut, "Compiling")) << result.sOut;

    fs::copy(TEV_SOURCE_DIR "/examples/keys.txt", path("keys.txt"));
    // Once keys.txt holds every label, the listing of the archive shows the columns, and all 23
    // keys are named.
    result = run("--list AMERICAN.tev");
    EXPECT_TRUE(contains(result.sOut, sNamed)) << result.sOut;
    write("few.txt", "M01_BRF M01_OBJ TITLE\n");
    // With --keys few.txt only its three names count: one key of MAIN and two of M01, so 3 are
    // named and 20 unnamed, making up the 23 keys.
    result = run("--list AMERICAN.tev --keys few.txt");
    EXPECT_TRUE(contains(result.sOut, "MAIN         10       1        9         174\n"
                                      "M01           5       2        3         248  First Flight\n"))
        << result.sOut;
    EXPECT_TRUE(contains(result.sOut, "Total        23       3       20         753  (4 tables)\n"))
        << result.sOut;

    // A damaged folder is listed with what it would give, and its warnings.
    write("AMERICAN/DOCK.txt", DAMAGED_SOURCE);
    // The folder is still listed with status 0 despite its warnings. The totals add DOCK's row to
    // the four tables: 23 + 5 = 28 keys, 753 + 56 = 809 characters, 5 tables.
    result = run("--list AMERICAN");
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_TRUE(contains(result.sOut, "DOCK          5       5        0          56\n"))
        << result.sOut;
    EXPECT_TRUE(contains(result.sOut, "  at AMERICAN/DOCK.txt:4\n")) << result.sOut;
    EXPECT_TRUE(contains(result.sOut, "Total        28      28        0         809  (5 tables)\n"))
        << result.sOut;
}

TEST_F(DiagnosticsTest, MissionListWarningsNameTheirLine) {
    write("ONE.txt", "[A]a\n");
    write("missions.txt", "; titles\nMAIN = A\nbroken line\nM01 = TOOLONGLABEL\n");
    const RunResult result = run("ONE.txt");
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_TRUE(contains(result.sOut, "Warning: Line 3 of 'missions.txt' does not pair a table "
                                      "with a title label, skipped!\n  at missions.txt:3\n"))
        << result.sOut;
    EXPECT_TRUE(contains(result.sOut, "longer than 7 characters, skipped!\n  at missions.txt:4\n"))
        << result.sOut;

    // A list saved with a byte order mark is pointed at --utf8, which reads its first line.
    write("missions.txt", "\xEF\xBB\xBFMAIN = A\r\n");
    EXPECT_TRUE(contains(run("ONE.txt").sOut,
                         "Warning: Mission list 'missions.txt' starts with a UTF-8 byte order "
                         "mark, but it is read as Windows-1252: give --utf8 to read it as UTF-8!\n"
                         "  at missions.txt:1\n"));
    ASSERT_EQ(run("ONE.txt --writekeys keys.txt").nStatus, 0);
    const RunResult result8 = run("--utf8 --decompile ONE.tev --out OUT");
    EXPECT_FALSE(contains(result8.sOut, "Warning")) << result8.sOut;
    EXPECT_EQ(read("OUT.txt").rfind("{ a }\r\n", 0), 0u) << read("OUT.txt");
}

// The same texts as Windows-1252 and as UTF-8: accents, the euro sign and quotes, whose
// Windows-1252 bytes lie in 0x80-0x9F, the free byte 0x81 as U+0081, and an accented label.
const char* const CP1252_MAIN =
    "{ Harbour }\r\n[HELLO]Caf\xE9 \x80 na\xEFve \x81\r\n[BYE]\x93quoted\x94\r\n"
    "[caf\xE9]\xC0 la carte\r\n";
// The UTF-8 twin of CP1252_MAIN, led by a UTF-8 byte order mark.
const char* const UTF8_MAIN =
    "\xEF\xBB\xBF{ Harbour }\r\n[HELLO]Caf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve \xC2\x81\r\n"
    "[BYE]\xE2\x80\x9Cquoted\xE2\x80\x9D\r\n[caf\xC3\xA9]\xC3\x80 la carte\r\n";
const char* const CP1252_M01 = "[X]\xE9t\xE9\r\n";
const char* const UTF8_M01 = "[X]\xC3\xA9t\xC3\xA9\r\n";

TEST_F(DiagnosticsTest, Utf8SourcesCompileToTheArchiveOfTheirWindows1252Twin) {
    write("W/MAIN.txt", CP1252_MAIN);
    write("W/M01.txt", CP1252_M01);
    write("U/MAIN.txt", UTF8_MAIN);
    write("U/M01.txt", UTF8_M01);
    RunResult result = run("W/ --out W.tev");
    ASSERT_EQ(result.nStatus, 0);
    EXPECT_FALSE(contains(result.sOut, "Warning")) << result.sOut;
    result = run("--utf8 U/ --out U.tev --writekeys ukeys.txt");
    ASSERT_EQ(result.nStatus, 0);
    EXPECT_FALSE(contains(result.sOut, "Warning")) << result.sOut;
    // The two archives match byte for byte, so under --utf8 the byte order mark is dropped and
    // each character is stored as its Windows-1252 byte.
    EXPECT_EQ(read("U.tev"), read("W.tev"));
    // In the written key list the label's ASCII letters are capitals, while its accented letter
    // keeps the UTF-8 bytes it had.
    EXPECT_TRUE(contains(read("ukeys.txt"), "\r\nCAF\xC3\xA9\r\n")) << read("ukeys.txt");

    // Without --utf8 the UTF-8 files draw one warning each, at the mark or first accent.
    result = run("U/ --out plain.tev");
    EXPECT_TRUE(contains(result.sOut, "Compiling MAIN\nWarning: Source of table 'MAIN' looks "
                                      "like UTF-8 text, but sources are read as Windows-1252: "
                                      "give --utf8 to read it as UTF-8!\n  at U/MAIN.txt:1\n"))
        << result.sOut;
    EXPECT_TRUE(contains(result.sOut, "Warning: Source of table 'M01' looks like UTF-8 text, "
                                      "but sources are read as Windows-1252: give --utf8 to "
                                      "read it as UTF-8!\n  at U/M01.txt:1\n"))
        << result.sOut;
    // Read as Windows-1252, each multi-byte UTF-8 character becomes several characters, so the
    // archive is not the same.
    EXPECT_NE(read("plain.tev"), read("W.tev"));

    // Decompiled with --utf8, the texts and labels come back as the UTF-8 that was compiled,
    // with no byte order mark, and compile back to the same archive.
    ASSERT_EQ(run("--utf8 --decompile U.tev --out D --keys ukeys.txt").nStatus, 0);
    const std::string sMain = read("D/MAIN.txt");
    EXPECT_EQ(sMain.rfind("{ GENERAL TEXT }\r\n", 0), 0u) << sMain;
    EXPECT_TRUE(contains(sMain, "[HELLO]\r\nCaf\xC3\xA9 \xE2\x82\xAC na\xC3\xAFve \xC2\x81\r\n\r\n"
                                "[BYE]\r\n\xE2\x80\x9Cquoted\xE2\x80\x9D\r\n\r\n"
                                "[CAF\xC3\xA9]\r\n\xC3\x80 la carte\r\n\r\n"))
        << sMain;
    EXPECT_TRUE(contains(read("D/M01.txt"), "[X]\r\n\xC3\xA9t\xC3\xA9\r\n")) << read("D/M01.txt");
    result = run("--utf8 D/ --out D.tev");
    EXPECT_FALSE(contains(result.sOut, "Warning")) << result.sOut;
    // The round trip ends in the same archive as the Windows-1252 sources.
    EXPECT_EQ(read("D.tev"), read("W.tev"));
}

// Labels in warnings are shown in UTF-8 too.
TEST_F(DiagnosticsTest, Utf8TextThatWindows1252CannotHoldBecomesQuestionMarks) {
    write("U.txt", "[A]ok\n[B]bad \xE9 and \xC3\n[C]\xC4\x80 macron \xE2\x82\n[D]\xF0\x9F\x98\x80\n"
                   "[caf\xC3\xA9_au_lait]x");
    // W.txt is the Windows-1252 twin, with a '?' at each spot in U.txt that cannot be held.
    write("W.txt", "[A]ok\n[B]bad ? and ?\n[C]? macron ?\n[D]?\n[caf\xE9_au_lait]x");
    ASSERT_EQ(run("W.txt").nStatus, 0);
    const RunResult result = run("--utf8 U.txt");
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(read("U.tev"), read("W.tev"));
    EXPECT_TRUE(contains(result.sOut,
                         "Compiling MAIN\n"
                         "Warning: Bytes E9 in table 'MAIN' are no UTF-8 character, written as "
                         "'?'!\n  at U.txt:2\n"
                         "Warning: Bytes C3 in table 'MAIN' are no UTF-8 character, written as "
                         "'?'!\n  at U.txt:2\n"
                         "Warning: Character U+0100 in table 'MAIN' has no Windows-1252 form, "
                         "written as '?'!\n  at U.txt:3\n"
                         "Warning: Bytes E2 82 in table 'MAIN' are no UTF-8 character, written "
                         "as '?'!\n  at U.txt:3\n"
                         "Warning: Character U+1F600 in table 'MAIN' has no Windows-1252 form, "
                         "written as '?'!\n  at U.txt:4\n"
                         "Warning: Label 'CAF\xC3\xA9_AU_LAIT' is too long!\n  at U.txt:5\n"
                         "Writing 'U.tev'\n"))
        << result.sOut;
}

}  // namespace
