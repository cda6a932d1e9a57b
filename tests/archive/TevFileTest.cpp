// The archive container: tables and their lookups, the key and table orders, opening an
// archive file and replacing the key database.
#include "archive/TevFile.h"

#include "names/KeyDatabase.h"
#include "platform/TestHooks.h"
#include "tests/archive/TableFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each TevChar is narrowed to one char, which holds only for the ASCII values these checks use; a
// null value gives "".
std::string text(const TevChar* pszValue) {
    std::string sText;
    for (; pszValue && *pszValue; ++pszValue) {
        sText += static_cast<char>(*pszValue);
    }
    return sText;
}

TEST(TevFileTest, NewArchiveIsEmpty) {
    TevFile file;
    EXPECT_EQ(file.getTableCount(), 0);
    // Every lookup on an empty archive fails softly: an id of -1 or a null pointer, for index 0
    // and for index -1 alike.
    EXPECT_EQ(file.getTableId("MAIN"), -1);
    EXPECT_EQ(file.getValue("ANY"), nullptr);
    EXPECT_EQ(file.getTable(0), nullptr);
    EXPECT_EQ(file.getKeys(0), nullptr);
    EXPECT_EQ(file.getData(-1), nullptr);
    ASSERT_NE(file.getKeyDatabase(), nullptr);
    EXPECT_EQ(file.getKeyDatabase()->getKeyCount(), 0u);
}

TEST(TevFileTest, TablesAreFoundByNameInAnyCase) {
    TevFile file;
    EXPECT_EQ(file.addTable("MAIN"), 0);
    EXPECT_EQ(file.addTable("Level07"), 1);
    EXPECT_EQ(file.getTableCount(), 2);
    // Names match in any case but must match whole, so the prefix "Level0" and the empty name are
    // not found.
    EXPECT_EQ(file.getTableId("main"), 0);
    EXPECT_EQ(file.getTableId("LEVEL07"), 1);
    EXPECT_EQ(file.getTableId("Level0"), -1);
    EXPECT_EQ(file.getTableId(""), -1);
    const TableEntry* pTable = file.getTable(1);
    ASSERT_NE(pTable, nullptr);
    // Eight bytes are compared, so the seven letters and the zero after them must both be stored.
    EXPECT_EQ(memcmp(pTable->_szName, "Level07", 8), 0);
    EXPECT_EQ(pTable->_nOffset, 0u);
    EXPECT_EQ(file.getKeys(1)->_nCount, 0u);
    EXPECT_EQ(file.getData(1)->_nCount, 0u);
}

TEST(TevFileTest, TablesThatDoNotFitAreLeftOutWithAWarning) {
    OutputCapture output;
    TevFile file;
    EXPECT_EQ(file.addTable("SEVEN77"), 0);
    // An eight-character name takes no id: the next table added, "T1", still gets id 1.
    EXPECT_EQ(file.addTable("EIGHT888"), -1);
    EXPECT_NE(output.console().find("Warning: table name 'EIGHT888' is too long (at most 7 "
                                    "characters), table left out!\n"),
              std::string::npos);
    for (int i = 1; i < 200; ++i) {
        EXPECT_EQ(file.addTable(("T" + std::to_string(i)).c_str()), i);
    }
    // Ids 0 to 199 fill the archive, so the 201st table is refused while the 200 already in it
    // stay.
    EXPECT_EQ(file.addTable("LAST"), -1);
    EXPECT_NE(output.console().find("Warning: table 'LAST' left out: an archive holds at most "
                                    "200 tables!\n"),
              std::string::npos);
    EXPECT_EQ(file.getTableCount(), 200);
    EXPECT_EQ(file.getTableId("LAST"), -1);
}

TEST(TevFileTest, ValueLookupPrefersTheLowestTable) {
    TevFile file;
    file.addTable("EMPTY");
    fillTable(file, "MAIN", {{"Shared", "from main"}, {"OnlyMain", "m"}});
    fillTable(file, "A", {{"OnlyA", "a"}});
    fillTable(file, "B", {{"Shared", "from b"}});
    // "Shared" is in MAIN (id 1) and in B (id 3), and the lower id wins; EMPTY (id 0) is passed
    // over, and the label matches in any case.
    EXPECT_EQ(text(file.getValue("SHARED")), "from main");
    EXPECT_EQ(text(file.getValue("onlya")), "a");
    EXPECT_EQ(text(file.getValue("OnlyMain")), "m");
    EXPECT_EQ(file.getValue("Nowhere"), nullptr);
}

// Only the exact upper-case name "MAIN" goes first. "main" sorts by its bytes after 'b' (0x6D >
// 0x62), and 0xE0 sorts after 'a', so bytes compare unsigned; "MAINX" gets no special place.
TEST(TevFileTest, TablesSortMainFirstThenByByte) {
    const struct {
        std::vector<const char*> aIn;
        std::vector<const char*> aOut;
    } aCases[] = {
        {{"MAIN", "b", "A", "Z"}, {"MAIN", "A", "Z", "b"}},
        {{"main", "b", "A", "Z"}, {"A", "Z", "b", "main"}},
        {{"Z", "\xE0", "MAIN", "a"}, {"MAIN", "Z", "a", "\xE0"}},
        {{"AB", "A", "MAINX"}, {"A", "AB", "MAINX"}},
    };
    for (const auto& c : aCases) {
        std::vector<TableEntry> aTables(c.aIn.size());
        for (size_t i = 0; i < c.aIn.size(); ++i) {
            // The entry is zeroed first, because strncpy writes no terminator when a name fills
            // all 7 bytes.
            memset(&aTables[i], 0, sizeof(TableEntry));
            strncpy(aTables[i]._szName, c.aIn[i], 7);
        }
        qsort(aTables.data(), aTables.size(), sizeof(TableEntry), TevFile::cmpTables);
        for (size_t i = 0; i < c.aOut.size(); ++i) {
            EXPECT_STREQ(aTables[i]._szName, c.aOut[i]) << i;
        }
    }
}

TEST(TevFileTest, KeysCompareAsUnsignedHashes) {
    const KeyEntry low = {nullptr, 0x7FFFFFFFu};
    const KeyEntry high = {nullptr, 0x80000000u};
    // Hashes compare unsigned, so 0x80000000 ranks above 0x7FFFFFFF, which a signed compare would
    // turn around; the results are exactly 1 and -1.
    EXPECT_EQ(TevFile::cmpKeys(&high, &low), 1);
    EXPECT_EQ(TevFile::cmpKeys(&low, &high), -1);
}

TEST(TevFileTest, SortedKeysAscend) {
    TevFile file;
    Values aValues;
    for (int i = 0; i < 500; ++i) {
        aValues.push_back({"Label" + std::to_string(i), "v" + std::to_string(i)});
    }
    const int iTable = fillTable(file, "MAIN", aValues);
    const CKeyArray* pKeys = file.getKeys(iTable);
    ASSERT_EQ(pKeys->_nCount, 500u);
    for (UInt32 i = 1; i < pKeys->_nCount; ++i) {
        // The strict less-than also shows that none of these 500 labels share a hash.
        EXPECT_LT(pKeys->_pKeys[i - 1]._nHash, pKeys->_pKeys[i]._nHash);
    }
    // After sorting, a key still finds its own value, since each key points at its text in the
    // block.
    EXPECT_EQ(text(file.getValue("Label321")), "v321");
}

TEST(TevFileTest, CollisionsAreReportedByNameAndKept) {
    // "Dup" and "DUP" hash alike, which the lookups in any case rely on, so the table built below
    // holds a collision.
    const UInt32 nHash = hashKeyName("Dup");
    char szNamed[80];
    snprintf(szNamed, sizeof(szNamed), "Warning: hash collision found for 0x%08x (Dup)!\n",
             nHash);
    char szUnnamed[80];
    // Without a name, "(null)" stands in the name's place, inside the parentheses.
    snprintf(szUnnamed, sizeof(szUnnamed),
             "Warning: hash collision found for 0x%08x ((null))!\n", nHash);
    // With bNamed false the key database holds no name for the hash, so the warning prints the
    // name as null.
    for (bool bNamed : {true, false}) {
        OutputCapture output;
        TevFile file;
        const int iTable =
            fillTable(file, "MAIN", {{"Dup", "one"}, {"Other", "x"}, {"DUP", "two"}}, bNamed);
        EXPECT_NE(output.console().find(bNamed ? szNamed : szUnnamed), std::string::npos);
        // The colliding keys are both kept: all three entries stay.
        EXPECT_EQ(file.getKeys(iTable)->_nCount, 3u);
    }
}

TEST(TevFileTest, MisuseIsReported) {
    // Each misuse is reported and then answered with continue, so every call returns its fallback
    // value.
    ReportRecorder recorder(IDCONTINUE);
    TevFile file;
    EXPECT_EQ(file.getTableId(nullptr), -1);
    EXPECT_TRUE(recorder.saw("pszName"));
    // An empty archive has no table 0, so the index check reports.
    file.sortKeys(0);
    EXPECT_TRUE(recorder.saw("iTable < this->getTableCount()"));
    const KeyEntry key = {nullptr, 1};
    // A comparator given a null entry reports and then calls the pair equal.
    EXPECT_EQ(TevFile::cmpKeys(nullptr, &key), 0);
    EXPECT_TRUE(recorder.saw("pKey1 && pKey2"));
    const TableEntry table = {"MAIN", 0};
    EXPECT_EQ(TevFile::cmpTables(&table, nullptr), 0);
    EXPECT_TRUE(recorder.saw("pTable1 && pTable2"));
}

// Each open check gets its own scratch folder, and the console output is captured for the whole
// check.
class TevFileOpenTest : public ::testing::Test {
protected:
    ScratchDir _scratch;
    OutputCapture _output;
};

// A file that is not there is created empty, and the missing header is reported.
TEST_F(TevFileOpenTest, MissingArchiveIsCreatedEmpty) {
    ReportRecorder recorder(IDCONTINUE);
    const std::string sPath = _scratch.file("new.tev");
    TevFile file;
    EXPECT_TRUE(file.openFile(sPath.c_str()));
    // A new file has no header, so the check on the character size reports; after continue, an
    // empty archive is made.
    EXPECT_TRUE(recorder.saw("nCharSize == sizeof(TevChar) * 8"));
    EXPECT_EQ(file.getTableCount(), 0);
    EXPECT_TRUE(fileExists(sPath));
    // The file is created but nothing is written into it.
    EXPECT_EQ(readWholeFile(sPath), "");
}

// The jobs that write nothing leave no file behind, whatever the answer to the report.
TEST_F(TevFileOpenTest, OpeningToReadNeverCreatesAFile) {
    ReportRecorder recorder(IDCONTINUE);
    const std::string sPath = _scratch.file("nothing.tev");
    TevFile file;
    // Reading a missing archive fails and leaves the file object empty.
    EXPECT_FALSE(file.openFileToRead(sPath.c_str()));
    EXPECT_EQ(file.getTableCount(), 0);
    EXPECT_FALSE(fileExists(sPath));
}

// Fault hook that fails only the first open, with a sharing violation; the static flag lets every
// later open, and every other operation, pass with 0.
DWORD failFirstOpen(PlatformOp eOp) {
    static bool s_bFailed = false;
    if (eOp != PLATFORM_OP_OPEN || s_bFailed) {
        return 0;
    }
    s_bFailed = true;
    return ERROR_SHARING_VIOLATION;
}

// An archive that exists but cannot be opened for reading is never replaced.
TEST_F(TevFileOpenTest, ArchiveThatCannotBeReadIsLeftAlone) {
    // Platforms without the fault hook skip this check.
    SKIP_WITHOUT_FAULT_HOOK();
    ReportRecorder recorder(IDCONTINUE);
    const std::string sPath = _scratch.file("busy.tev");
    // The length argument keeps the zero bytes that a plain C string would cut off.
    const std::string sContent("\x04\x00\x10\x00", 4);
    writeWholeFile(sPath, sContent);
    TevFile file;
    // The hook is set just around openFile, so the read of the file afterwards is not failed.
    g_PlatformHooks.pfnFault = &failFirstOpen;
    const bool bOpened = file.openFile(sPath.c_str());
    g_PlatformHooks.pfnFault = nullptr;
    EXPECT_FALSE(bOpened);
    EXPECT_NE(_output.console().find("Failed to read '" + sPath + "'!"), std::string::npos);
    // The archive keeps its four bytes unchanged.
    EXPECT_EQ(readWholeFile(sPath), sContent);
}

TEST_F(TevFileOpenTest, KeyListReplacesTheDatabase) {
    TevFile file;
    // A key added by hand before the load shows that loading replaces the database and does not
    // add to it.
    file.getKeyDatabase()->addKey("Compiled");
    // Lines end in CR LF, but the names are stored without them, as "Listed" shows.
    writeWholeFile(_scratch.file("keys.txt"), "Listed\r\nMore\r\n");
    file.loadKeys(_scratch.file("keys.txt").c_str());
    EXPECT_EQ(file.getKeyDatabase()->getKeyCount(), 2u);
    EXPECT_EQ(file.getKeyDatabase()->getKeyName(hashKeyName("Compiled")), nullptr);
    // The lookup uses the hash of "LISTED" and gets back "Listed": the hash ignores case, and the
    // name is kept as it was listed.
    EXPECT_STREQ(file.getKeyDatabase()->getKeyName(hashKeyName("LISTED")), "Listed");
    // A list that cannot be found still clears the database, leaving it empty.
    file.loadKeys(_scratch.file("missing.txt").c_str());
    EXPECT_EQ(file.getKeyDatabase()->getKeyCount(), 0u);
    EXPECT_EQ(file.getKeyDatabase()->getKeyName(hashKeyName("Listed")), nullptr);
}

}  // namespace
