// The option scan as a table: argument lists and the records or refusals they give, without
// running a job.
#include "app/CommandLine.h"
#include "tests/support/TestSupport.h"
#include "translation/TextChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits a command line at blanks; the program's own name comes first. The words live until
// the next parse, since the record points into them (the argument that a refusal names).
CommandLine parse(const std::string& sArgs, ParseVerdict* peVerdict) {
    static std::vector<std::string> s_aWords;
    std::vector<std::string>& aWords = s_aWords;
    aWords = {"tevtool"};
    std::istringstream words(sArgs);
    for (std::string sWord; words >> sWord;) {
        aWords.push_back(sWord);
    }
    std::vector<char*> apszArgs;
    for (std::string& sWord : aWords) {
        apszArgs.push_back(&sWord[0]);
    }
    CommandLine line;
    *peVerdict = parseCommandLine(static_cast<int>(apszArgs.size()), apszArgs.data(), &line);
    return line;
}

struct RunCase {
    const char* pszArgs;
    RunMode eMode;
    const char* pszFile;
    const char* pszKeys;
    const char* pszOut;
    const char* pszWriteKeys;
    const char* pszReference;
};

TEST(CommandLineTest, ArgumentsGiveTheirRecord) {
    const RunCase aCases[] = {
        {"AMERICAN.TXT", MODE_COMPILE, "AMERICAN.TXT", "keys.txt", "", "", ""},
        {"AMERICAN/", MODE_COMPILE, "AMERICAN", "keys.txt", "", "", ""},
        {"AMERICAN\\", MODE_COMPILE, "AMERICAN", "keys.txt", "", "", ""},
        // Only one trailing separator is cut.
        {"AMERICAN//", MODE_COMPILE, "AMERICAN/", "keys.txt", "", "", ""},
        // Option names in any letter case; an option takes the next argument, whatever it is.
        {"--DECOMPILE A.TEV --Out --keys", MODE_DECOMPILE, "A.TEV", "keys.txt", "--keys", "", ""},
        {"--keys k.txt --writekeys w.txt A/ --out x.bin", MODE_COMPILE, "A", "k.txt", "x.bin",
         "w.txt", ""},
        // The last input path counts; -h after the first argument is a path.
        {"A.TXT B.TXT", MODE_COMPILE, "B.TXT", "keys.txt", "", "", ""},
        {"A.TXT -h", MODE_COMPILE, "-h", "keys.txt", "", "", ""},
        {"A.TXT -H", MODE_COMPILE, "-H", "keys.txt", "", "", ""},
        {"A.TXT --help", MODE_COMPILE, "--help", "keys.txt", "", "", ""},
        {"--list A.tev", MODE_LIST, "A.tev", "keys.txt", "", "", ""},
        {"--check --decompile A.tev", MODE_CHECK, "A.tev", "keys.txt", "", "", ""},
        {"--list --check A/", MODE_LIST, "A", "keys.txt", "", "", ""},
        {"--compare R.tev T.tev", MODE_COMPARE, "T.tev", "keys.txt", "", "", "R.tev"},
        {"--UPDATE R.tev T.tev --out U", MODE_UPDATE, "T.tev", "keys.txt", "U", "", "R.tev"},
        {"--update R.tev T.tev --list", MODE_UPDATE, "T.tev", "keys.txt", "", "", "R.tev"},
        {"--check T/ --REF R.tev", MODE_CHECK, "T", "keys.txt", "", "", "R.tev"},
        {"--ref R.tev --no-check tags --check T.txt", MODE_CHECK, "T.txt", "keys.txt", "", "",
         "R.tev"},
        // The translation may be its sources: a folder or a file.
        {"--update R.tev T/ --since O.tev", MODE_UPDATE, "T", "keys.txt", "", "", "R.tev"},
        {"--compare R.tev T.txt", MODE_COMPARE, "T.txt", "keys.txt", "", "", "R.tev"},
        // --export-po takes the game's archive; the translation is the input path, and
        // without one the game's archive is the input.
        {"--export-po R.tev T.tev --out PO", MODE_EXPORT_PO, "T.tev", "keys.txt", "PO", "",
         "R.tev"},
        {"--EXPORT-PO R.tev", MODE_EXPORT_PO, "R.tev", "keys.txt", "", "", "R.tev"},
        {"--import-po PO/ --writekeys k.txt", MODE_IMPORT_PO, "PO", "keys.txt", "", "k.txt", ""},
        {"--check --import-po M.po", MODE_IMPORT_PO, "M.po", "keys.txt", "", "", ""},
    };
    for (const RunCase& c : aCases) {
        ParseVerdict eVerdict = PARSE_USAGE;
        const CommandLine line = parse(c.pszArgs, &eVerdict);
        EXPECT_EQ(eVerdict, PARSE_RUN) << c.pszArgs;
        EXPECT_EQ(line.eMode, c.eMode) << c.pszArgs;
        EXPECT_STREQ(line.szFile, c.pszFile) << c.pszArgs;
        EXPECT_STREQ(line.szKeys, c.pszKeys) << c.pszArgs;
        EXPECT_STREQ(line.szMissions, "missions.txt") << c.pszArgs;
        EXPECT_STREQ(line.szOut, c.pszOut) << c.pszArgs;
        EXPECT_STREQ(line.szWriteKeys, c.pszWriteKeys) << c.pszArgs;
        EXPECT_STREQ(line.szReference, c.pszReference) << c.pszArgs;
        EXPECT_FALSE(line.bLacksArgument) << c.pszArgs;
    }
}

TEST(CommandLineTest, FlagsAreTaken) {
    ParseVerdict eVerdict = PARSE_USAGE;
    const CommandLine line = parse("--tabl --utf8 --check A.TXT", &eVerdict);
    EXPECT_EQ(eVerdict, PARSE_RUN);
    EXPECT_TRUE(line.bTabl);
    EXPECT_TRUE(line.bUtf8);
    EXPECT_TRUE(line.bCheck);
    EXPECT_FALSE(line.writesFiles());
    // --update decompiles, and writes unless listed or checked.
    const CommandLine update = parse("--update R.tev T.tev", &eVerdict);
    EXPECT_TRUE(update.bDecompile);
    EXPECT_TRUE(update.writesFiles());
    EXPECT_FALSE(parse("--compare R.tev T.tev", &eVerdict).writesFiles());
    // The update of sources edits them in place; --since names the old version.
    const CommandLine sources = parse("--update R.tev T/ --SINCE O.tev", &eVerdict);
    EXPECT_FALSE(sources.bDecompile);
    EXPECT_TRUE(sources.writesFiles());
    EXPECT_STREQ(sources.szSince, "O.tev");
    // The PO options.
    const CommandLine exported =
        parse("--export-po R.tev --since O.tev --lang pt_BR", &eVerdict);
    EXPECT_EQ(eVerdict, PARSE_RUN);
    EXPECT_TRUE(exported.bPoTemplates);
    EXPECT_STREQ(exported.szSince, "O.tev");
    EXPECT_STREQ(exported.szLanguage, "pt_BR");
    EXPECT_FALSE(parse("--export-po R.tev T.tev", &eVerdict).bPoTemplates);
    EXPECT_TRUE(parse("--import-po PO --use-fuzzy", &eVerdict).bUseFuzzy);
}

struct RefusalCase {
    const char* pszArgs;
    ParseVerdict eVerdict;
    const char* pszRefused;  // null where the verdict names no argument
};

TEST(CommandLineTest, RefusalsAndAnswersWithoutAJob) {
    const std::string sLong(300, 'x');
    const RefusalCase aCases[] = {
        {"", PARSE_USAGE, nullptr},
        {"-h", PARSE_USAGE, nullptr},
        {"-H A.TXT", PARSE_USAGE, nullptr},
        {"--HELP", PARSE_USAGE, nullptr},
        {"--version A.TXT", PARSE_VERSION, nullptr},
        {"A.TXT --foo --version", PARSE_UNKNOWN_OPTION, "--foo"},
        {"--outt X.tev A.TXT", PARSE_UNKNOWN_OPTION, "--outt"},
        {"--compare R.tev", PARSE_NEEDS_TWO, "--compare"},
        {"--update", PARSE_NEEDS_TWO, "--update"},
        {"--check T/ --ref", PARSE_LACKS_ARGUMENT, "--ref"},
        {"--compare R.tev T.tev --NO-CHECK", PARSE_LACKS_ARGUMENT, "--NO-CHECK"},
        {"--check T/ --ref R.txt", PARSE_REF_NOT_ARCHIVE, nullptr},
        {"T/ --ref R.tev", PARSE_REF_WITHOUT_CHECK, nullptr},
        {"--compare R.tev T.tev --ref R.tev", PARSE_REF_WITHOUT_CHECK, nullptr},
        {"--check --list T/ --ref R.tev", PARSE_REF_WITHOUT_CHECK, nullptr},
        {"--compare R.tev T.tev --no-check tags,colours", PARSE_UNKNOWN_CHECK, nullptr},
        {"--compare R/ T.tev", PARSE_NOT_ARCHIVES, "R/"},
        {"--update R.txt T.tev", PARSE_NOT_ARCHIVES, "R.txt"},
        {"--update R.tev T/ --since OLD", PARSE_NOT_ARCHIVES, "OLD"},
        {"--since OLD.tev A/", PARSE_SINCE_ALONE, nullptr},
        {"--export-po R.txt", PARSE_NOT_ARCHIVE, "R.txt"},
        {"--export-po R.tev T/", PARSE_NOT_ARCHIVE, "T/"},
        {"--export-po R.tev --since O.txt", PARSE_NOT_ARCHIVE, "O.txt"},
        {"--export-po", PARSE_LACKS_ARGUMENT, "--export-po"},
        {"--import-po", PARSE_LACKS_ARGUMENT, "--import-po"},
        {"--import-po PO --lang", PARSE_LACKS_ARGUMENT, "--lang"},
        // One dash too few, or a letter for an option: refused as an unknown option, not
        // taken as the input path.
        {"-utf8 A.TXT", PARSE_UNKNOWN_OPTION, "-utf8"},
        {"A.TXT -o X.tev", PARSE_UNKNOWN_OPTION, "-o"},
        {"A.TXT -x", PARSE_UNKNOWN_OPTION, "-x"},
        {"-", PARSE_UNKNOWN_OPTION, "-"},
    };
    for (const RefusalCase& c : aCases) {
        ParseVerdict eVerdict = PARSE_RUN;
        const CommandLine line = parse(c.pszArgs, &eVerdict);
        EXPECT_EQ(eVerdict, c.eVerdict) << c.pszArgs;
        if (c.pszRefused) {
            EXPECT_STREQ(line.pszRefused, c.pszRefused) << c.pszArgs;
        }
    }
}

// An argument that starts with a dash but names an existing file or folder is the input path.
TEST(CommandLineTest, DashNamesOfExistingFilesArePaths) {
    ScratchWorkDir scratch;
    writeWholeFile("-notes.txt", "[A]x");
    ParseVerdict eVerdict = PARSE_USAGE;
    CommandLine line = parse("-notes.txt", &eVerdict);
    EXPECT_EQ(eVerdict, PARSE_RUN);
    EXPECT_STREQ(line.szFile, "-notes.txt");
    line = parse("-missing.txt", &eVerdict);
    EXPECT_EQ(eVerdict, PARSE_UNKNOWN_OPTION);
}

// A path too long for its buffer is said at once and refuses the run, before --version.
TEST(CommandLineTest, TooLongPathIsRefused) {
    OutputCapture capture;
    ParseVerdict eVerdict = PARSE_RUN;
    parse("--version " + std::string(260, 'x'), &eVerdict);
    EXPECT_EQ(eVerdict, PARSE_TOO_LONG);
    EXPECT_NE(capture.console().find("is too long (at most 259 characters)!"), std::string::npos);
    parse(std::string(259, 'x'), &eVerdict);
    EXPECT_EQ(eVerdict, PARSE_RUN);
}

// --no-check switches families off, once or in several lists; all are on otherwise.
TEST(CommandLineTest, NoCheckSwitchesFamiliesOff) {
    const struct {
        const char* pszArgs;
        unsigned nChecks;
    } aCases[] = {
        {"--compare R.tev T.tev", TEXT_CHECK_ALL},
        {"--compare R.tev T.tev --no-check placeholders",
         TEXT_CHECK_BRACES | TEXT_CHECK_TAGS | TEXT_CHECK_BLANKS},
        {"--no-check Tags,blanks --update R.tev T.tev --no-check braces",
         TEXT_CHECK_PLACEHOLDERS},
    };
    for (const auto& c : aCases) {
        ParseVerdict eVerdict = PARSE_USAGE;
        const CommandLine line = parse(c.pszArgs, &eVerdict);
        EXPECT_EQ(eVerdict, PARSE_RUN) << c.pszArgs;
        EXPECT_EQ(line.nTextChecks, c.nChecks) << c.pszArgs;
    }
}

// --keys, --out and --writekeys as the last argument: the record says so, the run goes on.
TEST(CommandLineTest, OptionWithoutArgumentIsNoted) {
    for (const char* pszArgs : {"A.TXT --keys", "A.TXT --OUT", "--writekeys"}) {
        ParseVerdict eVerdict = PARSE_USAGE;
        const CommandLine line = parse(pszArgs, &eVerdict);
        EXPECT_EQ(eVerdict, PARSE_RUN) << pszArgs;
        EXPECT_TRUE(line.bLacksArgument) << pszArgs;
        EXPECT_STREQ(line.szKeys, "keys.txt") << pszArgs;
        EXPECT_STREQ(line.szOut, "") << pszArgs;
    }
}

}  // namespace
