// The PO jobs as a translator runs them: the example exported and imported back, the export
// after a game update, and what a damaged or refused PO file does to the run.
#include "tests/app/ToolFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class PoJobsTest : public ToolFolder {
protected:
    void SetUp() override {
        copyExample();
        ASSERT_EQ(run("AMERICAN/ --writekeys keys.txt").nStatus, 0);
    }
    bool exists(const std::string& sName) const { return fs::exists(path(sName)); }
    // A PO folder of one MAIN.po file whose entries follow the header.
    void writePoFolder(const std::string& sEntries,
                       const std::string& sCharset = "UTF-8") {
        fs::create_directory(path("PO"));
        write("PO/MAIN.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=" +
                                sCharset + "\\n\"\n\n" + sEntries);
    }
};

// The exact round trip: the translation exported and imported unchanged gives the archive
// that a compile of its decompiled sources gives, byte for byte.
TEST_F(PoJobsTest, ExportAndImportGiveTheDecompiledSourcesArchive) {
    const RunResult exported = run("--export-po AMERICAN.tev AMERICAN.tev --lang en --out PO");
    ASSERT_EQ(exported.nStatus, 0) << exported.sOut;
    EXPECT_NE(exported.sOut.find("Writing 'SHOP.po'"), std::string::npos);
    const RunResult imported = run("--import-po PO/ --out BACK.tev");
    ASSERT_EQ(imported.nStatus, 0) << imported.sOut;
    EXPECT_NE(imported.sOut.find("Table 'M02': 4 translated, 0 fuzzy, 0 untranslated"),
              std::string::npos);
    ASSERT_EQ(run("--decompile AMERICAN.tev --out SOURCES").nStatus, 0);
    ASSERT_EQ(run("SOURCES/ --out SOURCES.tev").nStatus, 0);
    EXPECT_EQ(read("BACK.tev"), read("SOURCES.tev"));

    // Without a translation: templates, named after the game's archive.
    ASSERT_EQ(run("--export-po AMERICAN.tev").nStatus, 0);
    EXPECT_TRUE(exists("AMERICAN_po/MAIN.pot"));
    EXPECT_NE(read("AMERICAN_po/M01.pot").find("msgctxt \"M01_OBJ\"\n"
                                               "msgid \"Deliver 3 mail sacks\"\nmsgstr \"\"\n"),
              std::string::npos);
}

// After a game update: the new texts come untranslated, the dropped ones obsolete; imported,
// the archive holds every key of the new version, the new ones in the game's words.
TEST_F(PoJobsTest, ExportAfterAGameUpdate) {
    fs::copy(TEV_SOURCE_DIR "/examples/AMERICAN_V2", path("AMERICAN_V2"),
             fs::copy_options::recursive);
    ASSERT_EQ(run("AMERICAN_V2/ --writekeys keys.txt").nStatus, 0);
    const RunResult exported =
        run("--export-po AMERICAN_V2.tev AMERICAN.tev --since AMERICAN.tev --out PO");
    ASSERT_EQ(exported.nStatus, 0) << exported.sOut;
    const std::string sMain = read("PO/MAIN.po");
    EXPECT_NE(sMain.find("msgctxt \"SAVE\"\nmsgid \"Save Career\"\nmsgstr \"\"\n"),
              std::string::npos);
    EXPECT_NE(sMain.find("#~ msgctxt \"PAUSED\"\n"), std::string::npos);
    const RunResult imported = run("--import-po PO --out NEW.tev");
    ASSERT_EQ(imported.nStatus, 0) << imported.sOut;
    EXPECT_NE(imported.sOut.find("Table 'MAIN': 9 translated, 0 fuzzy, 1 untranslated"),
              std::string::npos);
    const RunResult compared = run("--compare AMERICAN_V2.tev NEW.tev");
    EXPECT_EQ(compared.nStatus, 0) << compared.sOut;
}

// A syntax error costs its entry and, under --check, the run; a character set that the archive
// cannot take refuses the file, and nothing is written.
TEST_F(PoJobsTest, DamagedAndRefusedPoFiles) {
    writePoFolder("msgctxt \"PLAY\"\nmsgid \"Play\"\nmsgstr \"Jouer\n\n"
                  "msgctxt \"QUIT\"\nmsgid \"Quit\"\nmsgstr \"Quitter\"\n");
    const RunResult checked = run("--check --import-po PO");
    EXPECT_EQ(checked.nStatus, 1);
    EXPECT_NE(checked.sOut.find("Warning: PO syntax error (a string that does not end on its "
                                "line), the entry is skipped!\n  at PO/MAIN.po:6\n"),
              std::string::npos)
        << checked.sOut;
    EXPECT_FALSE(exists("PO.tev"));
    const RunResult imported = run("--import-po PO");
    EXPECT_EQ(imported.nStatus, 0);
    EXPECT_TRUE(exists("PO.tev"));

    fs::remove_all(path("PO"));
    fs::remove(path("PO.tev"));
    writePoFolder("msgctxt \"PLAY\"\nmsgid \"Play\"\nmsgstr \"\"\n", "KOI8-R");
    const RunResult refused = run("--import-po PO");
    EXPECT_EQ(refused.nStatus, 1);
    EXPECT_NE(refused.sOut.find(" Error: PO file 'PO/MAIN.po' is written in the character set "
                                "'KOI8-R'; only UTF-8, Windows-1252 and ISO-8859-1 can be read!"),
              std::string::npos)
        << refused.sOut;
    EXPECT_FALSE(exists("PO.tev"));
}

// A damaged archive, whichever role it has, would give entries for what is missing from it:
// the export refuses it and writes nothing.
TEST_F(PoJobsTest, DamagedArchivesAreRefused) {
    const std::string sArchive = read("AMERICAN.tev");
    write("CUT.tev", sArchive.substr(0, sArchive.size() - 4));
    for (const char* pszArgs : {"--export-po CUT.tev --out PO",
                                "--export-po AMERICAN.tev CUT.tev --out PO",
                                "--export-po AMERICAN.tev AMERICAN.tev --since CUT.tev --out PO"}) {
        SCOPED_TRACE(pszArgs);
        const RunResult result = run(pszArgs);
        EXPECT_EQ(result.nStatus, 1);
        EXPECT_NE(result.sOut.find(" Error: 'CUT.tev' is damaged ("), std::string::npos)
            << result.sOut;
        EXPECT_NE(result.sOut.find("no PO file is written!"), std::string::npos);
        EXPECT_FALSE(exists("PO"));
    }
}

}  // namespace

// A translated text is checked against its msgid, the game's text: warned about, never
// changed, and the archive is written as imported.
TEST_F(PoJobsTest, ImportWarnsAboutTextsThatBreakTheGamesFormat) {
    writePoFolder("msgctxt \"SCORE\"\nmsgid \"%d points\"\nmsgstr \"Punkte\"\n\n"
                  "msgctxt \"QUIT\"\nmsgid \"Quit\"\nmsgstr \"\"\n");
    const RunResult imported = run("--import-po PO");
    EXPECT_EQ(imported.nStatus, 0);
    EXPECT_NE(imported.sOut.find("Warning: Text of label 'SCORE' in table 'MAIN' lacks the "
                                 "placeholder '%d' of the game's text!\n"),
              std::string::npos)
        << imported.sOut;
    EXPECT_EQ(imported.sOut.find("'QUIT'"), std::string::npos) << imported.sOut;
    EXPECT_TRUE(exists("PO.tev"));
    EXPECT_EQ(run("--import-po PO --no-check placeholders").sOut.find("Warning"),
              std::string::npos);
}
