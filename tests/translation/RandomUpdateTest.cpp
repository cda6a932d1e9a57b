// Sources of random bytes, structural ones among them, updated against games that dropped,
// changed and added texts: whatever the source holds, the update compiles into the same keys
// and values as the source plus the game's new texts, and a second update changes nothing.
#include "translation/SourceUpdate.h"

#include "archive/LabelPlaces.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"
#include "translation/ByteBuffer.h"
#include "translation/TableTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// A key's hash with its text in wide characters. Sorted vectors of these compare two tables
// whatever order their values were compiled in.
typedef std::vector<std::pair<UInt32, std::u16string>> KeyValues;

// Builds a source of up to 399 bytes. About one byte in four is any byte value; the rest come from
// the source's syntax characters, which are label brackets, comment braces, blanks, line ends,
// NUL, quote and backslash, plus a few letters. This way labels, comments, stray text and unclosed
// parts all turn up often.
std::string randomSource(std::mt19937& random) {
    // A braced list of characters gets no terminating NUL, so sizeof counts exactly its 17 entries
    // and every index drawn below lands on one of them.
    static const char s_aSteering[] = {'[', ']', '{', '}', ' ', '\t',   '\r', '\n', '\0',
                                       'A', 'B', 'c', '0', 'X', '\xE9', '"',  '\\'};
    // The modulo gives 0 to 399, so an empty source is among the cases.
    const size_t nLength = random() % 400;
    std::string sText;
    for (size_t i = 0; i < nLength; ++i) {
        if (random() % 4 == 0) {
            // Modulo 256 reaches every byte value, including those above 0x7F.
            sText += static_cast<char>(random() % 256);
        } else {
            sText += s_aSteering[random() % sizeof(s_aSteering)];
        }
    }
    return sText;
}

// The loop is bounded by nChars, not by a terminator, so a NUL inside the counted characters is
// kept in the string.
std::u16string wide(const TevChar* pText, UInt32 nChars) {
    std::u16string sText;
    for (UInt32 i = 0; i < nChars; ++i) {
        sText += static_cast<char16_t>(pText[i]);
    }
    return sText;
}

class RandomUpdateTest : public ::testing::Test {
protected:
    // Writes the source to source.txt and compiles it as table MAIN into file. When pPlaces is
    // given, the compile records there where each label lies, which update hands on to
    // updateSource. A failed open is only reported by EXPECT_EQ, and the read still runs.
    int compile(TevFile& file, const std::string& sSource, CLabelPlaces* pPlaces) {
        writeWholeFile("source.txt", sSource);
        HANDLE hFile = _INVALID_HANDLE;
        EXPECT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        file.setLabelPlaces(pPlaces);
        file.readTableSource(hFile, "MAIN");
        CloseHandle(hFile);
        // The table just read is the last one, so its index is the count less one.
        return file.getTableCount() - 1;
    }

    // Compiles the source afresh and returns its keys and texts sorted by hash, then by text. Two
    // sources therefore compare equal exactly when they compile to the same pairs.
    KeyValues keyValues(const std::string& sSource) {
        TevFile file;
        const CTableTexts texts(&file, compile(file, sSource, nullptr));
        KeyValues aPairs;
        for (UInt32 i = 0; i < texts.GetCount(); ++i) {
            const KeyText& text = texts.GetInValueOrder(i);
            aPairs.emplace_back(text._nHash, wide(text._pText, text._nChars));
        }
        std::sort(aPairs.begin(), aPairs.end());
        return aPairs;
    }

    // A game's table made from the translation's: each text kept, dropped or changed; two
    // new texts added. The old version is the translation itself, or a text of its own.
    void makeGames(std::mt19937& random, const TevFile& trans, int iTrans, TevFile* pNew,
                   TevFile* pOld) {
        const CTableTexts texts(&trans, iTrans);
        std::vector<std::pair<UInt32, std::u16string>> aNew;
        std::vector<std::pair<UInt32, std::u16string>> aOld;
        for (UInt32 i = 0; i < texts.GetCount(); ++i) {
            const KeyText& text = texts.GetInValueOrder(i);
            const std::u16string sText = wide(text._pText, text._nChars);
            // Fate 0 drops the text from the new game and 1 keeps it. Fate 2 changes it, so "x"
            // becomes "x v2". Fate 3 keeps it in the new game but gives the old game "old", so the
            // text differs between the versions.
            const unsigned nFate = random() % 4;
            // The old game gets every key of the translation; only fate 3 replaces its text.
            aOld.emplace_back(text._nHash, nFate == 3 ? u"old" : sText);
            if (nFate != 0) {
                aNew.emplace_back(text._nHash, nFate == 1 ? sText : sText + u" v2");
            }
        }
        // These two keys may already be labels of the random source; the test checks for that
        // before it expects them.
        aNew.emplace_back(hashKeyName("NEW1"), u"first new");
        aNew.emplace_back(hashKeyName("NEW2"), u"second new");
        fill(pNew, aNew);
        fill(pOld, aOld);
        // Only the two added keys get names in the new game's key database; the kept keys go in by
        // hash alone.
        pNew->getKeyDatabase()->addKey("NEW1");
        pNew->getKeyDatabase()->addKey("NEW2");
    }

    // Adds table MAIN holding the given texts. The reservation counts each text plus one
    // character, so "ab" and "" reserve 3 + 1 = 4. An ASSERT_TRUE failure here returns from fill
    // only, and the caller goes on.
    static void fill(TevFile* pFile, const std::vector<std::pair<UInt32, std::u16string>>& aTexts) {
        const int iTable = pFile->addTable("MAIN");
        UInt32 nChars = 0;
        for (const auto& text : aTexts) {
            nChars += static_cast<UInt32>(text.second.size()) + 1;
        }
        ASSERT_TRUE(pFile->reserveTable(iTable, static_cast<UInt32>(aTexts.size()), nChars));
        for (const auto& text : aTexts) {
            std::vector<TevChar> aText(text.second.begin(), text.second.end());
            ASSERT_TRUE(pFile->appendValue(iTable, text.first, aText.data(),
                                           static_cast<UInt32>(aText.size()), nullptr));
        }
        // The keys are sorted once, after every value has been appended.
        pFile->sortKeys(iTable);
    }

    // Compiles sSource with label places and updates it against table 0 of newGame and, when pOld
    // is given, table 0 of pOld. fill leaves each of those as the only table. Returns the written
    // bytes, or "" when the buffer holds no data.
    std::string update(const std::string& sSource, TevFile& newGame, TevFile* pOld,
                       SourceUpdateCounts* pCounts) {
        TevFile trans;
        CLabelPlaces places;
        const int iTrans = compile(trans, sSource, &places);
        const SourceUpdateTables tables = {&trans, iTrans, &places, &newGame,
                                           0,      pOld,   0,       newGame.getKeyDatabase()};
        CByteBuffer out;
        updateSource(sSource.data(), static_cast<UInt32>(sSource.size()), tables, false, "MAIN",
                     "source.txt", &out, pCounts);
        return std::string(out.GetData() ? out.GetData() : "", out.GetSize());
    }

    ScratchWorkDir _scratch;
    OutputCapture _capture;
};

// A fixed seed makes every run draw the same 300 sources, so a failing round repeats.
TEST_F(RandomUpdateTest, UpdatesCompileBackAndSettle) {
    std::mt19937 random(20);
    for (int iRound = 0; iRound < 300; ++iRound) {
        const std::string sSource = randomSource(random);
        TevFile trans;
        CLabelPlaces places;
        // The games are derived from this compile of the source, and its table later tells which
        // new keys the source already has.
        const int iTrans = compile(trans, sSource, &places);
        TevFile newGame;
        TevFile oldGame;
        makeGames(random, trans, iTrans, &newGame, &oldGame);

        // Without the old version no text is replaced: the source's keys and values stay,
        // and the new ones join them unless the source could not take them.
        SourceUpdateCounts counts;
        const std::string sUpdated = update(sSource, newGame, nullptr, &counts);
        KeyValues expected = keyValues(sSource);
        const CTableTexts transTexts(&trans, iTrans);
        // When _bLeftOut is set the new texts were not added, so only the source's own pairs are
        // expected.
        if (!counts._bLeftOut) {
            for (const char* pszNew : {"NEW1", "NEW2"}) {
                // A new key the source already has keeps the source's text, so the game's text is
                // expected only for a key the translation lacks.
                if (!transTexts.Find(hashKeyName(pszNew))) {
                    expected.emplace_back(hashKeyName(pszNew),
                                          pszNew[3] == '1' ? u"first new" : u"second new");
                }
            }
            std::sort(expected.begin(), expected.end());
        }
        ASSERT_EQ(keyValues(sUpdated), expected) << "round " << iRound << "\n"
                                                 << ::testing::PrintToString(sSource) << "\n"
                                                 << ::testing::PrintToString(sUpdated);
        // Updating the updated source must give it back byte for byte.
        ASSERT_EQ(update(sUpdated, newGame, nullptr, &counts), sUpdated) << "round " << iRound;

        // With it, a second update finds the first one's marks and texts in place.
        const std::string sSince = update(sSource, newGame, &oldGame, &counts);
        // With the old game only the second update's stability is checked, not what the result
        // compiles to.
        ASSERT_EQ(update(sSince, newGame, &oldGame, &counts), sSince) << "round " << iRound;
    }
}

}  // namespace
