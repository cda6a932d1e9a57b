// Source writer: the exact content of the files it writes, where it writes them, titles, key
// names, long texts, and what it does with failing files and odd tables.
#include "archive/TevFile.h"

#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "archive/MissionNames.h"
#include "platform/TestHooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>


namespace {

// The expected date line, the line after it and a blank line, as they read once withFixedDate has
// put the fixed text in place of the date and time.
const std::string HEADER =
    "{ Decompiled: YYYY/MM/DD hh:mm:ss }\r\n"
    "{ tevtool [16-bit] build git-b8cff53(master) r179 }\r\n\r\n";

// Replaces the date and time of the header's date line by a fixed text, after checking that
// they have the form 2026/01/31 23:59:59.
std::string withFixedDate(const std::string& sContent) {
    const std::string sDateLine = "{ Decompiled: ";
    const size_t iDate = sContent.find(sDateLine);
    // Needs 19 characters after the prefix, the length of "2026/01/31 23:59:59". On failure
    // ADD_FAILURE records a nonfatal error and the content goes back unchanged, so the caller's
    // comparison fails too and shows the text.
    if (iDate == std::string::npos || sContent.size() < iDate + sDateLine.size() + 19) {
        ADD_FAILURE() << "no date line in:\n" << sContent;
        return sContent;
    }
    const size_t iStart = iDate + sDateLine.size();
    const std::string sForm = "dddd/dd/dd dd:dd:dd";
    for (size_t i = 0; i < sForm.size(); ++i) {
        const char c = sContent[iStart + i];
        // In sForm, 'd' stands for any digit and every other character must match exactly. The
        // cast to unsigned char keeps isdigit defined for bytes of 0x80 and up.
        const bool bOk = sForm[i] == 'd' ? isdigit(static_cast<unsigned char>(c)) != 0
                                          : c == sForm[i];
        if (!bOk) {
            ADD_FAILURE() << "bad date line: " << sContent.substr(iDate, 40);
            return sContent;
        }
    }
    std::string sFixed = sContent;
    // Puts the fixed text over exactly the 19 characters that were checked.
    sFixed.replace(iStart, sForm.size(), "YYYY/MM/DD hh:mm:ss");
    return sFixed;
}

size_t countOfWarnings(const std::string& sText) {
    size_t nCount = 0;
    // Counts every occurrence of "Warning", so a warning whose text repeats the word would count
    // twice.
    for (size_t i = sText.find("Warning"); i != std::string::npos;
         i = sText.find("Warning", i + 1)) {
        ++nCount;
    }
    return nCount;
}

std::string hexLabel(UInt32 nKey) {
    char szLabel[16];
    // Gives labels such as "[0x00ABCDEF]": 12 characters and the NUL fit the 16-byte buffer.
    snprintf(szLabel, sizeof(szLabel), "[0x%08X]", nKey);
    return szLabel;
}

// Each test writes inside its own scratch folder, with the console captured.
class SourceWriterTest : public ::testing::Test {
protected:
    // The mission titles are the process's: a test starts without those of a test before it.
    SourceWriterTest() {
        // Loading an empty list replaces the titles left by an earlier test. The console is
        // cleared afterwards to drop the load message.
        writeWholeFile("no-titles.txt", "");
        MissionNames::loadNames("no-titles.txt");
        _capture.clear();
    }

    void compile(const std::string& sSource, const char* pszTable) {
        writeWholeFile("source.in", sSource);
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "source.in", FILE_MODE_READ), 0u);
        // An ASSERT failure returns from compile only, but the EXPECT keeps a failed compilation
        // visible.
        EXPECT_TRUE(_file.readTableSource(hFile, pszTable));
        CloseHandle(hFile);
    }

    // Adds a table whose characters and keys stand as given: each key pairs a hash with the
    // index of the character at which its value starts.
    int addRawTable(const char* pszName, const std::vector<TevChar>& aChars,
                    const std::vector<std::pair<UInt32, UInt32>>& aKeys) {
        // Builds a table without the compiler, so tests can make layouts it would not produce:
        // shared values, keys pointing inside a value, or a last value with no 0. The const_casts
        // are needed because getData and getKeys hand back const arrays.
        const int iTable = _file.addTable(pszName);
        EXPECT_GE(iTable, 0);
        CDataArray* pData = const_cast<CDataArray*>(_file.getData(iTable));
        EXPECT_TRUE(pData->allocate(static_cast<UInt32>(aChars.size())));
        for (size_t i = 0; i < aChars.size(); ++i) {
            pData->_pData[i] = aChars[i];
        }
        pData->_nCount = static_cast<UInt32>(aChars.size());
        CKeyArray* pKeys = const_cast<CKeyArray*>(_file.getKeys(iTable));
        EXPECT_TRUE(pKeys->Allocate(static_cast<UInt32>(aKeys.size())));
        for (size_t i = 0; i < aKeys.size(); ++i) {
            pKeys->_pKeys[i]._nHash = aKeys[i].first;
            // Each key's _pValue points into the character block just filled, at the given index.
            pKeys->_pKeys[i]._pValue = pData->_pData + aKeys[i].second;
        }
        pKeys->_nCount = static_cast<UInt32>(aKeys.size());
        return iTable;
    }

    std::string written(const std::string& sPath) { return withFixedDate(readWholeFile(sPath)); }
    const std::string& console() const { return _capture.console(); }

    ScratchWorkDir _scratch;
    OutputCapture _capture;
    TevFile _file;
};

TEST_F(SourceWriterTest, OneTableWithKeyNames) {
    compile("[Hello] Hello world \r\n[bye]\r\nSee \xE9you\r\n", "MAIN");
    _capture.clear();
    EXPECT_TRUE(_file.writeSource("OUT"));
    // The blanks around "Hello world" and the line break before "See" are dropped. Labels are
    // written in upper case, and the only table, MAIN, opens with "{ GENERAL TEXT }".
    EXPECT_EQ(written("OUT.txt"), "{ GENERAL TEXT }\r\n" + HEADER +
                                      "[HELLO]\r\nHello world\r\n\r\n"
                                      "[BYE]\r\nSee \xE9you\r\n\r\n");
    EXPECT_EQ(console(), "Writing 'OUT.txt'\n");
    // Writing a single table to OUT.txt changes no directory.
    EXPECT_EQ(_capture.debug().find("directory changed"), std::string::npos);
}

TEST_F(SourceWriterTest, KeysWithoutNamesGetHexadecimalLabels) {
    compile("intro[A]first[0x00ABCDEF]second", "MAIN");
    // Loading a key list that does not exist leaves every key without a name. Each key then gets a
    // hex label and a "was not found" line, in key order.
    _file.loadKeys("no-such-key-list.txt");
    _capture.clear();
    EXPECT_TRUE(_file.writeSource("OUT"));
    // Text before the first label belongs to key 0, and a label written as 0x... is taken as the
    // hash itself.
    EXPECT_EQ(written("OUT.txt"), "{ GENERAL TEXT }\r\n" + HEADER +
                                      "[0x00000000]\r\nintro\r\n\r\n" +
                                      hexLabel(hashKeyName("A")) + "\r\nfirst\r\n\r\n"
                                      "[0x00ABCDEF]\r\nsecond\r\n\r\n");
    char szMessage[64];
    snprintf(szMessage, sizeof(szMessage), "Key for MAIN:0x%08X was not found!\n",
             hashKeyName("A"));
    EXPECT_EQ(console(), "Writing 'OUT.txt'\n"
                         "Key for MAIN:0x00000000 was not found!\n" +
                             std::string(szMessage) +
                             "Key for MAIN:0x00ABCDEF was not found!\n");
}

TEST_F(SourceWriterTest, SeveralTablesGoIntoTheFolder) {
    compile("[M1]main one[M2]main two", "MAIN");
    compile("[B1]bee", "Bee");
    compile("{ nothing but a comment }", "Empty");
    ASSERT_TRUE(makeFolder("ARCH"));
    _capture.clear();
    EXPECT_TRUE(_file.writeSource("ARCH"));
    // With several tables, each goes to "<folder>/<table>.txt". Only MAIN gets the GENERAL TEXT
    // line, and a table with no values gets just the header.
    EXPECT_EQ(written("ARCH/MAIN.txt"),
              "{ GENERAL TEXT }\r\n" + HEADER + "[M1]\r\nmain one\r\n\r\n[M2]\r\nmain two\r\n\r\n");
    EXPECT_EQ(written("ARCH/Bee.txt"), HEADER + "[B1]\r\nbee\r\n\r\n");
    EXPECT_EQ(written("ARCH/Empty.txt"), HEADER);
    EXPECT_EQ(console(), "Writing 'MAIN.txt'\nWriting 'Bee.txt'\nWriting 'Empty.txt'\n");
    // The debug output shows the directory set to the folder and then cleared to ''.
    EXPECT_NE(_capture.debug().find("++ directory changed to 'ARCH' ++"), std::string::npos);
    EXPECT_NE(_capture.debug().find("++ directory changed to '' ++"), std::string::npos);

    // The current directory is cleared again afterwards.
    HANDLE hFile = _INVALID_HANDLE;
    // A relative open after writeSource must land in the scratch folder, not in ARCH.
    ASSERT_EQ(openFileHandle(&hFile, "after.txt", FILE_MODE_WRITE), 0u);
    CloseHandle(hFile);
    EXPECT_TRUE(fileExists("after.txt"));
}

TEST_F(SourceWriterTest, EmptyArchiveWritesNothing) {
    // No tables means no file and no output, and the call still succeeds.
    EXPECT_TRUE(_file.writeSource("OUT"));
    EXPECT_FALSE(fileExists("OUT.txt"));
    EXPECT_EQ(console(), "");
}

TEST_F(SourceWriterTest, MissionTitles) {
    // Bee's title is MAIN's value under TITLEB. Empty's label NOKEY is in no table, so it gets an
    // empty title, "{  }". Other has no record and gets only the header. MAIN has no record and
    // keeps GENERAL TEXT.
    writeWholeFile("missions.txt", "Bee = TITLEB ; the second mission\r\nEmpty=NOKEY\r\n");
    ASSERT_TRUE(MissionNames::loadNames("missions.txt"));
    compile("[TITLEB]Second Mission[X]x", "MAIN");
    compile("[B1]bee", "Bee");
    compile("[E1]e", "Empty");
    compile("[O1]o", "Other");
    ASSERT_TRUE(makeFolder("ARCH"));
    EXPECT_TRUE(_file.writeSource("ARCH"));
    EXPECT_EQ(written("ARCH/MAIN.txt").substr(0, 18), "{ GENERAL TEXT }\r\n");
    EXPECT_EQ(written("ARCH/Bee.txt"), "{ Second Mission }\r\n" + HEADER + "[B1]\r\nbee\r\n\r\n");
    EXPECT_EQ(written("ARCH/Empty.txt"), "{  }\r\n" + HEADER + "[E1]\r\ne\r\n\r\n");
    EXPECT_EQ(written("ARCH/Other.txt"), HEADER + "[O1]\r\no\r\n\r\n");
}

TEST_F(SourceWriterTest, FirstTableWithATitleUsesIt) {
    // A record for MAIN puts its title where "{ GENERAL TEXT }" would go.
    writeWholeFile("missions.txt", "MAIN=T\r\n");
    ASSERT_TRUE(MissionNames::loadNames("missions.txt"));
    compile("[T]The Main Title", "MAIN");
    EXPECT_TRUE(_file.writeSource("OUT"));
    EXPECT_EQ(written("OUT.txt"),
              "{ The Main Title }\r\n" + HEADER + "[T]\r\nThe Main Title\r\n\r\n");
}

// A title with braces, brackets or line breaks would break its table's source: written as
// \xNN, the title line stays one comment and the table compiles back to its keys and values.
TEST_F(SourceWriterTest, TitlesKeepTheirLineOneComment) {
    writeWholeFile("missions.txt", "Bee=T\r\n");
    ASSERT_TRUE(MissionNames::loadNames("missions.txt"));
    // A raw table is used because this title's characters could not come out of compiled source
    // unchanged.
    const std::string sTitle = "A {B\r\n[C] }";
    std::vector<TevChar> aTitle(sTitle.begin(), sTitle.end());
    aTitle.push_back(0);
    addRawTable("MAIN", aTitle, {{hashKeyName("T"), 0}});
    compile("[B1]bee[B2]two", "Bee");
    ASSERT_TRUE(makeFolder("ARCH"));
    EXPECT_TRUE(_file.writeSource("ARCH"));
    const std::string sWritten = written("ARCH/Bee.txt");
    // Braces, brackets, CR and LF are written as \x with two upper-case hex digits; blanks stay as
    // they are.
    EXPECT_EQ(sWritten.substr(0, sWritten.find('\n') + 1),
              "{ A \\x7BB\\x0D\\x0A\\x5BC\\x5D \\x7D }\r\n");

    TevFile back;
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "ARCH/Bee.txt", FILE_MODE_READ), 0u);
    _capture.clear();
    EXPECT_TRUE(back.readTableSource(hFile, "Bee"));
    CloseHandle(hFile);
    // Compiling the written file back gives no warning and both keys.
    EXPECT_EQ(console(), "Compiling Bee\n");
    ASSERT_EQ(back.getKeys(0)->_nCount, 2u);
}

// Values, titles and key names of any length are converted and written whole.
TEST_F(SourceWriterTest, LongTextsAreWrittenWhole) {
    std::string sLongName(300, 'N');
    // The hex label in the source equals the hash of this 300-character name, so the writer labels
    // the value with the name.
    writeWholeFile("keys.txt", sLongName + "\r\n");
    _file.loadKeys("keys.txt");
    writeWholeFile("missions.txt", "MAIN = TITLE\r\n");
    ASSERT_TRUE(MissionNames::loadNames("missions.txt"));

    std::string sTitle;
    for (int i = 0; i < 600; ++i) {
        sTitle += static_cast<char>('A' + i % 26);
    }
    std::string sValue;
    for (int i = 0; i < 1000; ++i) {
        // Every third character is a byte from 0xE0 to 0xEF, so the conversion runs through a long
        // value.
        sValue += static_cast<char>(i % 3 == 0 ? 0xE0 + i % 16 : 'a' + i % 26);
    }
    char szHex[16];
    snprintf(szHex, sizeof(szHex), "0x%08X", hashKeyName(sLongName.c_str()));
    compile("[TITLE]" + sTitle + "[" + szHex + "]" + sValue, "MAIN");
    EXPECT_TRUE(_file.writeSource("OUT"));
    EXPECT_EQ(written("OUT.txt"), "{ " + sTitle + " }\r\n" + HEADER + "[TITLE]\r\n" + sTitle +
                                      "\r\n\r\n[" + sLongName + "]\r\n" + sValue + "\r\n\r\n");
}

TEST_F(SourceWriterTest, LongValueOfAnyCodeIsConvertedByTheTable) {
    std::vector<TevChar> aChars;
    std::string sExpected;
    for (int i = 0; i < 5000; ++i) {
        // The codes run from 0x80 to 0xCF, and TevCharToByte gives the byte each should come out
        // as.
        const TevChar c = static_cast<TevChar>(0x0080 + i % 0x50);
        aChars.push_back(c);
        sExpected += TevCharToByte(c);
    }
    aChars.push_back(0);
    addRawTable("MAIN", aChars, {{hashKeyName("LONG"), 0}});
    // Adding the name gives the key a readable label.
    _file.getKeyDatabase()->addKey("LONG");
    EXPECT_TRUE(_file.writeSource("OUT"));
    EXPECT_EQ(written("OUT.txt"),
              "{ GENERAL TEXT }\r\n" + HEADER + "[LONG]\r\n" + sExpected + "\r\n\r\n");
}

// A value that the written source would not give back is written as it is, with a warning
// that names its label, its table and what is wrong with it; every other value draws none.
TEST_F(SourceWriterTest, TextsThatDoNotCompileBackAreSaid) {
    const struct {
        std::vector<TevChar> aValue;
        const char* pszWhy;  // null: the value compiles back
    } aCases[] = {
        {{'a', 'b'}, nullptr},
        {{'\t', 'a'}, nullptr},
        {{static_cast<TevChar>(0xFFE9), static_cast<TevChar>(0xFF80)}, nullptr},
        // 0x8041 is written as the byte 'A', which compiles into 0x0041; 0x8000 as a NUL byte.
        {{'a', static_cast<TevChar>(0x8041)}, "a character that source text cannot hold"},
        {{'a', static_cast<TevChar>(0x8000)}, "a character that source text cannot hold"},
        {{'a', 0x00E9}, "a character that source text cannot hold"},
        {{'a', '[', 'b'}, "a bracket or a brace"},
        {{'}'}, "a bracket or a brace"},
        {{'a', '\n', 'b'}, "a line break"},
        {{' ', 'a'}, "a blank at its start"},
        {{'a', '\t'}, "a blank or tab at its end"},
        {std::vector<TevChar>(1024, 'x'), "more than 1023 characters"},
    };
    int nCase = 0;
    for (const auto& c : aCases) {
        const std::string sName = "OUT" + std::to_string(++nCase);
        TevFile file;
        // Each case gets its own TevFile and its own output file, OUT1 to OUT12, with a
        // terminating 0 added after the value.
        std::vector<TevChar> aChars = c.aValue;
        aChars.push_back(0);
        const int iTable = file.addTable("MAIN");
        // Reserves one key and room for the value plus its 0.
        ASSERT_TRUE(file.reserveTable(iTable, 1, static_cast<UInt32>(aChars.size())));
        ASSERT_TRUE(file.appendValue(iTable, hashKeyName("TEXT"), c.aValue.data(),
                                     static_cast<UInt32>(c.aValue.size()), nullptr));
        file.getKeyDatabase()->addKey("TEXT");
        _capture.clear();
        EXPECT_TRUE(file.writeSource(sName.c_str()));
        const std::string sWarning =
            c.pszWhy ? "Warning: Text of label 'TEXT' in table 'MAIN' holds " +
                           std::string(c.pszWhy) + ", it will not compile back unchanged!\n"
                     : "";
        // The console holds the Writing line and then at most one warning.
        EXPECT_EQ(console(), "Writing '" + sName + ".txt'\n" + sWarning);
    }
}

// Two tables whose names differ only in case, and two of the same name, each keep their own
// values in their own file.
TEST_F(SourceWriterTest, TablesNamedAlikeKeepTheirOwnValues) {
    compile("[M]main", "MAIN");
    compile("[A]first", "Ab");
    // File names are compared without regard to case, and a clashing name gets the suffix _N,
    // where N is the table's index: AB is table 2, the second Ab is table 3, and ab_2 is table 4,
    // because AB_2 is taken.
    compile("[A]second", "AB");
    compile("[A]third", "Ab");
    compile("[A]fourth", "ab_2");
    ASSERT_TRUE(makeFolder("ARCH"));
    EXPECT_TRUE(_file.writeSource("ARCH"));
    EXPECT_EQ(written("ARCH/Ab.txt"), HEADER + "[A]\r\nfirst\r\n\r\n");
    EXPECT_EQ(written("ARCH/AB_2.txt"), HEADER + "[A]\r\nsecond\r\n\r\n");
    EXPECT_EQ(written("ARCH/Ab_3.txt"), HEADER + "[A]\r\nthird\r\n\r\n");
    EXPECT_EQ(written("ARCH/ab_2_4.txt"), HEADER + "[A]\r\nfourth\r\n\r\n");
    EXPECT_NE(console().find("Warning: Table 'AB' is named like a table written before, "
                             "writing it to 'AB_2.txt'!"),
              std::string::npos)
        << console();
    // There is one warning for each of the three renamed tables.
    EXPECT_EQ(countOfWarnings(console()), 3u) << console();
}

// Called with a name, writeTableSource looks the table up without regard to case.
TEST_F(SourceWriterTest, WriteTableSourceByName) {
    compile("[A]first", "MAIN");
    compile("[A]second", "Ab");
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "ab.txt", FILE_MODE_WRITE), 0u);
    // The written table is not MAIN, so it gets no GENERAL TEXT line.
    EXPECT_TRUE(_file.writeTableSource(hFile, "aB"));
    CloseHandle(hFile);
    EXPECT_EQ(written("ab.txt"), HEADER + "[A]\r\nsecond\r\n\r\n");
}

TEST_F(SourceWriterTest, UnknownTableOrNullHandleWritesNothing) {
    compile("[A]v", "MAIN");
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "none.txt", FILE_MODE_WRITE), 0u);
    // An unknown table or an invalid handle returns false and writes nothing.
    EXPECT_FALSE(_file.writeTableSource(hFile, "OTHER"));
    CloseHandle(hFile);
    EXPECT_FALSE(_file.writeTableSource(_INVALID_HANDLE, "MAIN"));
    EXPECT_EQ(readWholeFile("none.txt"), "");
}

// A text that no key points at, damage that the reader warns of, is passed over without a
// report; the texts around it are written.
TEST_F(SourceWriterTest, ValueWithoutKeyIsPassedOver) {
    const std::vector<TevChar> aChars = {'o', 'n', 'e', 0, 't', 'w', 'o', 0, 'x', 0};
    // 0x30 and 0x10 both point at "one", 0x20 points inside "two" at index 5, and 0x40 points at
    // "x". So "one" is written under 0x30, "two" has no key at its start and is passed over, and
    // "x" is written under 0x40.
    addRawTable("MAIN", aChars, {{0x30, 0}, {0x10, 0}, {0x20, 5}, {0x40, 8}});
    compile("[B]bee", "B");
    ASSERT_TRUE(makeFolder("ARCH"));
    // Any check report the writer raised would show up in the recorder.
    ReportRecorder recorder(IDCONTINUE);
    EXPECT_TRUE(_file.writeSource("ARCH"));
    EXPECT_EQ(recorder.reports().size(), 0u);
    EXPECT_EQ(written("ARCH/MAIN.txt"), "{ GENERAL TEXT }\r\n" + HEADER +
                                            "[0x00000030]\r\none\r\n\r\n[0x00000040]\r\nx\r\n\r\n");
    EXPECT_EQ(written("ARCH/B.txt"), HEADER + "[B]\r\nbee\r\n\r\n");
}

// A value with two keys is written once, under the first in array order; a key that points
// inside a value is not written.
TEST_F(SourceWriterTest, SharedValueIsWrittenOnceUnderItsFirstKey) {
    const std::vector<TevChar> aChars = {'o', 'n', 'e', 0, 't', 'w', 'o', 0};
    // 0x30 and 0x10 share "one", and 0x40 points inside "two", which starts at index 4 under 0x20.
    // Only 0x30 and 0x20 are written.
    addRawTable("MAIN", aChars, {{0x30, 0}, {0x10, 0}, {0x20, 4}, {0x40, 5}});
    EXPECT_TRUE(_file.writeSource("OUT"));
    EXPECT_EQ(written("OUT.txt"), "{ GENERAL TEXT }\r\n" + HEADER +
                                      "[0x00000030]\r\none\r\n\r\n[0x00000020]\r\ntwo\r\n\r\n");
}

// A block whose last value lacks its 0 ends that value at the block's end.
TEST_F(SourceWriterTest, UnterminatedLastValueEndsWithTheBlock) {
    const std::vector<TevChar> aChars = {'a', 0, 'b', 'c'};
    // Key 0x2 starts at index 2, and the block ends at count 4 with no 0, so its value is "bc".
    addRawTable("MAIN", aChars, {{0x1, 0}, {0x2, 2}});
    EXPECT_TRUE(_file.writeSource("OUT"));
    EXPECT_EQ(written("OUT.txt"), "{ GENERAL TEXT }\r\n" + HEADER +
                                      "[0x00000001]\r\na\r\n\r\n[0x00000002]\r\nbc\r\n\r\n");
}

int s_nFailWrites = 0;
// Returns ERROR_DISK_FULL for the first s_nFailWrites write operations and 0 for every other call.
DWORD failFirstWrites(PlatformOp eOp) {
    if (eOp == PLATFORM_OP_WRITE && s_nFailWrites > 0) {
        --s_nFailWrites;
        return ERROR_DISK_FULL;
    }
    return 0;
}

int s_nFailOpens = 0;
// Returns ERROR_ACCESS_DENIED for the first s_nFailOpens open operations and 0 for every other
// call.
DWORD failFirstOpens(PlatformOp eOp) {
    if (eOp == PLATFORM_OP_OPEN && s_nFailOpens > 0) {
        --s_nFailOpens;
        return ERROR_ACCESS_DENIED;
    }
    return 0;
}

TEST_F(SourceWriterTest, WriteErrorIsReportedAndOtherTablesAreStillWritten) {
    // Skips the test in builds that have no fault hook.
    SKIP_WITHOUT_FAULT_HOOK();
    compile("[M]main", "MAIN");
    compile("[B]bee", "B");
    ASSERT_TRUE(makeFolder("ARCH"));
    s_nFailWrites = 1;
    // The hook is set after makeFolder, so the first write to fail is MAIN.txt's. It is cleared
    // right after writeSource, so reading the files back is not affected.
    g_PlatformHooks.pfnFault = &failFirstWrites;
    // One failed table makes writeSource return false, but B.txt is still written in full.
    EXPECT_FALSE(_file.writeSource("ARCH"));
    g_PlatformHooks.pfnFault = nullptr;
    EXPECT_NE(console().find(" Error: Failed to write 'MAIN.txt'!"), std::string::npos)
        << console();
    EXPECT_EQ(written("ARCH/B.txt"), HEADER + "[B]\r\nbee\r\n\r\n");
}

TEST_F(SourceWriterTest, OpenErrorIsReportedAndOtherTablesAreStillWritten) {
    SKIP_WITHOUT_FAULT_HOOK();
    compile("[M]main", "MAIN");
    compile("[B]bee", "B");
    ASSERT_TRUE(makeFolder("ARCH"));
    // The first open to fail is MAIN.txt's, so no Writing line appears for it and no file is made,
    // while B.txt is still written.
    s_nFailOpens = 1;
    g_PlatformHooks.pfnFault = &failFirstOpens;
    EXPECT_FALSE(_file.writeSource("ARCH"));
    g_PlatformHooks.pfnFault = nullptr;
    EXPECT_NE(console().find(" Error: Failed to open 'MAIN.txt' for writing!"), std::string::npos)
        << console();
    EXPECT_EQ(console().find("Writing 'MAIN.txt'"), std::string::npos);
    EXPECT_FALSE(fileExists("ARCH/MAIN.txt"));
    EXPECT_EQ(written("ARCH/B.txt"), HEADER + "[B]\r\nbee\r\n\r\n");
}

TEST_F(SourceWriterTest, TooLongFileNameIsRefused) {
    compile("[M]main", "MAIN");
    // With one table the file is "<name>.txt", here 304 characters. The writer refuses it with a
    // warning and returns false.
    const std::string sName(300, 'n');
    EXPECT_FALSE(_file.writeSource(sName.c_str()));
    EXPECT_NE(console().find("Warning: File name '" + sName + ".txt' is too long, table 'MAIN' "
                             "is not written!"),
              std::string::npos);
}

}  // namespace
