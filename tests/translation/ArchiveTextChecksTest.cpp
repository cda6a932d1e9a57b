// The checks of texts over two archives: which keys are checked, in which order, how labels
// and tables are named, and where the location lines come.
#include "translation/ArchiveTextChecks.h"

#include "archive/TevFile.h"
#include "core/Log.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"
#include "translation/TextChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<std::string, std::string>> Values;

// A table of the values under their labels, in this order; named in the key database when
// bNamed is set.
void addTable(TevFile& file, const char* pszTable, const Values& aValues, bool bNamed = true) {
    const int iTable = file.addTable(pszTable);
    ASSERT_GE(iTable, 0);
    UInt32 nChars = 0;
    for (const auto& value : aValues) {
        nChars += static_cast<UInt32>(value.second.size()) + 1;
    }
    ASSERT_TRUE(file.reserveTable(iTable, static_cast<UInt32>(aValues.size()), nChars));
    for (const auto& value : aValues) {
        std::vector<TevChar> aText;
        for (unsigned char c : value.second) {
            aText.push_back(static_cast<TevChar>(c));
        }
        file.appendValue(iTable, hashKeyName(value.first.c_str()), aText.data(),
                         static_cast<UInt32>(aText.size()), nullptr);
        if (bNamed) {
            file.getKeyDatabase()->addKey(value.first.c_str());
        }
    }
    file.sortKeys(iTable);
}

// Prints the label's place as the tool's location line would, with the table id.
void printPlace(void* pContext, int iTable, const KeyEntry& key) {
    ++*static_cast<int*>(pContext);
    ConsolePrint("  at table %d, key 0x%08X\n", iTable, key._nHash);
}

TEST(ArchiveTextChecksTest, KeysOfBothAreCheckedInTheTranslationsOrder) {
    TevFile game;
    addTable(game, "MAIN", {{"A1", "%d items"}, {"B2", "<b>Go</b>"}, {"GONE", "%s"}});
    addTable(game, "LEVEL1", {{"L1", "{0} left"}});
    addTable(game, "ONLYREF", {{"R1", "%d"}});
    TevFile trans;
    addTable(trans, "LEVEL1", {{"L1", "noch {1}"}});
    addTable(trans, "MAIN", {{"B2", "<b>Los"}, {"NEW", "%d"}, {"A1", "Gegenstaende"}});
    trans.getKeyDatabase()->addKey("UNNAMED");

    OutputCapture output;
    int nPlaces = 0;
    const ArchiveTextCheck check = {TEXT_CHECK_ALL, trans.getKeyDatabase(), &printPlace,
                                    &nPlaces};
    EXPECT_EQ(checkArchiveTexts(&game, &trans, check), 5u);
    EXPECT_EQ(nPlaces, 5);
    char szL1[64];
    snprintf(szL1, sizeof(szL1), "  at table 0, key 0x%08X\n", hashKeyName("L1"));
    char szB2[64];
    snprintf(szB2, sizeof(szB2), "  at table 1, key 0x%08X\n", hashKeyName("B2"));
    char szA1[64];
    snprintf(szA1, sizeof(szA1), "  at table 1, key 0x%08X\n", hashKeyName("A1"));
    EXPECT_EQ(output.console(),
              std::string("Warning: Text of label 'L1' in table 'LEVEL1' lacks the placeholder "
                          "'{0}' of the game's text!\n") +
                  szL1 +
                  "Warning: Text of label 'L1' in table 'LEVEL1' has the placeholder '{1}' that "
                  "the game's text lacks!\n" +
                  szL1 +
                  "Warning: Text of label 'B2' in table 'MAIN' lacks the tag '</b>' of the "
                  "game's text!\n" +
                  szB2 +
                  "Warning: Text of label 'B2' in table 'MAIN' does not close the tag '<b>'!\n" +
                  szB2 +
                  "Warning: Text of label 'A1' in table 'MAIN' lacks the placeholder '%d' of the "
                  "game's text!\n" +
                  szA1);
}

// Tables that differ only in letter case pair without a warning of their own: the comparison
// and the update that run beside the checks say it.
TEST(ArchiveTextChecksTest, KeysWithoutNameAreNamedByHashAndFamiliesApply) {
    TevFile game;
    addTable(game, "MAIN", {{"A1", " %d"}});
    TevFile trans;
    addTable(trans, "main", {{"A1", "x"}}, false);
    OutputCapture output;
    const ArchiveTextCheck check = {TEXT_CHECK_BLANKS, nullptr, nullptr, nullptr};
    EXPECT_EQ(checkArchiveTexts(&game, &trans, check), 1u);
    char szWarning[160];
    snprintf(szWarning, sizeof(szWarning),
             "Warning: Text of label '0x%08X' in table 'main' lacks the leading blank of the "
             "game's text!\n",
             hashKeyName("A1"));
    EXPECT_EQ(output.console(), szWarning);
}

}  // namespace
