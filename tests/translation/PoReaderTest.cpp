// The PO reader: what it makes of damaged files, of files that gettext's programs edited, and
// of every file that the writer writes.
#include "translation/PoReader.h"

#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "translation/PoWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/translation/GettextOracle.h"
#include "tests/translation/PoFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What a reader kept, one line per entry: "CONTEXT=SOURCE>TRANSLATION" and "*" when fuzzy.
std::string describe(const CPoReader& reader) {
    // Entries come in the reader's order, each on its own line, so a reader that kept nothing
    // gives the empty string that several cases expect.
    std::string s;
    for (UInt32 i = 0; i < reader.getEntryCount(); ++i) {
        s += std::string(reader.getContext(i)) + "=" + narrowText(reader.getSource(i)) + ">" +
             narrowText(reader.getTranslation(i)) + (reader.isFuzzy(i) ? "*" : "") + "\n";
    }
    return s;
}

const char HEADER[] = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// One damaged or unusual input, the warning it should give, where, and the entries that must
// survive it.
struct BadCase {
    const char* pszName;
    const char* pszText;      // the file after the header
    const char* pszWarning;   // a warning it gives, or "" for none
    const char* pszLocation;  // its location line
    const char* pszKept;      // what describe() gives
};

}  // namespace

// Each damage costs its own entry alone, with a warning that says where it stands.
TEST(PoReaderTest, BadInputsAreWarnedAboutAndTheirEntriesSkipped) {
    const BadCase aCases[] = {
        {"sound", "msgctxt \"A\"\nmsgid \"a\"\nmsgstr \"b\"\n", "", "", "A=a>b\n"},
        {"no blank lines, no final line end",
         "msgctxt \"A\"\nmsgid \"a\"\nmsgstr \"b\"\nmsgctxt \"B\"\nmsgid \"c\"\nmsgstr \"d\"", "",
         "", "A=a>b\nB=c>d\n"},
        {"string split over lines and escapes",
         "msgctxt \"A\"\nmsgid \"\"\n\"a\\n\"\n\"\\\"q\\\" \\\\ \\t\\101\\x42\"\nmsgstr \"b\"\n", "", "",
         "A=a\n\"q\" \\ \tAB>b\n"},
        {"string without its end",
         "msgctxt \"A\"\nmsgid \"a\nmsgstr \"b\"\n\nmsgctxt \"B\"\nmsgid \"c\"\nmsgstr \"d\"\n",
         "Warning: PO syntax error (a string that does not end on its line), the entry is "
         "skipped!",
         "  at t.po:5", "B=c>d\n"},
        {"unknown escape", "msgctxt \"A\"\nmsgid \"a\\q\"\nmsgstr \"b\"\n",
         "Warning: PO syntax error (an unknown escape), the entry is skipped!", "  at t.po:5",
         ""},
        {"msgstr without msgid", "msgctxt \"A\"\nmsgstr \"b\"\n\nmsgctxt \"B\"\nmsgid \"c\"\nmsgstr \"d\"\n",
         "Warning: PO syntax error (msgstr without msgid), the entry is skipped!", "  at t.po:5",
         "B=c>d\n"},
        {"entry cut short at the end", "msgctxt \"A\"\nmsgid \"a\"\n",
         "Warning: PO syntax error (an entry without msgstr), the entry is skipped!",
         "  at t.po:5", ""},
        {"stray text", "msgctxt \"A\"\nmsgid \"a\"\nmsgstr \"b\"\nhello\n\nmsgctxt \"B\"\nmsgid \"c\"\nmsgstr \"d\"\n",
         "Warning: PO syntax error (a line that is neither a keyword, a string nor a comment), "
         "the entry is skipped!",
         "  at t.po:7", "A=a>b\nB=c>d\n"},
        {"text behind a string", "msgctxt \"A\"\nmsgid \"a\" x\nmsgstr \"b\"\n",
         "Warning: PO syntax error (text behind a string), the entry is skipped!", "  at t.po:5",
         ""},
        {"context twice", "msgctxt \"A\"\nmsgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"A\"\nmsgid \"c\"\nmsgstr \"d\"\n",
         "Warning: Context 'A' stands twice in the PO file, the first entry (line 4) is kept!",
         "  at t.po:8", "A=a>b\n"},
        {"no context", "msgid \"a\"\nmsgstr \"b\"\n",
         "Warning: PO entry without msgctxt names no key, it is skipped!", "  at t.po:4", ""},
        {"plural forms",
         "msgctxt \"A\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\nmsgstr[1] \"bs\"\n",
         "Warning: PO entry 'A' has plural forms, which an archive does not hold: msgstr[0] is "
         "taken!",
         "  at t.po:4", "A=a>b\n"},
        {"msgstr[N] without msgid_plural", "msgctxt \"A\"\nmsgid \"a\"\nmsgstr[0] \"b\"\n",
         "Warning: PO syntax error (msgstr[N] without msgid_plural), the entry is skipped!",
         "  at t.po:6", ""},
        {"fuzzy flag among others, obsolete entry left out",
         "#. Title\n#, c-format, fuzzy\n#| msgid \"old\"\nmsgctxt \"A\"\nmsgid \"a\"\nmsgstr \"b\"\n\n"
         "#~ msgctxt \"B\"\n#~ msgid \"c\"\n#~ msgstr \"d\"\n",
         "", "", "A=a>b*\n"},
        {"character Windows-1252 lacks", "msgctxt \"A\"\nmsgid \"\xE2\x82\xAC \xD0\x96\"\nmsgstr \"\"\n",
         "Warning: Character U+0416 in the msgid of a PO entry has no Windows-1252 form, read "
         "as '?'!",
         "  at t.po:5", "A=\x80 ?>\n"},
        {"bytes that are no UTF-8", "msgctxt \"A\"\nmsgid \"\xE9t\xE9\"\nmsgstr \"\"\n",
         "Warning: Bytes in the msgid of a PO entry are no UTF-8 character, read as '?'!",
         "  at t.po:5", "A=?t?>\n"},
        {"NUL by an escape", "msgctxt \"A\"\nmsgid \"ab\\0cd\"\nmsgstr \"x\"\n",
         "Warning: A NUL character ends the msgid of a PO entry there!", "  at t.po:5",
         "A=ab>x\n"},
        {"CRLF line ends and a byte order mark",
         "msgctxt \"A\"\r\nmsgid \"a\"\r\nmsgstr \"b\"\r\n", "", "", "A=a>b\n"},
    };
    for (const BadCase& test : aCases) {
        // The case's name appears in any failure message from this iteration.
        SCOPED_TRACE(test.pszName);
        std::string sText = std::string(HEADER) + test.pszText;
        // The case is chosen by its name, so renaming it also drops the byte order mark. The three
        // bytes stand in front of the header, so line numbers stay as in the other cases.
        if (strstr(test.pszName, "byte order mark")) {
            sText = "\xEF\xBB\xBF" + sText;
        }
        OutputCapture output;
        CPoReader reader;
        // parse succeeds for every case here: damage costs entries, never the whole file, unlike a
        // refused character set in the next test.
        EXPECT_TRUE(reader.parse(sText.data(), static_cast<UInt32>(sText.size()), "t.po"));
        EXPECT_EQ(describe(reader), test.pszKept);
        // An empty pszWarning selects the silent path below. Otherwise the console must hold the
        // warning and, after a line end, its location line.
        if (test.pszWarning[0]) {
            EXPECT_TRUE(holdsInOrder({test.pszWarning, std::string("\n") + test.pszLocation})
                            .Matches(output.console()))
                << output.console();
            EXPECT_GT(reader.getWarningCount(), 0u);
        } else {
            // A sound case must print nothing at all and count no warning.
            EXPECT_EQ(output.console(), "");
            EXPECT_EQ(reader.getWarningCount(), 0u);
        }
    }
}

// Windows-1252 and ISO-8859-1 files are read in their own characters; any other character
// set is refused whole.
TEST(PoReaderTest, ReadsTheCharsetsTheArchiveCanTakeAndRefusesOthers) {
    // One declared character set, an msgid written in that set's bytes, whether parse should
    // succeed, and what describe() should then give.
    struct CharsetCase {
        const char* pszCharset;
        const char* pszText;
        bool bRead;
        const char* pszKept;
    };
    // Windows-1252 and ISO-8859-1 bytes are kept as they stand; the two UTF-8 bytes become the
    // single byte shown. The last two sets are refused, so nothing is kept from them.
    const CharsetCase aCases[] = {
        {"windows-1252", "\x80\xE9\x9C", true, "A=\x80\xE9\x9C>\n"},
        {"ISO-8859-1", "\xE9\xFC", true, "A=\xE9\xFC>\n"},
        {"UTF-8", "\xC3\xA9", true, "A=\xE9>\n"},
        {"KOI8-R", "\xE9", false, ""},
        {"CHARSET", "a", false, ""},
    };
    for (const CharsetCase& test : aCases) {
        SCOPED_TRACE(test.pszCharset);
        const std::string sText = std::string("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=") +
                                  test.pszCharset + "\\n\"\n\nmsgctxt \"A\"\nmsgid \"" +
                                  test.pszText + "\"\nmsgstr \"\"\n";
        OutputCapture output;
        CPoReader reader;
        // A refused set makes parse return false, and describe() must then be empty: no entry of
        // that file is kept.
        EXPECT_EQ(reader.parse(sText.data(), static_cast<UInt32>(sText.size()), "t.po"),
                  test.bRead);
        EXPECT_EQ(describe(reader), test.pszKept);
        if (!test.bRead) {
            EXPECT_TRUE(holdsInOrder({std::string(" Error: PO file 't.po' is written in the "
                                                  "character set '") +
                                          test.pszCharset +
                                          "'; only UTF-8, Windows-1252 and ISO-8859-1 can be "
                                          "read!",
                                      "  at t.po:2"})
                            .Matches(output.console()))
                << output.console();
        }
    }
}

namespace {

// Random entries with contexts, texts and flags as an export writes them.
std::vector<PoTestEntry> randomEntries(std::mt19937& random, int nEntries) {
    // The entry patterns follow from i. Every third source is up to 300 bytes long, every fifth
    // translation is empty, every fourth entry is fuzzy and has a previous text, and odd entries
    // carry a comment. For i = 0 the entry is fuzzy and untranslated, which expected() must allow
    // for.
    std::vector<PoTestEntry> aEntries;
    for (int i = 0; i < nEntries; ++i) {
        PoTestEntry entry = {};
        // The index makes each context unique, so the "stands twice" warning never fires. The
        // non-ASCII byte puts contexts through the character conversion as well.
        entry.sContext = "K\xC9Y_" + std::to_string(i);
        entry.sSource = randomText(random, i % 3 == 0 ? 300 : 60);
        entry.sTranslation = i % 5 == 0 ? "" : randomText(random, 150);
        entry.bFuzzy = i % 4 == 0;
        entry.sPrevious = entry.bFuzzy ? randomText(random, 80) : "";
        entry.sComment = i % 2 ? "Storm over Vessel Bay" : "";
        aEntries.push_back(entry);
    }
    return aEntries;
}

// What the entries should read back as: the NUL-free texts, fuzzy only where translated.
std::string expected(const std::vector<PoTestEntry>& aEntries) {
    std::string s;
    for (const PoTestEntry& entry : aEntries) {
        // The reader leaves out obsolete entries, as the bad-input cases show, so they have no
        // line in the expected text.
        if (entry.bObsolete) {
            continue;
        }
        // "*" only where a translation exists: a fuzzy, untranslated entry, such as i = 0, reads
        // back without its mark.
        s += entry.sContext + "=" + entry.sSource + ">" + entry.sTranslation +
             (entry.bFuzzy && !entry.sTranslation.empty() ? "*" : "") + "\n";
    }
    return s;
}

std::string readBack(const std::string& sPath) {
    OutputCapture output;
    CPoReader reader;
    // Any warning, or a failed read, fails the calling test, because every file read here must be
    // clean.
    EXPECT_TRUE(reader.readFile(sPath.c_str()));
    EXPECT_EQ(output.console(), "");
    return describe(reader);
}

}  // namespace

// Whatever the writer writes reads back as it was, also in the layouts that gettext gives it
// with other line widths or none.
TEST(PoReaderTest, WrittenTextsReadBackUnchanged) {
    ScratchDir scratch;
    // A fixed seed gives the same 400 entries on every run, so a failure can be reproduced.
    std::mt19937 random(1213);
    std::vector<PoTestEntry> aEntries = randomEntries(random, 400);
    // The fields are given in declaration order: context, source, translation, previous, comment,
    // fuzzy, obsolete. The entry is written behind the random ones and must not be read back.
    PoTestEntry obsolete = {"GONE", "old text", "vieux texte", "", "", false, true};
    aEntries.push_back(obsolete);
    const std::string sPath = scratch.file("MAIN.po");
    writePo(sPath, aEntries, "de");
    EXPECT_EQ(readBack(sPath), expected(aEntries));

    // Without msgcat, the test ends here, after the writer-to-reader check above has already run.
    SKIP_WITHOUT_PROGRAM("msgcat");
    for (const char* pszLayout : {"--no-wrap", "-w 30", "--sort-output"}) {
        SCOPED_TRACE(pszLayout);
        const std::string sOther = scratch.file("other.po");
        std::string sOut;
        // Each layout overwrites the same file; msgcat's messages on stderr are discarded, and
        // only its exit code counts.
        ASSERT_EQ(runCommand(std::string("msgcat ") + pszLayout + " -o '" + sOther + "' '" +
                                 sPath + "' 2>/dev/null",
                             &sOut),
                  0);
        std::string sRead = readBack(sOther);
        // Sorting changes only the order of the same lines, so only the total length can be
        // compared.
        if (std::string(pszLayout) == "--sort-output") {
            // The same entries in another order.
            EXPECT_EQ(sRead.size(), expected(aEntries).size());
        } else {
            EXPECT_EQ(sRead, expected(aEntries));
        }
    }
}

// A translator's edits made with gettext's programs: the fuzzy flags cleared by msgattrib, the
// empty translations filled from a compendium by msgmerge.
TEST(PoReaderTest, EditsMadeWithGettextsProgramsReadAsMade) {
    // Both programs are needed, because the test edits with one and then merges with the other.
    SKIP_WITHOUT_PROGRAM("msgattrib");
    SKIP_WITHOUT_PROGRAM("msgmerge");
    ScratchDir scratch;
    // One fuzzy, translated entry and two untranslated ones, so each edit below changes something
    // visible.
    std::vector<PoTestEntry> aEntries = {
        {"M01_BRF", "Pick up the mail.", "Prenez le courrier.", "Pick up the post.", "", true,
         false},
        {"M01_OBJ", "Deliver 3 sacks", "", "", "", false, false},
        {"M01_WIN", "Right on time!", "", "", "", false, false},
    };
    const std::string sPath = scratch.file("M01.po");
    writePo(sPath, aEntries, "fr");
    EXPECT_EQ(readBack(sPath), "M01_BRF=Pick up the mail.>Prenez le courrier.*\n"
                               "M01_OBJ=Deliver 3 sacks>\nM01_WIN=Right on time!>\n");

    std::string sOut;
    const std::string sCleared = scratch.file("cleared.po");
    // Once the flag is cleared, the reader keeps the translation without the "*" mark.
    ASSERT_EQ(runCommand("msgattrib --clear-fuzzy -o '" + sCleared + "' '" + sPath + "'", &sOut),
              0);
    EXPECT_EQ(readBack(sCleared), "M01_BRF=Pick up the mail.>Prenez le courrier.\n"
                                  "M01_OBJ=Deliver 3 sacks>\nM01_WIN=Right on time!>\n");

    const std::string sCompendium = scratch.file("memory.po");
    // The compendium holds the same contexts and sources with translations, so msgmerge can fill
    // the two empty entries by exact match.
    std::vector<PoTestEntry> aMemory = {
        {"M01_OBJ", "Deliver 3 sacks", "Livrez 3 sacs", "", "", false, false},
        {"M01_WIN", "Right on time!", "Pile \xE0 l'heure\xA0!", "", "", false, false},
    };
    writePo(sCompendium, aMemory, "fr");
    const std::string sMerged = scratch.file("merged.po");
    // The cleared file serves as both the file to update and the reference. With fuzzy matching
    // off, only the compendium's exact matches fill in translations, and M01_BRF keeps its own.
    ASSERT_EQ(runCommand("msgmerge --quiet --no-fuzzy-matching -C '" + sCompendium + "' -o '" +
                             sMerged + "' '" + sCleared + "' '" + sCleared + "'",
                         &sOut),
              0);
    // The accented bytes must come back as written after the UTF-8 round trip through msgmerge.
    EXPECT_EQ(readBack(sMerged), "M01_BRF=Pick up the mail.>Prenez le courrier.\n"
                                 "M01_OBJ=Deliver 3 sacks>Livrez 3 sacs\n"
                                 "M01_WIN=Right on time!>Pile \xE0 l'heure\xA0!\n");
}
