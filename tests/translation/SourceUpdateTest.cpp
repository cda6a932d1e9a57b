// The in-place update of a translator's source: every byte the translator wrote stays, marks
// go before the labels that need a look, the game's new texts are appended, and a second
// update adds nothing.
#include "translation/SourceUpdate.h"

#include "archive/LabelPlaces.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/SourceEncoding.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"
#include "translation/ByteBuffer.h"
#include "translation/MarkCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<TevChar> Text;
typedef std::map<UInt32, Text> TableTexts;  // every key of a table with its text

Text widen(const std::string& sBytes) {
    Text aText;
    for (char c : sBytes) {
        aText.push_back(static_cast<TevChar>(static_cast<signed char>(c)));
    }
    return aText;
}

class SourceUpdateTest : public ::testing::Test {
protected:
    void TearDown() override { setUtf8Text(false); }

    // Compiles sSource as a table of file, giving its label places.
    int compile(TevFile& file, const std::string& sSource, CLabelPlaces* pPlaces = nullptr) {
        writeWholeFile("source.txt", sSource);
        HANDLE hFile = _INVALID_HANDLE;
        EXPECT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        file.setSourcePath("source.txt");
        file.setLabelPlaces(pPlaces);
        file.readTableSource(hFile, "MAIN");
        CloseHandle(hFile);
        return file.getTableCount() - 1;
    }

    // A game's table as its archive holds it, texts of any characters, in this order.
    int gameTable(TevFile& file, const std::vector<std::pair<const char*, Text>>& aTexts) {
        const int iTable = file.addTable("MAIN");
        UInt32 nChars = 0;
        for (const auto& text : aTexts) {
            nChars += static_cast<UInt32>(text.second.size()) + 1;
            file.getKeyDatabase()->addKey(text.first);
        }
        EXPECT_TRUE(file.reserveTable(iTable, static_cast<UInt32>(aTexts.size()), nChars));
        static const TevChar s_cNone = 0;  // an empty text still needs its place
        for (const auto& text : aTexts) {
            EXPECT_TRUE(file.appendValue(iTable, hashKeyName(text.first),
                                         text.second.empty() ? &s_cNone : text.second.data(),
                                         static_cast<UInt32>(text.second.size()), nullptr));
        }
        file.sortKeys(iTable);
        return iTable;
    }

    // The source updated against the game's new table and, when given, its old one.
    std::string update(const std::string& sSource, TevFile& newFile, int iNew,
                       TevFile* pOldFile = nullptr, int iOld = -1,
                       SourceUpdateCounts* pCounts = nullptr) {
        TevFile trans;
        CLabelPlaces places;
        const int iTrans = compile(trans, sSource, &places);
        const SourceUpdateTables tables = {&trans, iTrans,   &places, &newFile,
                                           iNew,   pOldFile, iOld,    newFile.getKeyDatabase()};
        CByteBuffer out;
        SourceUpdateCounts counts;
        updateSource(sSource.data(), static_cast<UInt32>(sSource.size()), tables, isUtf8Text(),
                     "MAIN", "source.txt", &out, &counts);
        if (pCounts) {
            *pCounts = counts;
        }
        return std::string(out.GetData() ? out.GetData() : "", out.GetSize());
    }

    TableTexts texts(const std::string& sSource) {
        TevFile file;
        const int iTable = compile(file, sSource);
        TableTexts table;
        const CKeyArray* pKeys = file.getKeys(iTable);
        for (UInt32 i = 0; pKeys && i < pKeys->_nCount; ++i) {
            Text aText;
            for (const TevChar* p = pKeys->_pKeys[i]._pValue; *p; ++p) {
                aText.push_back(*p);
            }
            table[pKeys->_pKeys[i]._nHash] = aText;
        }
        return table;
    }

    ScratchWorkDir _scratch;
    OutputCapture _capture;
};

// Labels A to E in the game's first version; the second dropped B, changed C and D, added F.
// The translator translated all but D, wrote comments, blank lines and CR LF.
TEST_F(SourceUpdateTest, KeepsEveryByteAndMarksWhatChanged) {
    TevFile oldGame;
    const int iOld = gameTable(oldGame, {{"A", widen("Apple")},
                                         {"B", widen("Bread")},
                                         {"C", widen("Cheese - 5 coins")},
                                         {"D", widen("Dates")},
                                         {"E", widen("Eggs")}});
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"A", widen("Apple")},
                                         {"C", widen("Cheese - 7 coins")},
                                         {"D", widen("Dried dates")},
                                         {"F", widen("Figs")},
                                         {"E", widen("Eggs")}});
    const std::string sSource =
        "{ my notes }\r\n\r\n\r\n[A]\r\nPomme\r\n"
        "[B] Pain { stale? }\r\n\r\n"
        "{ ask the team }\r\n[C]\r\nFromage - 5 pi\xE8"
        "ces\r\n\r\n"
        "[D]\r\nDates\r\n  \r\n"
        "[E]\r\n\xC9ufs";
    SourceUpdateCounts counts;
    const std::string sUpdated = update(sSource, newGame, iNew, &oldGame, iOld, &counts);
    const std::string sExpected =
        "{ my notes }\r\n\r\n\r\n[A]\r\nPomme\r\n"
        "{ No longer in the game }\r\n"
        "[B] Pain { stale? }\r\n\r\n"
        "{ ask the team }\r\n"
        "{ Changed in the game, was: \"Cheese - 5 coins\"\r\n"
        "                       now: \"Cheese - 7 coins\" }\r\n"
        "[C]\r\nFromage - 5 pi\xE8"
        "ces\r\n\r\n"
        "{ Not yet translated }\r\n"
        "[D]\r\nDried dates\r\n  \r\n"
        "[E]\r\n\xC9ufs\r\n\r\n"
        "{ Not yet translated }\r\n[F]\r\nFigs\r\n";
    EXPECT_EQ(sUpdated, sExpected);
    EXPECT_EQ(counts._anMarks[MARK_GONE], 1u);
    EXPECT_EQ(counts._anMarks[MARK_CHANGED], 1u);
    EXPECT_EQ(counts._anMarks[MARK_NOT_TRANSLATED], 2u);
    EXPECT_EQ(counts._nTaken, 1u);
    EXPECT_EQ(counts._nAppended, 1u);

    // The update compiles into the translation, D in the game's new words, F added.
    TableTexts expected = texts(sSource);
    expected[hashKeyName("D")] = widen("Dried dates");
    expected[hashKeyName("F")] = widen("Figs");
    EXPECT_EQ(texts(sUpdated), expected);

    // A second update finds every mark in place and adds nothing.
    EXPECT_EQ(update(sUpdated, newGame, iNew, &oldGame, iOld, &counts), sUpdated);
    EXPECT_EQ(counts._anMarks[MARK_CHANGED] + counts._anMarks[MARK_GONE] +
                  counts._anMarks[MARK_NOT_TRANSLATED] + counts._nAppended,
              0u);
}

// Without the old version, only what the game added and dropped is seen; line ends are the
// file's own (LF here), and a label in the middle of a line gets a line of its own for its mark.
TEST_F(SourceUpdateTest, WithoutTheOldVersionMarksOnlyNewAndGoneTexts) {
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"A", widen("Apple")}, {"N", widen("Nuts")}});
    const std::string sSource = "[A]Pomme [B]Pain";
    EXPECT_EQ(update(sSource, newGame, iNew),
              "[A]Pomme \r\n{ No longer in the game }\r\n[B]Pain\r\n\r\n"
              "{ Not yet translated }\r\n[N]\r\nNuts\r\n");
    EXPECT_EQ(update("[A]\nPomme\n[B]\nPain\n\n", newGame, iNew),
              "[A]\nPomme\n{ No longer in the game }\n[B]\nPain\n\n"
              "{ Not yet translated }\n[N]\nNuts\n");
    // A table that only the game has becomes a source of its new texts.
    EXPECT_EQ(update("", newGame, iNew),
              "{ Not yet translated }\r\n[A]\r\nApple\r\n\r\n"
              "{ Not yet translated }\r\n[N]\r\nNuts\r\n");
}

// Whatever the game's texts hold, the changed mark stays one comment: the source compiles back
// to the same keys and values, and a second update finds the mark again.
TEST_F(SourceUpdateTest, ChangedMarksHoldAnyText) {
    Text aWide = widen("wide ");
    aWide.push_back(0x0100);
    aWide.push_back(0x7FFF);
    const std::vector<Text> aTexts = {widen("{ braces }"),
                                      widen("[brackets] and ] and ["),
                                      widen("   leading blanks"),
                                      widen(std::string(1023, 'x')),
                                      widen("back\\slash \"quoted\" \x01\t\x7F"),
                                      widen("}"),
                                      widen("caf\xE9"),
                                      aWide,
                                      widen("new\r\nline"),
                                      widen("")};
    for (bool bUtf8 : {false, true}) {
        setUtf8Text(bUtf8);
        for (const Text& aOld : aTexts) {
            TevFile oldGame;
            const int iOld = gameTable(oldGame, {{"K", aOld}, {"L", widen("same")}});
            TevFile newGame;
            const int iNew =
                gameTable(newGame, {{"K", widen("now {x} [y]")}, {"L", widen("same")}});
            const std::string sSource = "[K]\ntranslated\n[L]\nsame translated\n";
            const std::string sUpdated = update(sSource, newGame, iNew, &oldGame, iOld);
            EXPECT_NE(sUpdated.find("{ Changed in the game, was: \""), std::string::npos)
                << sUpdated;
            EXPECT_EQ(texts(sUpdated), texts(sSource)) << sUpdated;
            EXPECT_EQ(update(sUpdated, newGame, iNew, &oldGame, iOld), sUpdated);
            UInt32 anCounts[MARK_KIND_COUNT] = {};
            EXPECT_EQ(checkMarks(sUpdated.data(), static_cast<UInt32>(sUpdated.size()), "MAIN",
                                 "source.txt", false, anCounts),
                      1u)
                << sUpdated;
            EXPECT_EQ(anCounts[MARK_CHANGED], 1u);
        }
    }
    // How the texts are quoted.
    TevFile oldGame;
    const int iOld = gameTable(oldGame, {{"K", aTexts[4]}});
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"K", aWide}});
    EXPECT_EQ(update("[K]x", newGame, iNew, &oldGame, iOld),
              "{ Changed in the game, was: \"back\\\\slash \"quoted\" \\x01\\x09\\x7F\"\r\n"
              "                       now: \"wide \\u0100\\u7FFF\" }\r\n[K]x");
}

// A text the translator never translated takes the new one only when nothing of the
// translator's stands in its place; otherwise it is marked changed and kept.
TEST_F(SourceUpdateTest, NeverTranslatedTextsTakeTheNewText) {
    TevFile oldGame;
    const int iOld = gameTable(oldGame, {{"K", widen("Old text")}});
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"K", widen("New text")}});
    EXPECT_EQ(update("[K]  Old\n text  \n\n[Z]z", newGame, iNew, &oldGame, iOld),
              "{ Not yet translated }\n[K]  New text  \n\n"
              "{ No longer in the game }\n[Z]z");
    EXPECT_EQ(update("[K]Old {note} text", newGame, iNew, &oldGame, iOld),
              "{ Changed in the game, was: \"Old text\"\r\n"
              "                       now: \"New text\" }\r\n[K]Old {note} text");
    // The new text cannot stand in a source: the translation keeps the old one, marked.
    TevFile bracketGame;
    const int iBracket = gameTable(bracketGame, {{"K", widen("New [text]")}});
    EXPECT_EQ(update("[K]Old text", bracketGame, iBracket, &oldGame, iOld),
              "{ Changed in the game, was: \"Old text\"\r\n"
              "                       now: \"New \\x5Btext\\x5D\" }\r\n[K]Old text");
}

// A never-translated text is replaced only where the compiler reads it as that label's text.
// In a label, a ']' closes a comment opened in it, so in "[K{x]}" the label ends at the '}'
// and "Mine" below belongs to the label L inside the comment: it stays, K is marked changed,
// and a second update, which finds its own mark before [Z], changes nothing.
TEST_F(SourceUpdateTest, OnlyTheLabelsOwnTextIsReplaced) {
    TevFile oldGame;
    const int iOld = gameTable(oldGame, {{"K", widen("Old")}, {"Z", widen("z")}});
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"K", widen("New")}});
    const struct {
        const char* pszSource;
        const char* pszUpdated;
    } aCases[] = {
        {"[K{x]}Old\n{ [L} ]Mine\n[Z]z\n",
         "{ Changed in the game, was: \"Old\"\n                       now: \"New\" }\n"
         "[K{x]}Old\n{ [L} ]Mine\n{ No longer in the game }\n[Z]z\n"},
        {"[K{note}]Old\n[Z]z\n",
         "{ Not yet translated }\n[K{note}]New\n{ No longer in the game }\n[Z]z\n"},
    };
    for (const auto& testCase : aCases) {
        const std::string sUpdated = update(testCase.pszSource, newGame, iNew, &oldGame, iOld);
        EXPECT_EQ(sUpdated, testCase.pszUpdated);
        EXPECT_EQ(update(sUpdated, newGame, iNew, &oldGame, iOld), sUpdated);
    }
    // The compiler keeps 1023 characters of a text; the bytes behind them are the
    // translator's too, so a longer text is marked, not replaced.
    const std::string sKept(1023, 'a');
    TevFile oldLong;
    const int iOldLong = gameTable(oldLong, {{"K", widen(sKept)}});
    const std::string sSource = "[K]" + sKept + "bbb\n";
    EXPECT_EQ(update(sSource, newGame, iNew, &oldLong, iOldLong),
              "{ Changed in the game, was: \"" + sKept +
                  "\"\n                       now: \"New\" }\n" + sSource);
}

// Under --utf8 marks and new texts are written in UTF-8, and label places count the file's
// bytes, not the characters the compiler made of them.
TEST_F(SourceUpdateTest, Utf8SourcesStayUtf8) {
    setUtf8Text(true);
    TevFile oldGame;
    const int iOld = gameTable(oldGame, {{"A", widen("Caf\xE9")}, {"B", widen("b")}});
    TevFile newGame;
    const int iNew = gameTable(
        newGame, {{"A", widen("Caf\xE9s")}, {"B", widen("b")}, {"C", widen("\xC9t\xE9")}});
    const std::string sSource =
        "\xEF\xBB\xBF{ \xC3\xA9\xC3\xA9 }\n[A]\nK\xC3\xA4"
        "ffchen\n[B]\xC3\xBC\n";
    EXPECT_EQ(update(sSource, newGame, iNew, &oldGame, iOld),
              "\xEF\xBB\xBF{ \xC3\xA9\xC3\xA9 }\n"
              "{ Changed in the game, was: \"Caf\xC3\xA9\"\n"
              "                       now: \"Caf\xC3\xA9s\" }\n"
              "[A]\nK\xC3\xA4"
              "ffchen\n[B]\xC3\xBC\n\n"
              "{ Not yet translated }\n[C]\n\xC3\x89t\xC3\xA9\n");
}

// New texts behind a source that ends inside a comment would be comment, and behind text
// that no label takes they would store that text: they are left out, with a warning.
TEST_F(SourceUpdateTest, NewTextsAreNotAddedInsideAnOpenComment) {
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"A", widen("Apple")}, {"N", widen("Nuts")}});
    SourceUpdateCounts counts;
    const std::string sSource = "[A]Pomme\n{ unfinished\n";
    EXPECT_EQ(update(sSource, newGame, iNew, nullptr, -1, &counts), sSource);
    EXPECT_TRUE(counts._bLeftOut);
    EXPECT_NE(_capture.console().find(
                  "Warning: Source of table 'MAIN' ends inside a label or a comment, the game's "
                  "1 new texts are not added to it!\n  at source.txt:2\n"),
              std::string::npos)
        << _capture.console();
    EXPECT_EQ(update("stray text { no label }\n", newGame, iNew, nullptr, -1, &counts),
              "stray text { no label }\n");
    EXPECT_TRUE(counts._bLeftOut);
    EXPECT_NE(_capture.console().find("Warning: Source of table 'MAIN' ends with text that no "
                                      "label takes, the game's 2 new texts are not added to it!\n"
                                      "  at source.txt:1\n"),
              std::string::npos)
        << _capture.console();
}

// Marks and texts would go in as 8-bit text and break a file of 16-bit characters: a UTF-16
// source, with its byte order mark or without, stays as it is, with a warning.
TEST_F(SourceUpdateTest, Utf16SourcesAreLeftAsTheyAre) {
    TevFile newGame;
    const int iNew = gameTable(newGame, {{"A", widen("Apple")}, {"N", widen("Nuts")}});
    const std::string aSources[] = {
        std::string("\xFF\xFE[\0A\0]\0P\0o\0m\0m\0e\0\r\0\n\0", 22),
        std::string("\xFE\xFF\0[\0A\0]\0P\0o\0m\0m\0e", 18),
        std::string("[\0A\0]\0P\0o\0m\0m\0e\0", 16),
    };
    for (const std::string& sSource : aSources) {
        _capture.clear();
        SourceUpdateCounts counts;
        EXPECT_EQ(update(sSource, newGame, iNew, nullptr, -1, &counts), sSource);
        EXPECT_TRUE(counts._bLeftOut);
        EXPECT_NE(_capture.console().find("Warning: Source of table 'MAIN' is UTF-16, the update "
                                          "leaves it as it is; save it as UTF-8 (and give "
                                          "--utf8) or as Windows-1252 to update it!\n"
                                          "  at source.txt:1\n"),
                  std::string::npos)
            << _capture.console();
    }
}

}  // namespace
