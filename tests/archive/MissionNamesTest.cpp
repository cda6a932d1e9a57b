// Mission titles: reading the mission list and looking a table's title up in the archive.
#include "archive/MissionNames.h"

#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the places where sPart occurs in sText. Each search restarts one character past the last
// match, so overlapping matches each count: "aa" occurs twice in "aaa".
size_t countOf(const std::string& sText, const std::string& sPart) {
    size_t nCount = 0;
    for (size_t i = sText.find(sPart); i != std::string::npos; i = sText.find(sPart, i + 1)) {
        ++nCount;
    }
    return nCount;
}

// Each test runs in its own scratch folder, over an archive whose table "MAIN" holds the
// title strings T1 to T3.
class MissionNamesTest : public ::testing::Test {
protected:
    // Compiles the three titles into _file as table "MAIN". The ASSERTs end the test if the file
    // cannot be opened or compiled. Clearing the capture afterwards drops the compiler's console
    // output, so console() holds only what the test itself causes.
    void SetUp() override {
        // The byte 0xE9 in T2 must come back from the lookup as the same byte, and as a single
        // character of the title text.
        writeWholeFile("titles.txt", "[T1]First Title[T2]Second \xE9[T3]Third");
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "titles.txt", FILE_MODE_READ), 0u);
        ASSERT_TRUE(_file.readTableSource(hFile, "MAIN"));
        CloseHandle(hFile);
        _capture.clear();
    }

    // Returns what loadNames returns. The console gets the loader's messages, including its "(N
    // total)" count.
    bool load(const std::string& sContent) {
        writeWholeFile("missions.txt", sContent);
        return MissionNames::loadNames("missions.txt");
    }

    // The title of a table as a string; "(null)" for none.
    std::string title(const char* pszTable) {
        // A null title, meaning no record for the table, becomes "(null)", so the tests can
        // compare titles as strings. A record whose label is in no table gives "" instead.
        const char* pszTitle = MissionNames::getTitle(&_file, pszTable);
        return pszTitle ? pszTitle : "(null)";
    }

    const std::string& console() const { return _capture.console(); }

    // Members are built in the order they are declared, so the scratch folder is in place before
    // SetUp writes its files.
    ScratchWorkDir _scratch;
    OutputCapture _capture;
    TevFile _file;
};

TEST_F(MissionNamesTest, CommentsAndEmptyLinesTakeNoRecord) {
    // Lines starting with ';', and empty lines ending in CRLF or LF alike, add no record. The load
    // still succeeds and reports 0 total.
    EXPECT_TRUE(load("; missions\r\n\r\n\n;MAIN = T1\r\n"));
    EXPECT_EQ(console(), "Mission keys was successfully loaded (0 total)\n");
    EXPECT_EQ(title("MAIN"), "(null)");
}

// The spellings of a record line, each giving the same record.
TEST_F(MissionNamesTest, LineForms) {
    // The forms are: no blanks; blanks; tabs with a trailing ';' comment; a '/' comment straight
    // after the label; no line ending; bare CRs as separators.
    const char* aLines[] = {
        "A=T1\r\n",
        "A = T1\r\n",
        "A\t=\tT1\t; the first mission\r\n",
        "A =T1/comment\n",
        "A  \t=  T1",
        "A\r=\rT1\r\n",
    };
    for (const char* pszLine : aLines) {
        SCOPED_TRACE(pszLine);
        // The capture is cleared on each pass, so the console check sees only that line's load
        // message.
        _capture.clear();
        EXPECT_TRUE(load(pszLine));
        EXPECT_EQ(console(), "Mission keys was successfully loaded (1 total)\n");
        EXPECT_EQ(title("A"), "First Title");
    }
}

TEST_F(MissionNamesTest, Lookups) {
    // The count is 5 because every matching line counts, including the second B record and C,
    // whose label is in no table.
    EXPECT_TRUE(load("MAIN = T1\r\nB = T2\r\nB = T3\r\nC = NOKEY\r\nD = t3\r\n"));
    EXPECT_EQ(console(), "Mission keys was successfully loaded (5 total)\n");
    EXPECT_EQ(title("MAIN"), "First Title");
    EXPECT_EQ(title("main"), "(null)");   // table names compare with their case
    EXPECT_EQ(title("B"), "Second \xE9");  // the first record wins; text converted
    EXPECT_EQ(title("C"), "");              // a label in no table gives an empty title
    EXPECT_EQ(title("D"), "Third");         // labels hash without regard to case
    EXPECT_EQ(title("E"), "(null)");
    // "Second \xE9" is 8 characters long, so the byte 0xE9 becomes a single TevChar.
    const TevChar* pszText = MissionNames::getTitleText(&_file, "B");
    ASSERT_NE(pszText, nullptr);
    EXPECT_EQ(TevCharStrlen(pszText), 8u);
    EXPECT_EQ(MissionNames::getTitleText(&_file, "E"), nullptr);
}

// A line that does not match takes no record, so the records behind it are still found.
TEST_F(MissionNamesTest, LinesThatDoNotMatchAreSkippedWithAWarning) {
    // Six lines fail to match: a leading blank, an empty table name, no '=', an empty label, a
    // label that is only a comment, and a line starting with '/'. Only F makes a record.
    EXPECT_TRUE(load(" A = T1\r\n"
                     "=T1\r\n"
                     "B T1\r\n"
                     "C =\r\n"
                     "D = ;T1\r\n"
                     "/E = T1\r\n"
                     "F = T2\r\n"));
    EXPECT_EQ(countOf(console(), "does not pair a table with a title label, skipped!"), 6u)
        << console();
    EXPECT_NE(console().find("Warning: Line 1 of 'missions.txt' does not pair a table with a "
                             "title label, skipped!"),
              std::string::npos);
    EXPECT_NE(console().find("Mission keys was successfully loaded (1 total)\n"),
              std::string::npos);
    EXPECT_EQ(title("F"), "Second \xE9");
    EXPECT_EQ(title("A"), "(null)");
    // An empty table name matches no record.
    EXPECT_EQ(title(""), "(null)");
}

TEST_F(MissionNamesTest, FieldsOfEightOrMoreCharactersTakeNoRecord) {
    // The limit is 7 characters for table names and labels alike. SEVENCH loads, while EIGHTCHR,
    // LABEL678 and SIXTEEN_CHARS_XX are each skipped with a warning. That leaves SEVENCH and C, 2
    // in total.
    EXPECT_TRUE(load("SEVENCH = T1\r\n"
                     "EIGHTCHR = T1\r\n"
                     "B = LABEL678\r\n"
                     "SIXTEEN_CHARS_XX = T1\r\n"
                     "C = T3\r\n"));
    EXPECT_NE(console().find("Warning: Line 2 of 'missions.txt': name 'EIGHTCHR' is longer "
                             "than 7 characters, skipped!"),
              std::string::npos)
        << console();
    EXPECT_NE(console().find("name 'LABEL678' is longer than 7 characters"), std::string::npos);
    EXPECT_NE(console().find("name 'SIXTEEN_CHARS_XX' is longer"), std::string::npos);
    EXPECT_NE(console().find("(2 total)"), std::string::npos);
    EXPECT_EQ(title("SEVENCH"), "First Title");
    // A name that is too long is dropped, not cut short, so its first seven characters find
    // nothing.
    EXPECT_EQ(title("EIGHTCH"), "(null)");
    EXPECT_EQ(title("B"), "(null)");
    EXPECT_EQ(title("C"), "Third");
}

TEST_F(MissionNamesTest, RecordsBeyond256AreLeftOutWithAWarning) {
    std::string sContent;
    for (int i = 0; i < MISSION_MAX_RECORDS + 3; ++i) {
        sContent += "M" + std::to_string(i) + " = T1\r\n";
    }
    EXPECT_TRUE(load(sContent));
    EXPECT_NE(console().find("(256 total)"), std::string::npos);
    EXPECT_EQ(countOf(console(), "Warning"), 3u);
    EXPECT_NE(console().find("Warning: Line 257 of 'missions.txt': more than 256 missions, "
                             "table 'M256' left out!"),
              std::string::npos)
        << console();
    EXPECT_EQ(title("M255"), "First Title");
    EXPECT_EQ(title("M256"), "(null)");
}

TEST_F(MissionNamesTest, ASecondListReplacesTheFirst) {
    EXPECT_TRUE(load("A = T1\r\nB = T2\r\nC = T3\r\n"));
    // The second list replaces the first, so only D is left.
    EXPECT_TRUE(load("D = T3\r\n"));
    EXPECT_EQ(title("D"), "Third");
    EXPECT_EQ(title("B"), "(null)");
    EXPECT_EQ(title("C"), "(null)");
}

// The line reader stops at a line that begins with a NUL byte.
TEST_F(MissionNamesTest, ReadingStopsAtANulLine) {
    // The length 17 keeps the embedded NUL at offset 8 and the 8 bytes after it. The const char*
    // constructor alone would stop at the NUL.
    EXPECT_TRUE(load(std::string("A = T1\r\n\0B = T2\r\n", 17)));
    EXPECT_EQ(console(), "Mission keys was successfully loaded (1 total)\n");
    EXPECT_EQ(title("B"), "(null)");
}

TEST_F(MissionNamesTest, MissingFileGivesFalseAndNoTitles) {
    // A missing file gives false and prints nothing to the console.
    EXPECT_FALSE(MissionNames::loadNames("no-such-missions.txt"));
    EXPECT_EQ(console(), "");
    EXPECT_EQ(title("MAIN"), "(null)");
}

TEST_F(MissionNamesTest, NullArgumentsAreReported) {
    // Records each check report and answers it with Continue, so the calls below go on and return.
    ReportRecorder recorder(IDCONTINUE);
    EXPECT_FALSE(MissionNames::loadNames(nullptr));
    EXPECT_EQ(MissionNames::getTitle(nullptr, "MAIN"), nullptr);
    EXPECT_EQ(MissionNames::getTitle(&_file, nullptr), nullptr);
    ASSERT_EQ(recorder.reports().size(), 2u);  // one site each, silenced by Continue
    // The reports carry the failed condition's text and the function's name.
    EXPECT_TRUE(recorder.saw("pszFile"));
    EXPECT_TRUE(recorder.saw("pFile && pszTable"));
    EXPECT_TRUE(recorder.saw("MissionNames::getTitle"));
}

}  // namespace
