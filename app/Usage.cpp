// The usage text as the tool has always printed it, then the lines of the options added
// since; the version text; the refusals.
#include "app/Usage.h"

#include "app/ExitStatus.h"
#include "archive/Version.h"
#include "core/Log.h"

namespace {

// Printed in order, one string at a time; each string carries its own newline.
const char* const s_apszUsage[] = {
    "Usage:\n",
    " - single file mode:\n",
    "   > tevtool AMERICAN.TXT\n",
    "   produces american.tev in program working folder.\n",
    " - multifile mode:\n",
    "   > tevtool AMERICAN/\n",
    "   produces american.tev in program working folder.\n",
    " - decompilation:\n",
    "   > tevtool --decompile AMERICAN.TEV\n",
    "   produces american/*.txt files in program working folder.\n",
    " - additional stuff:\n",
    "   --keys KEYLIST.TXT\n",
    "     file with key list\n",
    "   --writekeys KEYLIST.TXT\n",
    "     write parsed key list to file\n",
    "   --out AMERICAN.TEV\n",
    "     force target TEV file name\n",
    "   --tabl\n",
    "     force writing TABL section (for single table TEVs)\n",
    "   --utf8\n",
    "     read sources, key and mission lists as UTF-8, write decompiled sources as UTF-8\n",
    "   --list\n",
    "     list the tables of an archive, or of what a compilation would give; write nothing\n",
    "   --check\n",
    "     compile and write nothing; exit status 1 when there was any warning\n",
    "   --version\n",
    "     print the version text\n",
    "   --compare REF.TEV TRANS.TEV\n",
    "     say which keys of the game's archive a translation lacks and which it has extra\n",
    "   --update REF.TEV TRANS.TEV\n",
    "     write the translation's sources with the game's new texts added\n",
    "   --check SOURCES --ref REF.TEV\n",
    "     also check each text against the game's: placeholders, braces, tags, blanks\n",
    "   --no-check NAME,...\n",
    "     leave out these checks of texts (with --compare, --update, --ref)\n",
};

void printUsage() {
    // Goes through "%s" so that any '%' in a usage line is printed as it stands rather than read
    // as a format.
    for (const char* pszLine : s_apszUsage) {
        ConsolePrint("%s", pszLine);
    }
}

}  // namespace

// Only PARSE_USAGE and PARSE_VERSION give EXIT_JOB_DONE; every other verdict gives
// EXIT_JOB_FAILED.
int answerWithoutJob(ParseVerdict eVerdict, const CommandLine& line) {
    switch (eVerdict) {
    case PARSE_USAGE:
        printUsage();
        return EXIT_JOB_DONE;
    case PARSE_VERSION:
        ConsolePrint("%s\n", TEV_VERSION_TEXT);
        return EXIT_JOB_DONE;
    case PARSE_UNKNOWN_OPTION:
        // pszRefused is the option as it was typed. The usage text follows so that the valid
        // options are shown.
        ConsolePrint("Unknown option '%s'\n", line.pszRefused);
        printUsage();
        return EXIT_JOB_FAILED;
    // pszRefused names the option that was given fewer than two archives.
    case PARSE_NEEDS_TWO:
        ConsoleLog.PrintError("'%s' needs two archives: the reference and the translation!\n",
                              line.pszRefused);
        return EXIT_JOB_FAILED;
    case PARSE_NOT_ARCHIVES:
        ConsoleLog.PrintError("'%s' must be an archive of the game (.tev)!\n", line.pszRefused);
        return EXIT_JOB_FAILED;
    case PARSE_SINCE_ALONE:
        ConsoleLog.PrintError("'--since' goes with '--compare' or '--update'!\n");
        return EXIT_JOB_FAILED;
    case PARSE_LACKS_ARGUMENT:
        ConsoleLog.PrintError("'%s' needs an argument!\n", line.pszRefused);
        return EXIT_JOB_FAILED;
    case PARSE_REF_NOT_ARCHIVE:
        // This refusal names szReference, the path given to --ref, not pszRefused.
        ConsoleLog.PrintError("'%s' is no archive (.tev)!\n", line.szReference);
        return EXIT_JOB_FAILED;
    case PARSE_REF_WITHOUT_CHECK:
        ConsoleLog.PrintError("'--ref' goes with '--check' alone!\n");
        return EXIT_JOB_FAILED;
    // These three verdicts print nothing here and leave the switch, so the line after it gives
    // EXIT_JOB_FAILED. main never passes PARSE_RUN, since it calls this only for other verdicts.
    case PARSE_UNKNOWN_CHECK:
    case PARSE_TOO_LONG:
    case PARSE_RUN:
        break;
    }
    // Also reached by any verdict value not listed above.
    return EXIT_JOB_FAILED;
}
