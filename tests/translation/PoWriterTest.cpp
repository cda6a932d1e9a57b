// The PO writer against gettext: what msgcat gives back, what msgfmt --check says.
#include "translation/PoWriter.h"

#include "archive/Version.h"
#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/translation/GettextOracle.h"
#include "tests/translation/PoFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

}  // namespace

// gettext's own layout, line breaks included, for a few thousand random texts: msgcat gives
// the file back byte for byte. (msgcat's warnings about the escapes \a, \b, \f, \v and \r, which
// the texts hold on purpose, are not shown.)
TEST(PoWriterTest, MsgcatGivesRandomTextsBackUnchanged) {
    SKIP_WITHOUT_PROGRAM("msgcat");
    ScratchDir scratch;
    std::mt19937 random(20261213);
    for (int iFile = 0; iFile < 8; ++iFile) {
        std::vector<PoTestEntry> aEntries;
        for (int i = 0; i < 300; ++i) {
            PoTestEntry entry = {};
            entry.sContext = "KEY_" + std::to_string(iFile) + "_" + std::to_string(i);
            entry.sSource = randomText(random, i % 3 == 0 ? 400 : 90);
            entry.sTranslation = i % 4 == 0 ? "" : randomText(random, 200);
            entry.bFuzzy = i % 7 == 0;
            entry.sPrevious = entry.bFuzzy ? randomText(random, 150) : "";
            entry.sComment = i % 5 == 0 ? "Storm over Vessel Bay" : "";
            aEntries.push_back(entry);
        }
        for (int i = 0; i < 20; ++i) {
            PoTestEntry entry = {};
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
    std::vector<PoTestEntry> aEntries = {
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
    if (hasProgram("i18nspector")) {
        std::string sOut;
        runCommand("i18nspector '" + sPath + "'", &sOut, true);
        EXPECT_EQ(sOut.find("E: "), std::string::npos) << sOut;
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
