// Finding the marks that an update left in a source: each a warning with its label and
// location, counted by kind; a mark edited into something else is an ordinary comment.
#include "translation/MarkCheck.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MarkCase {
    const char* pszName;
    std::string sSource;
    std::vector<UInt32> anCounts;  // by MarkKind
    std::string sWarnings;         // the console's lines, all of them
};

TEST(MarkCheckTest, EachMarkIsAWarningAtItsLine) {
    const std::string sChanged =
        "{ Changed in the game, was: \"a \\x7B\"b\"\r\n"
        "                       now: \"c\" }\r\n";
    const std::vector<MarkCase> aCases = {
        {"every kind",
         "{ mine }\n{ Not yet translated }\n[A]a\n" + sChanged +
             "[B]b\n\n{ No longer in the game }\n{ note }\n[c{x}d]c\n",
         {1, 1, 1},
         "Warning: Label 'A' in table 'T' is marked not yet translated!\n  at T.txt:2\n"
         "Warning: Label 'B' in table 'T' is marked changed in the game!\n  at T.txt:4\n"
         "Warning: Label 'cd' in table 'T' is marked no longer in the game!\n  at T.txt:8\n"},
        {"the update of an archive",
         "{ New in this version: not yet translated }\r\n[N]n\r\n",
         {1, 0, 0},
         "Warning: Label 'N' in table 'T' is marked not yet translated!\n  at T.txt:1\n"},
        {"before no label",
         "[A]a\n{ No longer in the game }",
         {0, 0, 1},
         "Warning: Mark 'no longer in the game' in table 'T' stands before no label!\n"
         "  at T.txt:2\n"},
        {"edited by hand",
         "{ Not yet translated, done }\n{Not yet translated}\n[A]a\n"
         "{ Changed in the game, was: \"a\" now: \"b\" }\n[B]b\n"
         "{ Changed in the game, was: \"a\n now: \"b\" }\n[C]c\n",
         {0, 0, 0},
         ""},
        {"inside a label or a comment",
         "[A{ Not yet translated }]a\n"
         "{ { No longer in the game } }\n[B]b\n",
         {0, 0, 0},
         ""},
        // Inside a value it is still a mark: the compiler drops it as any comment.
        {"inside a value",
         "[A]a { No longer in the game } b\n",
         {0, 0, 1},
         "Warning: Mark 'no longer in the game' in table 'T' stands before no label!\n"
         "  at T.txt:1\n"},
    };
    for (const MarkCase& test : aCases) {
        OutputCapture capture;
        UInt32 anCounts[MARK_KIND_COUNT] = {};
        const UInt32 nMarks =
            checkMarks(test.sSource.data(), static_cast<UInt32>(test.sSource.size()), "T", "T.txt",
                       true, anCounts);
        EXPECT_EQ(std::vector<UInt32>(anCounts, anCounts + MARK_KIND_COUNT), test.anCounts)
            << test.pszName;
        EXPECT_EQ(nMarks, test.anCounts[0] + test.anCounts[1] + test.anCounts[2]);
        EXPECT_EQ(capture.console(), test.sWarnings) << test.pszName;
    }
}

}  // namespace
