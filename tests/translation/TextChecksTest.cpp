// The checks of a translated text against the game's: a table of (game's text, translation,
// findings), the sound pairs among them, and the switches of the families.
#include "translation/TextChecks.h"

#include "tests/support/TestSupport.h"
#include "tests/translation/CheckCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares each case's findings text with the expected one. A failure prints both texts to show
// which case broke.
TEST(TextChecksTest, EachCaseGivesItsFindings) {
    CTextChecks checks;
    for (const CheckCase& testCase : checkCases()) {
        EXPECT_EQ(findingsOf(checks, testCase._pszGame, testCase._pszTrans),
                  testCase._pszFindings)
            << "game's text: " << testCase._pszGame << "\ntranslation: " << testCase._pszTrans;
    }
}

// Check returns the number of findings. "Gegenstaende" lacks the %d of the game's text, which
// gives one finding, and its warning names the label and then the table.
TEST(TextChecksTest, WarningNamesTableAndLabel) {
    OutputCapture output;
    CTextChecks checks;
    const std::vector<TevChar> game = widen("%d items");
    const std::vector<TevChar> trans = widen("Gegenstaende");
    EXPECT_EQ(checks.Check(game.data(), game.size(), trans.data(), trans.size(), "MAIN", "A1"),
              1u);
    EXPECT_EQ(output.console(),
              "Warning: Text of label 'A1' in table 'MAIN' lacks the placeholder '%d' of the "
              "game's text!\n");
}

// Each case yields a finding with every family on and none once its own family alone is off. So
// each finding comes from that single family.
TEST(TextChecksTest, FamiliesSwitchOff) {
    struct Case {
        unsigned nOff;
        const char* pszGame;
        const char* pszTrans;
    };
    const Case aCases[] = {
        {TEXT_CHECK_PLACEHOLDERS, "%d items", "Gegenstaende"},
        {TEXT_CHECK_BRACES, "{0} items", "Gegenstaende"},
        {TEXT_CHECK_TAGS, "<b>items</b>", "Gegenstaende"},
        {TEXT_CHECK_BLANKS, "items ", " Gegenstaende"},
    };
    for (const Case& testCase : aCases) {
        CTextChecks checks;
        EXPECT_NE(findingsOf(checks, testCase.pszGame, testCase.pszTrans), "");
        // Clearing one bit from TEXT_CHECK_ALL switches off one family and leaves the others on.
        checks.SetFamilies(TEXT_CHECK_ALL & ~testCase.nOff);
        EXPECT_EQ(findingsOf(checks, testCase.pszGame, testCase.pszTrans), "")
            << testCase.pszGame;
    }
}

TEST(TextChecksTest, FamilyNamesAreRead) {
    unsigned nFamilies = 0;
    // Names are matched regardless of case, as "Tags" shows.
    EXPECT_TRUE(parseTextCheckNames("Tags,blanks", &nFamilies));
    EXPECT_EQ(nFamilies, unsigned(TEXT_CHECK_TAGS | TEXT_CHECK_BLANKS));
    EXPECT_TRUE(parseTextCheckNames("placeholders,braces,tags,blanks", &nFamilies));
    EXPECT_EQ(nFamilies, unsigned(TEXT_CHECK_ALL));
    OutputCapture output;
    // An empty item, a partial name, an empty list and an unknown name all fail. Each failure sets
    // nFamilies to 0, even after an earlier call had set bits.
    for (const char* pszBad : {"tags,,blanks", "tag", "", "placeholders,colours"}) {
        EXPECT_FALSE(parseTextCheckNames(pszBad, &nFamilies)) << pszBad;
        EXPECT_EQ(nFamilies, 0u);
    }
    EXPECT_NE(output.console().find("'colours' is no check of texts"), std::string::npos);
}

// The hook's context is the test's int counter, incremented once per call.
void countWarning(void* pContext) {
    ++*static_cast<int*>(pContext);
}

TEST(TextChecksTest, HookFollowsEachWarning) {
    OutputCapture output;
    CTextChecks checks;
    int nCalls = 0;
    checks.SetWarningHook(&countWarning, &nCalls);
    const std::vector<TevChar> game = widen("%s: {0} <b>x</b>");
    const std::vector<TevChar> trans = widen(" y");
    // Five findings come from this pair, and the hook runs once for each of them.
    EXPECT_EQ(checks.Check(game.data(), game.size(), trans.data(), trans.size(), "T", "L"), 5u);
    EXPECT_EQ(nCalls, 5);
}

// Texts cut anywhere, even inside a part, are read within their length: each is checked from
// a buffer of exactly its size, so the sanitizer build sees any read past it.
TEST(TextChecksTest, CutTextsAreReadWithinTheirLength) {
    // Packs many kinds of parts: a positional placeholder with width and precision taken from
    // arguments, a named brace with a format, tags with attributes, doubled braces, %%, a
    // self-closing tag and a trailing blank.
    const std::string sFull = "%1$*2$.*3$ld {name:N2} <color=red>x</color> {{ }} %% <br/> ";
    OutputCapture output;
    CTextChecks checks;
    // nCut runs from 0 through the full size, so each half is empty once. Each pair is also
    // checked both ways round.
    for (size_t nCut = 0; nCut <= sFull.size(); ++nCut) {
        const std::vector<TevChar> trans = widen(sFull.substr(0, nCut));
        const std::vector<TevChar> game = widen(sFull.substr(nCut));
        checks.Check(game.data(), game.size(), trans.data(), trans.size(), "T", "L");
        checks.Check(trans.data(), trans.size(), game.data(), game.size(), "T", "L");
    }
}

TEST(TextChecksTest, LongPartsAreQuotedCut) {
    // The tag is 12 characters of "<font face=\"" then 100 'a'. The quote keeps 80 characters, 12
    // plus 68 'a', then "...", while the short closing tag is quoted whole.
    const std::string sTag = "<font face=\"" + std::string(100, 'a') + "\">";
    CTextChecks checks;
    EXPECT_EQ(findingsOf(checks, sTag + "x</font>", "x"),
              "lacks the tag '<font face=\"" + std::string(68, 'a') +
                  "...' of the game's text!\n"
                  "lacks the tag '</font>' of the game's text!\n");
}

// Characters beyond ASCII (the compiler's widened bytes) are no part of any placeholder or tag.
TEST(TextChecksTest, WideCharactersEndParts) {
    CTextChecks checks;
    // The brace and percent parts end at their wide characters and give no finding. The one
    // finding is the tag, quoted as '<b' because it is cut before the 0x00E9 character.
    const TevChar aGame[] = {'{', 'a', static_cast<TevChar>(0xFFE9), '}', '<', 'b',
                             static_cast<TevChar>(0x00E9), '>', '%', static_cast<TevChar>(0xFF64)};
    const TevChar aTrans[] = {'x'};
    OutputCapture output;
    // The count of 10 is the length of aGame, so the check reads exactly the array.
    EXPECT_EQ(checks.Check(aGame, 10, aTrans, 1, "T", "L"), 1u);
    EXPECT_NE(output.console().find("lacks the tag '<b"), std::string::npos);
}

}  // namespace
