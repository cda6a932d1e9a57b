// The PO writer against gettext: what msgcat gives back, what msgfmt --check says.
#include "translation/PoWriter.h"

#include "archive/Version.h"
#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/translation/GettextOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Archive text of an 8-bit string as the compiler stores it: bytes widened with their sign.
std::vector<TevChar> archiveText(const std::string& sText) {
    std::vector<TevChar> aText;
    for (char c : sText) {
        aText.push_back(static_cast<TevChar>(static_cast<signed char>(c)));
    }
    aText.push_back(0);
    return aText;
}

struct TestEntry {
    std::string sContext;
    std::string sSource;
    std::string sTranslation;
    std::string sPrevious;
    std::string sComment;
    bool bFuzzy;
    bool bObsolete;
};

// Writes the entries (Windows-1252 texts) as a PO file at sPath; the warnings in *psConsole.
void writePo(const std::string& sPath, const std::vector<TestEntry>& aEntries,
             const char* pszLanguage, std::string* psConsole = nullptr) {
    OutputCapture output;
    HANDLE hFile = nullptr;
    ASSERT_EQ(openPathHandle(&hFile, sPath.c_str(), FILE_MODE_WRITE), 0u);
    CFileWriter out(hFile, sPath.c_str());
    CPoWriter writer;
    writer.start(&out, "MAIN");
    writer.writeHeader(pszLanguage);
    for (const TestEntry& test : aEntries) {
        std::vector<TevChar> aSource = archiveText(test.sSource);
        std::vector<TevChar> aTranslation = archiveText(test.sTranslation);
        std::vector<TevChar> aPrevious = archiveText(test.sPrevious);
        PoEntry entry = {};
        entry.pszComment = test.sComment.empty() ? nullptr : test.sComment.c_str();
        entry.pszContext = test.sContext.c_str();
        entry.pszSource = aSource.data();
        entry.pszTranslation = test.sTranslation.empty() ? nullptr : aTranslation.data();
        entry.pszPrevious = test.sPrevious.empty() ? nullptr : aPrevious.data();
        entry.bFuzzy = test.bFuzzy;
        entry.bObsolete = test.bObsolete;
        writer.writeEntry(entry);
    }
    EXPECT_TRUE(out.Close());
    if (psConsole) {
        *psConsole = output.console();
    }
}

// The first line where two texts differ, for a readable failure.
std::string firstDifference(const std::string& sOurs, const std::string& sTheirs) {
    size_t i = 0;
    while (i < sOurs.size() && i < sTheirs.size() && sOurs[i] == sTheirs[i]) {
        ++i;
    }
    size_t iLine = sOurs.rfind('\n', i == 0 ? 0 : i - 1);
    iLine = iLine == std::string::npos ? 0 : iLine + 1;
    return "ours:   " + sOurs.substr(iLine, 200) + "\ngettext: " + sTheirs.substr(iLine, 200);
}

void expectMsgcatKeepsBytes(const std::string& sPath) {
    std::string sOut;
    ASSERT_EQ(runCommand("msgcat '" + sPath + "' 2>/dev/null", &sOut), 0);
    const std::string sOurs = readWholeFile(sPath);
    EXPECT_TRUE(sOurs == sOut) << firstDifference(sOurs, sOut);
}

// Random text of words, blanks, punctuation, escapes and Windows-1252's accents and signs.
std::string randomText(std::mt19937& random, size_t nMaxChars) {
    static const char* const s_apszPieces[] = {
        "a",  "word", "Harbour", "mail", "sacks", " ",  " ",    "  ", ",",  ".",  "!",  "?",
        "-",  "--",   "/",       ":",    ";",     "(",  ")",    "[",  "]",  "{",  "}",  "\"",
        "'",  "\\",   "\n",      "\t",   "\r",    "%d", "%s",   "$",  "+",  "12", "3.5", "|",
        "\x80", "\x85", "\x91", "\x92", "\x93", "\x94", "\x96", "\x97", "\xA0", "\xA1", "\xA2",
        "\xA3", "\xAB", "\xAD", "\xB0", "\xB1", "\xB4", "\xBB", "\xBF", "\xE9", "\xFC", "\xD7",
        "\x01", "\x1B", "\x81", "\x7F", "#",    "<b>",  "</b>", "~",  "=",  "*",  "&",  "@",
        "^",  "_",    "`",       "\xA7", "\x89", "\x8B", "\x9B", "\x99", "\x95", "\xB2",
        "\a", "\b", "\f", "\v",
    };
    const size_t nPieces = sizeof(s_apszPieces) / sizeof(s_apszPieces[0]);
    std::string sText;
    const size_t nTarget = std::uniform_int_distribution<size_t>(0, nMaxChars)(random);
    while (sText.size() < nTarget) {
        sText += s_apszPieces[std::uniform_int_distribution<size_t>(0, nPieces - 1)(random)];
    }
    return sText;
}

}  // namespace

// gettext's own layout, line breaks included, for a few thousand random texts: msgcat gives
// the file back byte for byte. (msgcat's warnings about the escapes \a, \b, \f, \v and \r, which
// the texts hold on purpose, are not shown.)
TEST(PoWriterTest, MsgcatGivesRandomTextsBackUnchanged) {
    SKIP_WITHOUT_PROGRAM("msgcat");
    ScratchDir scratch;
    std::mt19937 random(20261213);
    for (int iFile = 0; iFile < 8; ++iFile) {
        std::vector<TestEntry> aEntries;
        for (int i = 0; i < 300; ++i) {
            TestEntry entry = {};
            entry.sContext = "KEY_" + std::to_string(iFile) + "_" + std::to_string(i);
            entry.sSource = randomText(random, i % 3 == 0 ? 400 : 90);
            entry.sTranslation = i % 4 == 0 ? "" : randomText(random, 200);
            entry.bFuzzy = i % 7 == 0;
            entry.sPrevious = entry.bFuzzy ? randomText(random, 150) : "";
            entry.sComment = i % 5 == 0 ? "Storm over Vessel Bay" : "";
            aEntries.push_back(entry);
        }
        for (int i = 0; i < 20; ++i) {
            TestEntry entry = {};
            entry.sContext = "OLD_" + std::to_string(i);
            entry.sSource = randomText(random, 200);
            entry.sTranslation = entry.sSource;
            entry.bObsolete = true;
            aEntries.push_back(entry);
        }
        const std::string sPath = scratch.file("random" + std::to_string(iFile) + ".po");
        writePo(sPath, aEntries, "fr");
        expectMsgcatKeepsBytes(sPath);
        if (HasFailure()) {
            return;
        }
    }
}

// The parts of an entry in gettext's order; a fuzzy flag only where there is a translation,
// obsolete entries behind "#~ ", and the header that msgfmt --check accepts.
TEST(PoWriterTest, WritesEntriesInGettextsLayout) {
    ScratchDir scratch;
    const std::string sPath = scratch.file("M01.po");
    std::vector<TestEntry> aEntries = {
        {"M01_BRF", "Pick up the mail.", "Prenez le courrier.", "Pick up the post.",
         "First Flight", true, false},
        {"M01_OBJ", "Deliver 3 sacks", "", "", "First Flight", false, false},
        {"M01_OLD", "Gone\n", "Parti\n", "", "", false, true},
    };
    writePo(sPath, aEntries, "fr");
    EXPECT_EQ(readWholeFile(sPath),
              "msgid \"\"\n"
              "msgstr \"\"\n"
              "\"Language: fr\\n\"\n"
              "\"MIME-Version: 1.0\\n\"\n"
              "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
              "\"Content-Transfer-Encoding: 8bit\\n\"\n"
              "\"X-Generator: " TEV_VERSION_TEXT "\\n\"\n"
              "\n"
              "#. First Flight\n"
              "#, fuzzy\n"
              "#| msgid \"Pick up the post.\"\n"
              "msgctxt \"M01_BRF\"\n"
              "msgid \"Pick up the mail.\"\n"
              "msgstr \"Prenez le courrier.\"\n"
              "\n"
              "#. First Flight\n"
              "msgctxt \"M01_OBJ\"\n"
              "msgid \"Deliver 3 sacks\"\n"
              "msgstr \"\"\n"
              "\n"
              "#~ msgctxt \"M01_OLD\"\n"
              "#~ msgid \"Gone\\n\"\n"
              "#~ msgstr \"Parti\\n\"\n");
    if (hasProgram("msgfmt")) {
        std::string sOut;
        EXPECT_EQ(runCommand("msgfmt --check -o /dev/null '" + sPath + "'", &sOut, true), 0)
            << sOut;
        expectMsgcatKeepsBytes(sPath);
    }
}

// A code that the Windows-1252 mapping cannot give back is said with its table and key; the
// text is still written, as a decompiled source would hold it.
TEST(PoWriterTest, WarnsOfCodesThatCannotComeBack) {
    ScratchDir scratch;
    OutputCapture output;
    HANDLE hFile = nullptr;
    const std::string sPath = scratch.file("SHOP.po");
    ASSERT_EQ(openPathHandle(&hFile, sPath.c_str(), FILE_MODE_WRITE), 0u);
    CFileWriter out(hFile, sPath.c_str());
    CPoWriter writer;
    writer.start(&out, "SHOP");
    const TevChar aSource[] = {'A', 0x00E9, 0x1234, 'B', 0};
    const TevChar aClean[] = {'A', static_cast<TevChar>(0xFFE9), '\n', '[', 0};
    PoEntry entry = {nullptr, "SHP_MAP", aSource, aClean, nullptr, false, false};
    writer.writeEntry(entry);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(writer.getChangedCount(), 2u);
    EXPECT_NE(output.console().find("Warning: 2 character(s) of key 'SHP_MAP' in table 'SHOP' "
                                    "cannot be given back unchanged by a PO file (the first: "
                                    "code 0x00E9 written as U+0023)!"),
              std::string::npos)
        << output.console();
    EXPECT_EQ(readWholeFile(sPath), "msgctxt \"SHP_MAP\"\nmsgid \"A##B\"\nmsgstr \"\"\n"
                                    "\"A\xC3\xA9\\n\"\n\"[\"\n");
}
