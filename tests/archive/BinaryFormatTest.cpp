// The binary archive format: exact bytes of written archives, write-then-read round trips,
// damaged archives as small hex vectors with the warnings they must give, and failed reads
// and writes.
#include "archive/TevFile.h"

#include "names/KeyDatabase.h"
#include "platform/TestHooks.h"
#include "tests/archive/TableFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Archive bytes built by hand, little-endian, independently of the writer.
class Bytes {
public:
    // Low byte first: u16(0x1234) appends the bytes 34 and 12.
    Bytes& u16(UInt16 n) {
        _s += static_cast<char>(n & 0xFF);
        _s += static_cast<char>(n >> 8);
        return *this;
    }
    Bytes& u32(UInt32 n) {
        // The low half goes first, so u32 gives four little-endian bytes.
        u16(static_cast<UInt16>(n & 0xFFFF));
        return u16(static_cast<UInt16>(n >> 16));
    }
    Bytes& tag(const char* pszTag) {
        // Exactly four characters are appended, with no final 0.
        _s.append(pszTag, 4);
        return *this;
    }
    Bytes& name(const char* pszName) {
        std::string sName(pszName);
        // resize pads short names with zeros and cuts longer ones, so an 8-character name fills
        // its field with no final 0. The case "first listed name fills its 8 bytes" builds such a
        // name by hand.
        sName.resize(8, '\0');
        _s += sName;
        return *this;
    }
    // The characters of a value and its final 0, 16 bits each.
    Bytes& value(const char* pszValue) {
        for (const char* p = pszValue; *p; ++p) {
            u16(static_cast<UInt16>(static_cast<TevChar>(*p)));
        }
        return u16(0);
    }
    // Used for the padding after a table's characters.
    Bytes& zeros(size_t nBytes) {
        _s.append(nBytes, '\0');
        return *this;
    }
    size_t size() const { return _s.size(); }
    const std::string& str() const { return _s; }

private:
    std::string _s;
};

// Bytes from hex digits; blanks and line breaks between them are ignored.
std::string fromHex(const char* pszHex) {
    std::string sBytes;
    // nHalf holds the first digit of a pair, or -1 when no digit is waiting. "4D" gives the byte
    // 0x4D. A digit left over at the end is dropped.
    int nHalf = -1;
    for (const char* p = pszHex; *p; ++p) {
        int nDigit = -1;
        if (*p >= '0' && *p <= '9') {
            nDigit = *p - '0';
        } else if (*p >= 'A' && *p <= 'F') {
            nDigit = *p - 'A' + 10;
        } else if (*p >= 'a' && *p <= 'f') {
            nDigit = *p - 'a' + 10;
        }
        // Any character other than a hex digit, not only blanks and line breaks, is passed over.
        if (nDigit < 0) {
            continue;
        }
        if (nHalf < 0) {
            nHalf = nDigit;
        } else {
            sBytes += static_cast<char>(nHalf << 4 | nDigit);
            nHalf = -1;
        }
    }
    return sBytes;
}

// Every table of an archive in a line, "name keys/chars", then a line per key in entry
// order, " HASH value", with characters outside ASCII as \xHHHH.
std::string describe(const TevFile& file) {
    std::string sText;
    char szLine[64];
    for (int i = 0; i < file.getTableCount(); ++i) {
        const CKeyArray* pKeys = file.getKeys(i);
        const CDataArray* pData = file.getData(i);
        // The count after the slash is the table's characters, final zeros included. Two values
        // "abcd" and "efgh" give "MAIN 2/10".
        snprintf(szLine, sizeof(szLine), "%s %u/%u\n", file.getTable(i)->_szName,
                 pKeys->_nCount, pData->_nCount);
        sText += szLine;
        for (UInt32 k = 0; k < pKeys->_nCount; ++k) {
            snprintf(szLine, sizeof(szLine), " %08X ", pKeys->_pKeys[k]._nHash);
            sText += szLine;
            for (const TevChar* p = pKeys->_pKeys[k]._pValue; *p; ++p) {
                // The loop stops at 0, so 1 to 0x7E are printed as they are, and every other
                // character is printed as four hex digits: 0x80 becomes "\x0080".
                if (*p > 0 && *p < 0x7F) {
                    sText += static_cast<char>(*p);
                } else {
                    snprintf(szLine, sizeof(szLine), "\\x%04X", static_cast<UInt16>(*p));
                    sText += szLine;
                }
            }
            sText += "\n";
        }
    }
    return sText;
}

size_t countOf(const std::string& sText, const std::string& sPart) {
    size_t nCount = 0;
    // The search resumes one character after each find, so overlapping finds count: "aa" occurs
    // twice in "aaa".
    for (size_t i = sText.find(sPart); i != std::string::npos; i = sText.find(sPart, i + 1)) {
        ++nCount;
    }
    return nCount;
}

class BinaryFormatTest : public ::testing::Test {
protected:
    std::string path(const char* pszName) const { return _scratch.file(pszName); }
    bool writeArchive(TevFile& file, bool bWriteTabl, const char* pszName = "out.tev") {
        return file.writeBinaryData(path(pszName).c_str(), bWriteTabl);
    }
    // The two tables of the worked layout, compiled in the order SECOND, MAIN.
    void fillWorkedLayout(TevFile& file) {
        // SECOND is compiled before MAIN, so the exact bytes show the writer putting MAIN first.
        fillTable(file, "SECOND", {{"K3", "xy"}}, false);
        fillTable(file, "MAIN", {{"K1", "abcd"}, {"K2", "efgh"}}, false);
    }
    // The TKEY entries of two values at byte offsets 0 and 10, sorted by hash.
    static void twoKeys(Bytes& bytes, const char* pszFirst, const char* pszSecond) {
        // Each pair is (hash, offset), so sorting orders the entries by hash. They are written
        // offset first, then hash. The offset 10 is where the second value starts: "abcd" and its
        // 0 take 5 characters of 2 bytes.
        std::vector<std::pair<UInt32, UInt32>> aKeys = {{hashKeyName(pszFirst), 0},
                                                        {hashKeyName(pszSecond), 10}};
        std::sort(aKeys.begin(), aKeys.end());
        for (const auto& key : aKeys) {
            bytes.u32(key.second).u32(key.first);
        }
    }

    ScratchDir _scratch;
    OutputCapture _output;
};

TEST_F(BinaryFormatTest, WorkedLayoutComesOutExactly) {
    TevFile file;
    fillWorkedLayout(file);
    ASSERT_TRUE(writeArchive(file, false));

    Bytes expected;
    // The second word is the character size in bits. The 8-bit cases elsewhere put 8 in this
    // place.
    expected.u16(4).u16(16);
    // The table list holds two entries of an 8-byte name and a 4-byte offset, 24 bytes. MAIN's
    // block starts at 4 + 8 + 24 = 36, and SECOND's at 88.
    expected.tag("TABL").u32(24).name("MAIN").u32(36).name("SECOND").u32(88);
    ASSERT_EQ(expected.size(), 36u);
    // Two 8-byte key entries. MAIN's block has no name in front of its TKEY, and 36 + 8 + 16 = 60.
    expected.tag("TKEY").u32(16);
    twoKeys(expected, "K1", "K2");
    ASSERT_EQ(expected.size(), 60u);
    // Two values of 5 characters make 20 bytes, and 60 + 8 + 20 = 88.
    expected.tag("TDAT").u32(20).value("abcd").value("efgh");
    ASSERT_EQ(expected.size(), 88u);
    // Every block after MAIN's starts with its 8-byte name.
    expected.name("SECOND");
    // 88 + 8 + 8 + 8 = 112.
    expected.tag("TKEY").u32(8).u32(0).u32(hashKeyName("K3"));
    ASSERT_EQ(expected.size(), 112u);
    // "xy" and its 0 take 6 bytes: 112 + 8 + 6 = 126. The last block gets no padding.
    expected.tag("TDAT").u32(6).value("xy");
    ASSERT_EQ(expected.size(), 126u);
    EXPECT_EQ(readWholeFile(path("out.tev")), expected.str());

    EXPECT_EQ(_output.console(), "Writing '" + path("out.tev") + "'\n"
                                 "Writing TABL section\n"
                                 "Writing 'MAIN' table\n"
                                 "Writing 'SECOND' table\n");
    // The writer leaves the tables in file order with their offsets.
    EXPECT_STREQ(file.getTable(0)->_szName, "MAIN");
    // The offsets are the ones in the table list written above.
    EXPECT_EQ(file.getTable(0)->_nOffset, 36u);
    EXPECT_EQ(file.getTable(1)->_nOffset, 88u);
}

TEST_F(BinaryFormatTest, SingleTableWithAndWithoutTableList) {
    for (bool bWriteTabl : {false, true}) {
        SCOPED_TRACE(bWriteTabl);
        TevFile file;
        fillTable(file, "MAIN", {{"K1", "abcd"}, {"K2", "efgh"}}, false);
        ASSERT_TRUE(writeArchive(file, bWriteTabl));
        Bytes expected;
        expected.u16(4).u16(16);
        if (bWriteTabl) {
            // One list entry is 12 bytes, so MAIN starts at 4 + 8 + 12 = 24.
            expected.tag("TABL").u32(12).name("MAIN").u32(24);
        }
        expected.tag("TKEY").u32(16);
        twoKeys(expected, "K1", "K2");
        expected.tag("TDAT").u32(20).value("abcd").value("efgh");
        EXPECT_EQ(readWholeFile(path("out.tev")), expected.str());

        TevFile readBack;
        ASSERT_TRUE(readBack.openFile(path("out.tev").c_str()));
        EXPECT_EQ(describe(readBack), describe(file));
        // With or without a table list, the single table reads back under the name MAIN.
        EXPECT_EQ(readBack.getTableId("MAIN"), 0);
    }
}

// Tables compiled as MAIN, Z, A go out as MAIN, A, Z; A's 3 characters leave 2 bytes of
// padding before Z's block, and the last block has none.
TEST_F(BinaryFormatTest, TablesGoOutMainFirstAndPadded) {
    TevFile file;
    fillTable(file, "MAIN", {{"M", "m"}}, false);
    fillTable(file, "Z", {{"ZZ", "zz"}}, false);
    fillTable(file, "A", {{"AA", "aa"}}, false);
    ASSERT_TRUE(writeArchive(file, false));

    Bytes expected;
    // Three list entries make 36 bytes, so MAIN starts at 4 + 8 + 36 = 48.
    expected.u16(4).u16(16).tag("TABL").u32(36);
    expected.name("MAIN").u32(48).name("A").u32(76).name("Z").u32(116);
    expected.tag("TKEY").u32(8).u32(0).u32(hashKeyName("M"));
    expected.tag("TDAT").u32(4).value("m");
    // MAIN's block ends at 48 + 16 + 8 + 4 = 76. That is a multiple of four, so no padding
    // follows.
    ASSERT_EQ(expected.size(), 76u);
    expected.name("A").tag("TKEY").u32(8).u32(0).u32(hashKeyName("AA"));
    // A's block ends at 76 + 8 + 16 + 8 + 6 = 114, and two zero bytes bring it to the next
    // multiple of four, 116.
    expected.tag("TDAT").u32(6).value("aa").zeros(2);
    ASSERT_EQ(expected.size(), 116u);
    expected.name("Z").tag("TKEY").u32(8).u32(0).u32(hashKeyName("ZZ"));
    expected.tag("TDAT").u32(6).value("zz");
    EXPECT_EQ(readWholeFile(path("out.tev")), expected.str());

    TevFile readBack;
    ASSERT_TRUE(readBack.openFile(path("out.tev").c_str()));
    EXPECT_EQ(describe(readBack), describe(file));
    // Exactly two "Reading '" lines appear, those of A and Z. Nothing else printed while reading
    // starts that way, not even for MAIN.
    EXPECT_EQ(countOf(_output.console(), "Reading '"), 2u);
    EXPECT_NE(_output.console().find("Reading 'A' table\n"), std::string::npos);
    EXPECT_NE(_output.console().find("Reading 'Z' table\n"), std::string::npos);
}

TEST_F(BinaryFormatTest, EmptyTableRoundTrips) {
    TevFile file;
    file.addTable("MAIN");
    ASSERT_TRUE(writeArchive(file, false));
    // An empty table is written with a TKEY and a TDAT of size 0 and no table list.
    EXPECT_EQ(readWholeFile(path("out.tev")),
              Bytes().u16(4).u16(16).tag("TKEY").u32(0).tag("TDAT").u32(0).str());
    TevFile readBack;
    ASSERT_TRUE(readBack.openFile(path("out.tev").c_str()));
    EXPECT_EQ(describe(readBack), "MAIN 0/0\n");
    EXPECT_EQ(_output.console().find("Warning"), std::string::npos);
}

// Many tables of many keys, with characters above 0x7F, come back with every hash and value.
TEST_F(BinaryFormatTest, ManyTablesRoundTrip) {
    TevFile file;
    for (int t = 0; t < 40; ++t) {
        Values aValues;
        // Table t gets 7t + 1 keys, from 1 up to 274.
        for (int k = 0; k <= t * 7; ++k) {
            std::string sValue = "value " + std::to_string(t) + "." + std::to_string(k);
            // The extra character runs from 0x80 to 0xFE, so every value holds one character
            // outside ASCII.
            sValue += static_cast<char>(0x80 + k % 0x7F);
            aValues.push_back({"L" + std::to_string(t) + "_" + std::to_string(k), sValue});
        }
        // Table 17 is named MAIN, so MAIN is not compiled first and the writer has to move it.
        fillTable(file, t == 17 ? "MAIN" : ("T" + std::to_string(t)).c_str(), aValues, false);
    }
    ASSERT_TRUE(writeArchive(file, false));
    TevFile readBack;
    ASSERT_TRUE(readBack.openFile(path("out.tev").c_str()));
    EXPECT_EQ(readBack.getTableCount(), 40);
    EXPECT_EQ(describe(readBack), describe(file));
    EXPECT_EQ(_output.console().find("Warning"), std::string::npos);
    // Writing what was read gives the same file again.
    ASSERT_TRUE(writeArchive(readBack, false, "again.tev"));
    EXPECT_EQ(readWholeFile(path("again.tev")), readWholeFile(path("out.tev")));
}

// One damaged archive: its bytes in hex, the warnings it must give ("<path>" stands for the
// archive's path), the report it must raise, and what the archive holds afterwards.
struct DamageCase {
    const char* pszDescription;
    const char* pszHex;
    std::vector<const char*> aWarnings;
    // The report must hold this text as a part; null means no report may be raised.
    const char* pszReport;  // text of the assertion report, or null
    const char* pszTables;  // describe() of the archive afterwards
};

// The expected tables are in describe() form: "MAIN 1/2" with " 11223344 A" is one key over two
// characters, "A" and its 0. Warnings are matched as parts of the console text, some cut before
// their end. An entry may be any console line, such as a "Reading" line.
const DamageCase s_aDamageCases[] = {
    {"no table list: one table named MAIN",
     "04001000 544B4559 08000000 00000000 44332211 54444154 04000000 41000000",
     {}, nullptr, "MAIN 1/2\n 11223344 A\n"},
    {"only the header: no table",
     "04001000", {}, nullptr, ""},
    {"empty file: the header check reports",
     "", {"Warning: '<path>' is no archive of 16-bit characters (character size 0)!"},
     "nCharSize == sizeof(TevChar) * 8", ""},
    {"wrong character size reports and reads on",
     "04000800 544B4559 08000000 00000000 44332211 54444154 04000000 41000000",
     {"Warning: '<path>' is no archive of 16-bit characters (character size 8)!"},
     "nCharSize == sizeof(TevChar) * 8", "MAIN 1/2\n 11223344 A\n"},
    {"unknown section passed over by its header",
     "04001000 58595A5A 00000000 544B4559 08000000 00000000 44332211 "
     "54444154 04000000 41000000",
     {}, nullptr, "MAIN 1/2\n 11223344 A\n"},
    {"tags in any case",
     "04001000 746B6579 08000000 00000000 44332211 74446174 04000000 41000000",
     {}, nullptr, "MAIN 1/2\n 11223344 A\n"},
    {"TDAT cut short keeps the whole characters",
     "04001000 544B4559 08000000 00000000 44332211 54444154 08000000 41000000 42",
     {"Warning: TDAT section of table 'MAIN' is cut short in '<path>'!\n"}, nullptr,
     "MAIN 1/2\n 11223344 A\n"},
    {"TKEY cut short and no TDAT",
     "04001000 544B4559 10000000 00000000 44332211 000000",
     {"Warning: TKEY section of table 'MAIN' is cut short in '<path>'!\n",
      "Warning: table 'MAIN' has no TDAT section in '<path>'!\n",
      "Warning: table 'MAIN' has no characters for its 1 keys in '<path>', keys left out!\n"},
     nullptr, "MAIN 0/0\n"},
    {"TKEY size far beyond the file",
     "04001000 544B4559 F0FFFFFF 00000000 44332211",
     {"Warning: TKEY section of table 'MAIN' is cut short in '<path>'!\n"}, nullptr,
     "MAIN 0/0\n"},
    {"TDAT size far beyond the file",
     "04001000 544B4559 08000000 00000000 44332211 54444154 FFFFFFFF 41000000",
     {"Warning: TDAT section of table 'MAIN' is cut short in '<path>'!\n"}, nullptr,
     "MAIN 1/2\n 11223344 A\n"},
    {"value outside the table",
     "04001000 544B4559 10000000 00000000 44332211 28000000 88776655 "
     "54444154 04000000 41000000",
     {"Warning: key 0x55667788 of table 'MAIN' has its value outside the table in '<path>', "
      "key left out!\n"},
     nullptr, "MAIN 1/2\n 11223344 A\n"},
    {"value offset between two characters",
     "04001000 544B4559 08000000 01000000 44332211 54444154 04000000 41000000",
     {"Warning: key 0x11223344 of table 'MAIN' has its value outside the table"}, nullptr,
     "MAIN 0/2\n"},
    {"value without its final 0",
     "04001000 544B4559 08000000 00000000 44332211 54444154 04000000 41004200",
     {"Warning: key 0x11223344 of table 'MAIN' has its value outside the table"}, nullptr,
     "MAIN 0/2\n"},
    {"TKEY that ends inside a key",
     "04001000 544B4559 0C000000 00000000 44332211 FFFFFFFF 54444154 04000000 41000000",
     {"Warning: TKEY section of table 'MAIN' in '<path>' ends inside a key!\n"}, nullptr,
     "MAIN 1/2\n 11223344 A\n"},
    {"TDAT that ends inside a character",
     "04001000 544B4559 08000000 00000000 44332211 54444154 05000000 41000000 FF",
     {"Warning: TDAT section of table 'MAIN' in '<path>' ends inside a character!\n"},
     nullptr, "MAIN 1/2\n 11223344 A\n"},
    {"second TDAT passed over",
     "04001000 54444154 04000000 41000000 54444154 04000000 42000000 "
     "544B4559 08000000 00000000 44332211",
     {"Warning: second TDAT section of table 'MAIN' in '<path>' passed over!\n"}, nullptr,
     "MAIN 1/2\n 11223344 A\n"},
    {"table without TKEY keeps its characters",
     "04001000 54444154 04000000 41000000",
     {"Warning: table 'MAIN' has no TKEY section in '<path>'!\n"}, nullptr, "MAIN 0/2\n"},
    {"block offset outside the file",
     "04001000 5441424C 18000000 4D41494E00000000 24000000 4200000000000000 00100000 "
     "544B4559 08000000 00000000 44332211 54444154 04000000 41000000",
     {"Warning: block of table 'B' lies outside '<path>'!\n"}, nullptr,
     "MAIN 1/2\n 11223344 A\nB 0/0\n"},
    {"first listed name fills its 8 bytes: that table is left out",
     "04001000 5441424C 18000000 4142434445464748 24000000 4200000000000000 40000000 "
     "544B4559 08000000 00000000 44332211 54444154 04000000 41000000 "
     "4200000000000000 544B4559 08000000 00000000 88776655 54444154 04000000 5A000000",
     {"Warning: table name 'ABCDEFGH' is too long (at most 7 characters), table left out!\n",
      "Reading 'B' table\n"},
     nullptr, "B 1/2\n 55667788 Z\n"},
    {"table without TDAT does not take the next table's",
     "04001000 5441424C 24000000 4D41494E00000000 30000000 4200000000000000 4C000000 "
     "4300000000000000 64000000 "
     "544B4559 08000000 00000000 44332211 54444154 04000000 41000000 "
     "4200000000000000 544B4559 08000000 00000000 88776655 "
     "4300000000000000 544B4559 08000000 00000000 99AABBCC 54444154 04000000 43000000",
     {"Warning: table 'B' has no TDAT section in '<path>'!\n",
      "Warning: table 'B' has no characters for its 1 keys in '<path>', keys left out!\n"},
     nullptr, "MAIN 1/2\n 11223344 A\nB 0/0\nC 1/2\n CCBBAA99 C\n"},
    {"second table list passed over",
     "04001000 5441424C 0C000000 4D41494E00000000 18000000 5441424C 00000000 "
     "544B4559 08000000 00000000 44332211 54444154 04000000 41000000",
     {"Warning: second TABL section in '<path>' passed over!\n"}, nullptr,
     "MAIN 1/2\n 11223344 A\n"},
    {"table list announcing 250 tables, cut short",
     "04001000 5441424C B80B0000 4D41494E00000000 00010000 4200000000000000 00020000",
     {"Warning: TABL section in '<path>' lists 250 tables, only the first 200 are read!\n",
      "Warning: TABL section is cut short in '<path>'!\n",
      "Warning: table 'MAIN' has no TKEY section in '<path>'!\n",
      "Warning: block of table 'B' lies outside '<path>'!\n"},
     nullptr, "MAIN 0/0\nB 0/0\n"},
    {"text without a key",
     "04001000 544B4559 08000000 00000000 44332211 54444154 08000000 41000000 42000000",
     {"Warning: table 'MAIN' in '<path>' holds 2 characters of text without a key!\n"}, nullptr,
     "MAIN 1/4\n 11223344 A\n"},
    {"keys on one text and inside a text",
     "04001000 544B4559 18000000 00000000 44332211 00000000 88776655 02000000 CCBBAA99 "
     "54444154 06000000 41004200 0000",
     {"Warning: 2 keys of table 'MAIN' in '<path>' point into the text of another key, no "
      "source can give them!\n"},
     nullptr, "MAIN 3/3\n 11223344 AB\n 55667788 AB\n 99AABBCC B\n"},
};

std::string withPath(const std::string& sText, const std::string& sPath) {
    std::string sResult = sText;
    for (size_t i = sResult.find("<path>"); i != std::string::npos;
         i = sResult.find("<path>", i + sPath.size())) {
        sResult.replace(i, 6, sPath);
    }
    return sResult;
}

TEST_F(BinaryFormatTest, DamagedArchivesKeepWhatIsSound) {
    // Reports raised while loading are collected. Their count is taken before each case, so a case
    // with pszReport must add exactly one and every other case none.
    ReportRecorder recorder(IDTRYAGAIN);
    int iCase = 0;
    for (const DamageCase& c : s_aDamageCases) {
        SCOPED_TRACE(c.pszDescription);
        // A numbered name per case means each case reads a file of its own.
        const std::string sPath = path(("damaged" + std::to_string(iCase++) + ".tev").c_str());
        writeWholeFile(sPath, fromHex(c.pszHex));
        const size_t nReportsBefore = recorder.reports().size();
        // The console is cleared so that the warnings checked belong to this case alone.
        _output.clear();
        TevFile file;
        // Loading succeeds even for an empty or damaged file. What it kept is checked on the next
        // line.
        EXPECT_TRUE(file.openFile(sPath.c_str()));
        EXPECT_EQ(describe(file), c.pszTables);
        for (const char* pszWarning : c.aWarnings) {
            EXPECT_NE(_output.console().find(withPath(pszWarning, sPath)), std::string::npos)
                << pszWarning << "\nin:\n" << _output.console();
        }
        if (c.aWarnings.empty()) {
            EXPECT_EQ(_output.console().find("Warning"), std::string::npos) << _output.console();
        }
        // Every warning of the reader is about damage.
        EXPECT_EQ(file.isDamaged(), _output.console().find("Warning") != std::string::npos);
        if (c.pszReport) {
            ASSERT_EQ(recorder.reports().size(), nReportsBefore + 1);
            EXPECT_NE(recorder.reports().back().sText.find(c.pszReport), std::string::npos);
        } else {
            EXPECT_EQ(recorder.reports().size(), nReportsBefore);
        }
    }
}

// Whether every key of every table points at a value that starts and ends inside its own
// table's characters.
bool keysInsideTheirTables(const TevFile& file) {
    for (int i = 0; i < file.getTableCount(); ++i) {
        const CKeyArray* pKeys = file.getKeys(i);
        const CDataArray* pData = file.getData(i);
        for (UInt32 k = 0; k < pKeys->_nCount; ++k) {
            const TevChar* pValue = pKeys->_pKeys[k]._pValue;
            // pEnd is one past the table's last character. A value must start before it, and a 0
            // must come before it, so reading the value as a string never leaves the table.
            const TevChar* pEnd = pData->_pData + pData->_nCount;
            if (pValue < pData->_pData || pValue >= pEnd || std::find(pValue, pEnd, 0) == pEnd) {
                return false;
            }
        }
    }
    return true;
}

// Every byte of a three-table archive changed to a few values, and the archive cut at every
// length: each load stays inside its arrays (the sanitizer build watches) and keeps only keys
// whose values lie inside their tables.
TEST_F(BinaryFormatTest, EveryDamagedByteKeepsTheArchiveSound) {
    TevFile source;
    fillWorkedLayout(source);
    fillTable(source, "THIRD", {{"K4", "third"}}, false);
    ASSERT_TRUE(writeArchive(source, false));
    const std::string sArchive = readWholeFile(path("out.tev"));
    std::vector<std::string> aDamaged;
    // Each byte position gets five damaged copies, and each length from 0 to one short of the
    // whole gives a cut copy. An archive of N bytes therefore gives 6N loads.
    for (size_t i = 0; i < sArchive.size(); ++i) {
        for (unsigned char c : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::string sDamaged = sArchive;
            sDamaged[i] = static_cast<char>(c);
            aDamaged.push_back(sDamaged);
        }
        aDamaged.push_back(sArchive.substr(0, i));
    }
    ReportRecorder recorder(IDTRYAGAIN);
    for (size_t n = 0; n < aDamaged.size(); ++n) {
        SCOPED_TRACE(n);
        writeWholeFile(path("damaged.tev"), aDamaged[n]);
        _output.clear();
        TevFile file;
        EXPECT_TRUE(file.openFile(path("damaged.tev").c_str()));
        // A table list may never yield more than 200 tables.
        EXPECT_LE(file.getTableCount(), 200);
        EXPECT_TRUE(keysInsideTheirTables(file));
    }
}

// A table list of 201 entries: the first 200 are read, the last is left out.
TEST_F(BinaryFormatTest, TableListBeyondTwoHundredEntries) {
    const UInt32 nListed = 201;
    // The first block follows 12 bytes of header, tag and size, plus 12 per entry: 12 + 12 * 201 =
    // 12 * 202 = 2424.
    const UInt32 nFirstBlock = 12 * (nListed + 1);
    // The first block holds a TKEY of one entry and a TDAT of one value: 8 + 8 + 8 + 4 = 28.
    const UInt32 nSharedBlock = nFirstBlock + 28;  // every further table's block
    Bytes bytes;
    bytes.u16(4).u16(16).tag("TABL").u32(12 * nListed);
    for (UInt32 i = 0; i < nListed; ++i) {
        // T0 points at the first block, and T1 to T200 all point at one shared block.
        bytes.name(("T" + std::to_string(i)).c_str()).u32(i == 0 ? nFirstBlock : nSharedBlock);
    }
    bytes.tag("TKEY").u32(8).u32(0).u32(0x11223344).tag("TDAT").u32(4).value("A");
    ASSERT_EQ(bytes.size(), nSharedBlock);
    // The shared block starts with its own name. Its "Reading" line (1179) uses that name, while
    // the tables keep their listed names (1177).
    bytes.name("shared").tag("TKEY").u32(8).u32(0).u32(0x55667788).tag("TDAT").u32(4).value("B");
    writeWholeFile(path("wide.tev"), bytes.str());

    TevFile file;
    ASSERT_TRUE(file.openFile(path("wide.tev").c_str()));
    EXPECT_NE(_output.console().find("Warning: TABL section in '" + path("wide.tev") +
                                     "' lists 201 tables, only the first 200 are read!\n"),
              std::string::npos);
    ASSERT_EQ(file.getTableCount(), 200);
    EXPECT_TRUE(file.isDamaged());
    // The one entry beyond 200, T200, is counted as left out.
    EXPECT_EQ(file.getTablesLeftOut(), 1u);
    EXPECT_EQ(file.getTableId("T199"), 199);
    EXPECT_EQ(file.getTableId("T200"), -1);
    // The first 22 characters are T0's two lines and the start of T1's, which shows the list's
    // order kept.
    EXPECT_EQ(describe(file).substr(0, 22), "T0 1/2\n 11223344 A\nT1 ");
    EXPECT_EQ(file.getKeys(199)->_pKeys[0]._nHash, 0x55667788u);
    EXPECT_EQ(countOf(_output.console(), "Reading 'shared' table\n"), 199u);
}

// A table of more keys than the search can reach is loaded whole, with a warning.
TEST_F(BinaryFormatTest, TableBeyondTheSearchIsLoadedWithAWarning) {
    const UInt32 nKeys = 40000;
    Bytes bytes;
    // Every key points at offset 0 with its index as hash, so 40000 entries of 8 bytes make 320000
    // bytes.
    bytes.u16(4).u16(16).tag("TKEY").u32(8 * nKeys);
    for (UInt32 i = 0; i < nKeys; ++i) {
        bytes.u32(0).u32(i);
    }
    bytes.tag("TDAT").u32(4).value("A");
    writeWholeFile(path("big.tev"), bytes.str());
    TevFile file;
    ASSERT_TRUE(file.openFile(path("big.tev").c_str()));
    // Every key is kept despite the warning.
    EXPECT_EQ(file.getKeys(0)->_nCount, nKeys);
    EXPECT_NE(_output.console().find("Warning: table 'MAIN' in '" + path("big.tev") +
                                     "' holds 40000 keys, too many to look them all up by "
                                     "name!\n"),
              std::string::npos);
}

// Both values are set before each hooked call.
PlatformOp s_eFaultOp = PLATFORM_OP_COUNT;  // the operation to fail
int s_nCallsBeforeFault = 0;                // its calls that succeed before the fault

DWORD failAfterCount(PlatformOp eOp) {
    if (eOp != s_eFaultOp) {
        return 0;
    }
    // Other operations always pass. For the chosen one the counter keeps falling, so every call
    // after the first n fails. With n = 2, calls 1 and 2 pass and calls 3, 4 and so on fail.
    // Writes fail with ERROR_DISK_FULL and all other operations with ERROR_READ_FAULT.
    return s_nCallsBeforeFault-- > 0 ? 0 : (eOp == PLATFORM_OP_WRITE ? ERROR_DISK_FULL
                                                                      : ERROR_READ_FAULT);
}

// Fails read, seek or size call N of a load, for N = 0, 1, ... until a load meets no fault:
// each failed load prints the error once, keeps the archive's memory sound, and the last
// load gives every table.
TEST_F(BinaryFormatTest, FailedReadsAreReportedAtEveryStep) {
    SKIP_WITHOUT_FAULT_HOOK();
    TevFile source;
    fillWorkedLayout(source);
    fillTable(source, "THIRD", {{"K4", "third"}}, false);
    ASSERT_TRUE(writeArchive(source, false));
    const std::string sExpected = describe(source);
    const std::string sError = "Failed to read '" + path("out.tev") + "'!";
    ReportRecorder recorder(IDTRYAGAIN);
    for (PlatformOp eOp : {PLATFORM_OP_READ, PLATFORM_OP_SEEK, PLATFORM_OP_SIZE}) {
        // n grows until a load prints no error. The bound of 100 ends the test if every load
        // fails.
        for (int n = 0;; ++n) {
            SCOPED_TRACE(std::to_string(eOp) + "/" + std::to_string(n));
            ASSERT_LT(n, 100);
            _output.clear();
            TevFile file;
            s_eFaultOp = eOp;
            s_nCallsBeforeFault = n;
            // The hook is set only around openFile, so describe() and the output checks run
            // without faults.
            g_PlatformHooks.pfnFault = &failAfterCount;
            file.openFile(path("out.tev").c_str());
            g_PlatformHooks.pfnFault = nullptr;
            const size_t nErrors = countOf(_output.console(), sError);
            // However many calls fail after the first, the read error is printed at most once.
            EXPECT_LE(nErrors, 1u);
            if (nErrors == 0) {
                EXPECT_EQ(describe(file), sExpected);
                break;
            }
            // A failed read is an error, not damage, and gives no warnings.
            EXPECT_EQ(_output.console().find("Warning"), std::string::npos);
        }
    }
}

// Fails write N for N = 0, 1, ... until the archive is written: every failed run gives false
// and prints the error once; the last one writes the exact bytes of a run without faults.
TEST_F(BinaryFormatTest, FailedWritesAreReported) {
    SKIP_WITHOUT_FAULT_HOOK();
    Values aValues;
    // 6000 keys make an archive larger than three times 65536 bytes (1259), and the check at 1277
    // shows it takes more than two write calls.
    for (int k = 0; k < 6000; ++k) {
        aValues.push_back({"Key" + std::to_string(k), "value of key " + std::to_string(k)});
    }
    TevFile reference;
    fillTable(reference, "MAIN", aValues, false);
    fillTable(reference, "OTHER", {{"Z", "z"}}, false);
    ASSERT_TRUE(writeArchive(reference, false, "reference.tev"));
    const std::string sExpected = readWholeFile(path("reference.tev"));
    ASSERT_GT(sExpected.size(), 3 * 65536u);

    const std::string sError = "Failed to write '" + path("out.tev") + "'!";
    for (int n = 0;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 100);
        TevFile file;
        // Each attempt fills a new TevFile, so every write starts from the same compiled tables.
        // The writer changes the order and offsets of the tables it writes (see 851).
        fillTable(file, "MAIN", aValues, false);
        fillTable(file, "OTHER", {{"Z", "z"}}, false);
        _output.clear();
        s_eFaultOp = PLATFORM_OP_WRITE;
        s_nCallsBeforeFault = n;
        g_PlatformHooks.pfnFault = &failAfterCount;
        const bool bWritten = writeArchive(file, false);
        g_PlatformHooks.pfnFault = nullptr;
        // The first n that writes successfully is the number of write calls the archive takes, and
        // its bytes must match those written without the hook.
        if (bWritten) {
            EXPECT_EQ(countOf(_output.console(), sError), 0u);
            EXPECT_EQ(readWholeFile(path("out.tev")), sExpected);
            EXPECT_GT(n, 2);
            break;
        }
        EXPECT_EQ(countOf(_output.console(), sError), 1u);
    }
}

TEST_F(BinaryFormatTest, ArchiveThatCannotBeCreatedIsReported) {
    TevFile file;
    fillTable(file, "MAIN", {{"K", "v"}}, false);
    // A folder that does not exist makes the open for writing fail. The writer returns false and
    // names the path.
    EXPECT_FALSE(writeArchive(file, false, "missing/folder/out.tev"));
    EXPECT_NE(_output.console().find("Failed to open '" + path("missing/folder/out.tev") +
                                     "' for writing!"),
              std::string::npos);
}

}  // namespace
