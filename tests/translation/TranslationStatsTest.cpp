// The statistics of a translation against the game: each state of a text, in texts and words.
#include "translation/TranslationStats.h"

#include "archive/TevFile.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds one table "MAIN" holding each text under the hash of its key name, reserved to the exact
// key count and characters, then sorted; returns the table's id.
int addTexts(TevFile& file, const std::vector<std::pair<const char*, std::string>>& aTexts) {
    const int iTable = file.addTable("MAIN");
    UInt32 nChars = 0;
    for (const auto& text : aTexts) {
        // Each text reserves one character more than its letters: "one two" reserves 8.
        nChars += static_cast<UInt32>(text.second.size()) + 1;
    }
    EXPECT_TRUE(file.reserveTable(iTable, static_cast<UInt32>(aTexts.size()), nChars));
    for (const auto& text : aTexts) {
        std::vector<TevChar> aText(text.second.begin(), text.second.end());
        EXPECT_TRUE(file.appendValue(iTable, hashKeyName(text.first), aText.data(),
                                     static_cast<UInt32>(aText.size()), nullptr));
    }
    file.sortKeys(iTable);
    return iTable;
}

TEST(TranslationStatsTest, EachTextHasOneState) {
    EXPECT_EQ(countWords(nullptr, 0), 0u);
    // Runs of spaces, tabs, CR and LF separate words, and whitespace at either end makes no empty
    // word: "ab", "c" and "d" give 3.
    const std::vector<TevChar> aText = {' ', 'a', 'b', '\t', 'c', '\r', '\n', 'd', ' '};
    EXPECT_EQ(countWords(aText.data(), static_cast<UInt32>(aText.size())), 3u);

    TevFile oldGame;
    const int iOld = addTexts(
        oldGame, {{"T", "one two"}, {"C", "old three words"}, {"U", "never done"}, {"G", "gone"}});
    TevFile newGame;
    const int iNew = addTexts(newGame, {{"T", "one two"},
                                        {"C", "new three words here"},
                                        {"U", "never done now"},
                                        {"I", "Same"},
                                        {"N", "brand new"}});
    TevFile trans;
    const int iTrans = addTexts(trans, {{"T", "un deux"},
                                        {"C", "vieux trois mots"},
                                        {"U", "never done"},
                                        {"I", "Same"},
                                        {"G", "parti"}});
    TranslationStats stats = {};
    addTableStats(&newGame, iNew, &trans, iTrans, &oldGame, iOld, &stats);
    EXPECT_EQ(std::vector<UInt32>(stats._anTexts, stats._anTexts + TEXT_STATE_COUNT),
              (std::vector<UInt32>{1, 2, 1, 1, 1}));
    EXPECT_EQ(std::vector<UInt32>(stats._anWords, stats._anWords + TEXT_STATE_COUNT),
              (std::vector<UInt32>{2, 5, 4, 1, 1}));
    OutputCapture capture;
    printStats(stats);
    // Coverage sets translated texts against the 5 texts and 12 words the new game holds: 1/5 is
    // 20.0% and 2/12 is 16.7%.
    EXPECT_EQ(capture.console(),
              "Texts: 1 translated, 2 not yet translated, 1 changed, 1 identical to the game's "
              "(probably untranslated), 1 gone from the game\n"
              "Words: 2 translated, 5 not yet translated, 4 changed, 1 identical to the game's "
              "(probably untranslated), 1 gone from the game\n"
              "Covered: 20.0% of the game's texts, 16.7% of its words\n");

    // Without the old version a changed text counts as translated; a table that the
    // translation lacks is all not yet translated.
    TranslationStats plain = {};
    addTableStats(&newGame, iNew, &trans, iTrans, nullptr, -1, &plain);
    EXPECT_EQ(plain._anTexts[TEXT_TRANSLATED], 3u);
    TranslationStats missing = {};
    // With no translation table, all 5 of the game's texts are not yet translated.
    addTableStats(&newGame, iNew, nullptr, -1, nullptr, -1, &missing);
    EXPECT_EQ(missing._anTexts[TEXT_NOT_TRANSLATED], 5u);
}

}  // namespace
