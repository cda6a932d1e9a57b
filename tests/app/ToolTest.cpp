// The tool run as a user runs it: build/tevtool in a scratch folder, its output, exit status
// and the files it leaves behind.
#include "tests/app/ToolFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

namespace fs = std::filesystem;

// This is a regular expression, not literal text: brackets and parentheses are escaped, and the
// part in parentheses matches a month abbreviation, a day padded with a blank, a year and a time.
// The two line breaks are the banner line and the blank line after it.
const char* const BANNER =
    "tevtool \\[16-bit\\] build git-b8cff53\\(master\\) r179 "
    "\\([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\)\n\n";

// This is compared literally with everything from "Usage:" to the end of the output, so any change
// to the tool's help text must be made here as well.
const char* const USAGE =
    "Usage:\n"
    " - single file mode:\n"
    "   > tevtool AMERICAN.TXT\n"
    "   produces american.tev in program working folder.\n"
    " - multifile mode:\n"
    "   > tevtool AMERICAN/\n"
    "   produces american.tev in program working folder.\n"
    " - decompilation:\n"
    "   > tevtool --decompile AMERICAN.TEV\n"
    "   produces american/*.txt files in program working folder.\n"
    " - additional stuff:\n"
    "   --keys KEYLIST.TXT\n"
    "     file with key list\n"
    "   --writekeys KEYLIST.TXT\n"
    "     write parsed key list to file\n"
    "   --out AMERICAN.TEV\n"
    "     force target TEV file name\n"
    "   --tabl\n"
    "     force writing TABL section (for single table TEVs)\n"
    "   --utf8\n"
    "     read sources, key and mission lists as UTF-8, write decompiled sources as UTF-8\n"
    "   --list\n"
    "     list the tables of an archive, or of what a compilation would give; write nothing\n"
    "   --check\n"
    "     compile and write nothing; exit status 1 when there was any warning\n"
    "   --version\n"
    "     print the version text\n"
    "   --compare REF.TEV TRANS.TEV\n"
    "     say which keys of the game's archive a translation lacks and which it has extra\n"
    "   --update REF.TEV TRANS.TEV\n"
    "     write the translation's sources with the game's new texts added\n"
    "   --check SOURCES --ref REF.TEV\n"
    "     also check each text against the game's: placeholders, braces, tags, blanks\n"
    "   --no-check NAME,...\n"
    "     leave out these checks of texts (with --compare, --update, --ref)\n";

class ToolTest : public ToolFolder {};

TEST_F(ToolTest, HelpPrintsBannerAndUsage) {
    // The cases are no argument at all, each spelling of help, and -h as the first argument
    // followed by a path. The last case shows that help wins over an input that comes after it.
    for (const char* pszArguments : {"", "-h", "--help", "-H", "-h AMERICAN.TXT"}) {
        const RunResult result = run(pszArguments);
        EXPECT_EQ(result.nStatus, 0) << pszArguments;
        // In ECMAScript regular expressions "[^]" matches any character, line breaks included. So
        // the banner must open the output and "Usage:" must follow it directly.
        EXPECT_TRUE(std::regex_match(result.sOut, std::regex(std::string(BANNER) + "Usage:[^]*")))
            << result.sOut;
        EXPECT_EQ(result.sOut.substr(result.sOut.find("Usage:")), USAGE) << pszArguments;
    }
    // None of the help runs compiles anything, not even the one that names AMERICAN.TXT.
    EXPECT_FALSE(fileExists(path("AMERICAN.tev")));
}

TEST_F(ToolTest, LogFileHoldsTheConsoleLinesWithTimestamps) {
    // Even a help run writes a log file.
    run("");
    const fs::path logs = path("logs");
    ASSERT_TRUE(fs::is_directory(logs));
    std::string sLog;
    // Each file name in the logs folder is checked, and sLog ends up holding the contents of the
    // last file visited.
    for (const auto& entry : fs::directory_iterator(logs)) {
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(),
                                     std::regex("tevtool_[^A-Z]*\\.log")));
        sLog = readWholeFile(entry.path().string());
    }
    // Each log line opens with a date, a time to the millisecond and two blanks. The blank console
    // line after the banner becomes a stamp followed directly by the line break.
    const std::string sStamp = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}  ";
    // Without the multiline flag, "^" matches only at the very start, so the banner must be the
    // first line of the log.
    EXPECT_TRUE(std::regex_search(
        sLog, std::regex("^" + sStamp + "tevtool \\[16-bit\\] build git-b8cff53\\(master\\) r179 "
                                        "\\([^)]*\\)\n" + sStamp + "\n" + sStamp + "Usage:\n")))
        << sLog;
}

TEST_F(ToolTest, SingleFileModeWritesTheArchiveNamedAfterTheInput) {
    write("AMERICAN.TXT", "[HELLO]Hello\n[BYE]Bye\n");
    RunResult result = run("AMERICAN.TXT");
    EXPECT_EQ(result.nStatus, 0) << result.sOut << result.sErr;
    // The archive takes its name from the input: the stem keeps its case, and the extension .TXT
    // becomes .tev.
    EXPECT_NE(result.sOut.find("Opening 'AMERICAN.TXT'\nCompiling MAIN\nWriting 'AMERICAN.tev'\n"),
              std::string::npos)
        << result.sOut;
    // The last six characters of the output are "Done!" and its line break, so nothing is printed
    // after it.
    EXPECT_EQ(result.sOut.substr(result.sOut.size() - 6), "Done!\n");
    EXPECT_TRUE(fileExists(path("AMERICAN.tev")));

    // A forced name (--out) given before the input writes the same bytes as the default name.
    result = run("--out X.BIN AMERICAN.TXT");
    EXPECT_EQ(result.nStatus, 0);
    EXPECT_EQ(read("X.BIN"), read("AMERICAN.tev"));
}

TEST_F(ToolTest, MultifileModeTakesTheFolderWithOrWithoutSeparator) {
    write("AMERICAN/main.txt", "[TITLE]Game\n");
    write("AMERICAN/M01.txt", "[M01_T]One\n");
    // A folder whose name ends in .txt and a file of another extension sit next to the sources.
    // The expected output lists only MAIN and M01.
    write("AMERICAN/notes.txt/inner.txt", "[X]sub-folders are skipped\n");
    write("AMERICAN/readme.md", "[Y]not a source\n");
    // In C++ source "AMERICAN\\\\" is AMERICAN followed by two backslashes, which the unquoted
    // shell turns into one. All three spellings must open 'AMERICAN'.
    for (const char* pszInput : {"AMERICAN/", "AMERICAN\\\\", "AMERICAN"}) {
        const RunResult result = run(pszInput);
        EXPECT_EQ(result.nStatus, 0) << pszInput << result.sOut << result.sErr;
        // main.txt compiles as table MAIN and is written first. With two tables a TABL section is
        // written.
        EXPECT_NE(result.sOut.find("Opening 'AMERICAN'\nCompiling MAIN\nCompiling M01\n"
                                   "Writing 'AMERICAN.tev'\nWriting TABL section\n"
                                   "Writing 'MAIN' table\nWriting 'M01' table\n"),
                  std::string::npos)
            << pszInput << "\n" << result.sOut;
        // The table name is printed in upper case, never as the file's lower-case name.
        EXPECT_EQ(result.sOut.find("Compiling main"), std::string::npos);
        EXPECT_EQ(result.sOut.find("notes"), std::string::npos);
    }
}

TEST_F(ToolTest, InputPathRulesOfTheOptionScan) {
    // Only the first argument asks for help; later, -h is an input path. The last input
    // path counts, and only one trailing separator is cut.
    const struct {
        const char* pszArguments;
        const char* pszOpening;
    } aCases[] = {
        {"AMERICAN.TXT -h", "Opening '-h'\n"},
        {"FIRST.TXT SECOND.TXT", "Opening 'SECOND.TXT'\n"},
        {"AMERICAN//", "Opening 'AMERICAN/'\n"},
        {"--DECOMPILE --Tabl X.TEV", "Opening 'X.TEV'\n"},
    };
    for (const auto& c : aCases) {
        const RunResult result = run(c.pszArguments);
        EXPECT_NE(result.sOut.find(c.pszOpening), std::string::npos)
            << c.pszArguments << "\n" << result.sOut;
        EXPECT_EQ(result.sOut.find("Usage:"), std::string::npos) << c.pszArguments;
    }
}

TEST_F(ToolTest, FolderWithoutMainTableWritesNothing) {
    write("AMERICAN/M01.txt", "[M01_T]One\n");
    const RunResult result = run("AMERICAN/");
    // A folder without main.txt is refused with status 1, yet the run still ends with "Done!" and
    // writes no archive.
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.sOut.find(" Error: Failed to read 'AMERICAN'!\n"), std::string::npos)
        << result.sOut;
    EXPECT_EQ(result.sOut.substr(result.sOut.size() - 6), "Done!\n");
    EXPECT_FALSE(fileExists(path("AMERICAN.tev")));
}

TEST_F(ToolTest, DecompilationWritesAFolderForSeveralTablesAndAFileForOne) {
    copyExample();
    RunResult result = run("AMERICAN/ --writekeys keys.txt");
    ASSERT_EQ(result.nStatus, 0) << result.sOut << result.sErr;
    fs::rename(path("AMERICAN"), path("SOURCES"));

    result = run("--decompile AMERICAN.tev");
    EXPECT_EQ(result.nStatus, 0) << result.sOut << result.sErr;
    for (const char* pszTable : {"MAIN", "M01", "M02", "SHOP"}) {
        EXPECT_TRUE(fileExists(path(std::string("AMERICAN/") + pszTable + ".txt"))) << pszTable;
    }
    const std::string sM01 = read("AMERICAN/M01.txt");
    EXPECT_TRUE(std::regex_search(
        sM01, std::regex("^\\{ First Flight \\}\r\n\\{ Decompiled: [0-9/]{10} [0-9:]{8} \\}\r\n"
                         "\\{ tevtool \\[16-bit\\] build git-b8cff53\\(master\\) r179 \\}\r\n\r\n"
                         "\\[M01_BRF\\]\r\n")))
        << sM01;

    write("ONE.SRC", "[HELLO]Hello\n");
    ASSERT_EQ(run("--tabl ONE.SRC --writekeys keys.txt").nStatus, 0);
    result = run("--decompile ONE.tev");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_FALSE(fs::is_directory(path("ONE")));
    EXPECT_TRUE(std::regex_match(read("ONE.txt"),
                                 std::regex("\\{ GENERAL TEXT \\}\r\n[^]*\r\n\r\n"
                                            "\\[HELLO\\]\r\nHello\r\n\r\n")))
        << read("ONE.txt");
}

TEST_F(ToolTest, DecompilingANameWithoutExtensionIsAnError) {
    // The shell turns the two backslashes into one, so the tool sees ..\AMERICAN. A name without
    // an extension is refused with status 1 before any file is opened.
    const RunResult result = run("--decompile ..\\\\AMERICAN");
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.sOut.find("Opening '..\\AMERICAN'\n Error: '..\\AMERICAN' is no archive "
                               "(.tev), nothing to decompile!\nDone!\n"),
              std::string::npos)
        << result.sOut;
}

// A missing archive goes through openFile: the header check reports, and Cancel (nobody at
// a terminal) ends the run before the empty archive would be created.
TEST_F(ToolTest, MissingArchiveReportsItsHeaderAndCreatesNothing) {
    const RunResult result = run("--decompile MISSING.TEV");
    // The report raised by the header check ends the run with status 3, the same status as the
    // other runs below that a report cuts short.
    EXPECT_EQ(result.nStatus, 3);
    // The report goes to standard error and names the condition that failed.
    EXPECT_NE(result.sErr.find("   nCharSize == sizeof(TevChar) * 8\n"), std::string::npos)
        << result.sErr;
    EXPECT_FALSE(fileExists(path("MISSING.TEV")));
    EXPECT_FALSE(fileExists(path("MISSING.txt")));
}

TEST_F(ToolTest, OptionWithoutArgumentRaisesItsAssertion) {
    // --keys as the last argument has no file name after it. The report names the failed condition
    // and the function main.
    const RunResult result = run("AMERICAN.TXT --keys");
    EXPECT_EQ(result.nStatus, 3);
    EXPECT_NE(result.sErr.find("ASSERTATION FAILED"), std::string::npos) << result.sErr;
    EXPECT_NE(result.sErr.find("   i + 1 < iArgC\n"), std::string::npos)
        << result.sErr;
    EXPECT_NE(result.sErr.find("Function: main\n"), std::string::npos) << result.sErr;
}

// Console lines wait in a buffer when standard output is no terminal; where both streams
// meet, those printed before a report box still come before it.
TEST_F(ToolTest, ConsoleLinesComeBeforeTheReportBoxOnOneStream) {
    // The 2>&1 inside the command sends the tool's error output into the pipe as well, so the
    // report box appears in sOut.
    const RunResult result = runShell("'" TEV_BINARY_DIR "/tevtool' AMERICAN.TXT --keys "
                                      "2>&1 </dev/null");
    EXPECT_EQ(result.nStatus, 3);
    const size_t nBox = result.sOut.find("ASSERTATION FAILED");
    ASSERT_NE(nBox, std::string::npos) << result.sOut;
    // Before the box there may be only the banner, then a blank line, then the box's top border
    // "+---+" and the first "| ". The console lines printed earlier must therefore already be on
    // the stream.
    EXPECT_TRUE(std::regex_match(result.sOut.substr(0, nBox),
                                 std::regex(std::string(BANNER) + "\n\\+-+\\+\n\\| ")))
        << result.sOut;
}

TEST_F(ToolTest, UnwritableOutputsFailTheRun) {
    write("AMERICAN.TXT", "[HELLO]Hello\n");
    // An archive that cannot be created fails the run with status 1, and the run still ends with
    // "Done!".
    RunResult result = run("AMERICAN.TXT --out missing/folder/X.tev");
    EXPECT_EQ(result.nStatus, 1) << result.sOut;
    EXPECT_EQ(result.sOut.substr(result.sOut.size() - 6), "Done!\n");

    // A key list that cannot be written raises a report instead: status 3, and the report names
    // the failing call.
    result = run("AMERICAN.TXT --writekeys missing/folder/keys.txt");
    EXPECT_EQ(result.nStatus, 3) << result.sOut;
    EXPECT_NE(result.sErr.find("pFile->getKeyDatabase()->writeFile(szWriteKeys)"),
              std::string::npos)
        << result.sErr;
}

TEST_F(ToolTest, ContinueAtATerminalLetsTheRunEndWithFailure) {
    // system returns nonzero when no script command is found, and the test is then skipped.
    if (system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no script command to give the tool a terminal";
    }
    write("AMERICAN.TXT", "[HELLO]Hello\n");
    // script gives the tool a terminal; the answer o (Continue) waits there until the box
    // reads it, and the input stays open long enough for the run to end first.
    const RunResult result =
        runShell("(echo o; sleep 3) | script -qec \"'" TEV_BINARY_DIR
                 "/tevtool' AMERICAN.TXT --writekeys missing/keys.txt\" /dev/null");
    // After Continue the run goes on to its end with status 1, and the archive has been written.
    EXPECT_EQ(result.nStatus, 1) << result.sOut;
    EXPECT_NE(result.sOut.find("   pFile->getKeyDatabase()->writeFile(szWriteKeys)"),
              std::string::npos)
        << result.sOut;
    EXPECT_NE(result.sOut.find("Done!"), std::string::npos) << result.sOut;
    EXPECT_TRUE(fileExists(path("AMERICAN.tev")));
}

TEST_F(ToolTest, OverlongArgumentIsRefused) {
    // 300 letters plus ".TXT" make an input path that is refused by name with status 1.
    const std::string sLong(300, 'a');
    const RunResult result = run(sLong + ".TXT");
    EXPECT_EQ(result.nStatus, 1);
    EXPECT_NE(result.sOut.find(" Error: Path '" + sLong + ".TXT' is too long"),
              std::string::npos)
        << result.sOut;
}

TEST_F(ToolTest, ExampleCompilesDecompilesAndCompilesBackToTheSameArchive) {
    copyExample();
    ASSERT_EQ(run("AMERICAN/ --writekeys keys.txt").nStatus, 0);
    const std::string sFirst = read("AMERICAN.tev");
    ASSERT_FALSE(sFirst.empty());
    EXPECT_EQ(read("keys.txt"), readWholeFile(TEV_SOURCE_DIR "/examples/keys.txt"));

    ASSERT_EQ(run("--decompile AMERICAN.tev --out AGAIN").nStatus, 0);
    const RunResult result = run("AGAIN/ --out AGAIN.tev");
    ASSERT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_EQ(read("AGAIN.tev"), sFirst);
}

}  // namespace
