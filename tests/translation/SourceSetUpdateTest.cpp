// The update of a folder of sources in place: the sources that change are written whole with
// a backup, a table that only the game has becomes a new source, and a second update writes
// nothing.
#include "translation/SourceSetUpdate.h"

#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"
#include "translation/SourceSet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// GAME1 is the game's old version and GAME2 its new one. GAME2 dropped B, added C, raised the
// price in SHOP and added table NEWT. MINE is the translation.
class SourceSetUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(makeFolder("GAME1"));
        ASSERT_TRUE(makeFolder("GAME2"));
        ASSERT_TRUE(makeFolder("MINE"));
        writeWholeFile("GAME1/MAIN.txt", "[A]Apple\n[B]Bread\n");
        writeWholeFile("GAME1/SHOP.txt", "[S]Sails - 120 coins\n");
        writeWholeFile("GAME2/MAIN.txt", "[A]Apple\n[C]Cheese\n");
        writeWholeFile("GAME2/SHOP.txt", "[S]Sails - 150 coins\n");
        writeWholeFile("GAME2/NEWT.txt", "[N]Nuts\n");
        // The translation's main source is named in lower case, has a comment and uses CR LF. The
        // test expects the update at MINE/main.txt, under the name MINE already has.
        writeWholeFile("MINE/main.txt", "{ mine }\r\n\r\n[A]\r\nPomme\r\n\r\n\r\n[B]\r\nPain\r\n");
        writeWholeFile("MINE/SHOP.txt",
                       "[S]Voiles - 120 pi\xE8"
                       "ces\n");
        // Both versions are compiled before each test, so the helper's folders must exist first.
        compileFolder("GAME1", &_old);
        compileFolder("GAME2", &_new);
    }

    // An ASSERT_TRUE failure here returns only from this helper, and SetUp goes on.
    void compileFolder(const char* pszFolder, TevFile* pFile) {
        CSourceSet sources;
        ASSERT_TRUE(sources.Load(pszFolder, pFile));
    }

    // Updates MINE; true when every source was written.
    bool update(UpdateTotals* pTotals) {
        // Each call loads MINE again, so a second update reads what the first one wrote.
        TevFile trans;
        CSourceSet sources;
        EXPECT_TRUE(sources.Load("MINE", &trans));
        return updateSourceSet(sources, "MINE", &trans, &_new, "NEW.tev", &_old,
                               _new.getKeyDatabase(), false, true, pTotals);
    }

    ScratchWorkDir _scratch;
    OutputCapture _capture;
    TevFile _old;
    TevFile _new;
};

TEST_F(SourceSetUpdateTest, ChangedSourcesAreWrittenWithABackup) {
    UpdateTotals totals;
    ASSERT_TRUE(update(&totals));
    // Three sources are written: main.txt, SHOP.txt and the new NEWT.txt.
    EXPECT_EQ(totals._nWritten, 3u);
    EXPECT_EQ(readWholeFile("MINE/main.txt"),
              "{ mine }\r\n\r\n[A]\r\nPomme\r\n\r\n\r\n"
              "{ No longer in the game }\r\n[B]\r\nPain\r\n\r\n"
              "{ Not yet translated }\r\n[C]\r\nCheese\r\n");
    EXPECT_EQ(readWholeFile("MINE/main.txt.bak"),
              "{ mine }\r\n\r\n[A]\r\nPomme\r\n\r\n\r\n[B]\r\nPain\r\n");
    EXPECT_EQ(readWholeFile("MINE/SHOP.txt"),
              "{ Changed in the game, was: \"Sails - 120 coins\"\n"
              "                       now: \"Sails - 150 coins\" }\n"
              "[S]Voiles - 120 pi\xE8"
              "ces\n");
    // NEWT has no source of its own to take line ends from, and it is written with CR LF.
    EXPECT_EQ(readWholeFile("MINE/NEWT.txt"), "{ Not yet translated }\r\n[N]\r\nNuts\r\n");
    // A source made new has no old file, so no backup is made.
    EXPECT_FALSE(fileExists("MINE/NEWT.txt.bak"));
    EXPECT_NE(_capture.console().find("Writing 'MINE/SHOP.txt': 1 changed in the game, 0 not yet "
                                      "translated (0 appended), 0 no longer in the game\n"
                                      "The old 'MINE/SHOP.txt' is kept as 'MINE/SHOP.txt.bak'.\n"),
              std::string::npos)
        << _capture.console();

    // The second update finds everything in place: nothing is written, no backup made.
    ASSERT_TRUE(update(&totals));
    // The totals are reused; a stable second pass reports zero written.
    EXPECT_EQ(totals._nWritten, 0u);
    // No further backup is made beside the first one.
    EXPECT_FALSE(fileExists("MINE/SHOP.txt.2.bak"));
    EXPECT_FALSE(fileExists("MINE/main.txt.2.bak"));
}

}  // namespace
