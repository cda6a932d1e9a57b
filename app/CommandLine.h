#pragma once
// The command line read into one plain record, before anything is opened: the job to run, its
// input paths and its options. Every option name is taken in any letter case; an option with
// an argument takes the next argument, whatever it is; the last input path counts.

const int PATH_SIZE = 260;  // every path buffer: 259 characters and a NUL

// The job that a run does. The modifiers --list and --check pick their own jobs; the flags
// below still tell each job what else was asked for.
enum RunMode {
    MODE_COMPILE,    // a source file or a folder of sources into an archive
    MODE_DECOMPILE,  // --decompile: an archive into sources
    MODE_LIST,       // --list: the tables of an archive or of what a compile would give
    MODE_CHECK,      // --check: compile (or load), write nothing, status 1 on any warning
    MODE_COMPARE,    // --compare REF TRANS
    MODE_UPDATE,     // --update REF TRANS
    MODE_EXPORT_PO,  // --export-po REF [TRANS]: PO files for translators' tools
    MODE_IMPORT_PO   // --import-po FOLDER|FILE: PO files into an archive
};

// What the parse made of the arguments: a job to run, or an answer without one.
enum ParseVerdict {
    PARSE_RUN,              // run the job of the record
    PARSE_USAGE,            // no argument, or -h/--help first: the usage text
    PARSE_VERSION,          // --version: the version text
    PARSE_UNKNOWN_OPTION,   // an argument that starts with '-', is no option and no file
    PARSE_TOO_LONG,         // a path did not fit its buffer (said as it was met)
    PARSE_NEEDS_TWO,        // --compare/--update without two archives behind it
    PARSE_NOT_ARCHIVES,     // the game's archive of --compare/--update, or --since, is no .tev
    PARSE_NOT_ARCHIVE,      // --export-po or --since given something other than a .tev file
    PARSE_LACKS_ARGUMENT,   // --ref, --no-check, --since, --lang or a PO option as the last argument
    PARSE_UNKNOWN_CHECK,    // --no-check names no family of checks (said as it was met)
    PARSE_REF_NOT_ARCHIVE,  // --ref of something other than a .tev file
    PARSE_REF_WITHOUT_CHECK,// --ref without --check, or with a job other than the check
    PARSE_SINCE_ALONE       // --since without --compare or --update
};

struct CommandLine {
    RunMode eMode;
    char szFile[PATH_SIZE];       // the input path, one trailing separator cut
    char szKeys[PATH_SIZE];       // --keys, or "keys.txt"
    char szMissions[PATH_SIZE];   // always "missions.txt"
    char szOut[PATH_SIZE];        // --out, or empty
    char szWriteKeys[PATH_SIZE];  // --writekeys, or empty
    char szReference[PATH_SIZE];  // the game's archive of --compare/--update/--ref/--export-po
    char szSince[PATH_SIZE];      // --since: the game's archive the translation was made from
    char szLanguage[PATH_SIZE];   // --lang: the language code of exported PO files, or empty
    bool bDecompile;              // --decompile (also set by --update of an archive)
    bool bTabl;                   // --tabl
    bool bUtf8;                   // --utf8
    bool bList;                   // --list
    bool bCheck;                  // --check
    bool bCompare;                // --compare
    bool bUpdate;                 // --update
    bool bExportPo;               // --export-po
    bool bPoTemplates;            // --export-po without a translation: szFile is the reference
    bool bImportPo;               // --import-po
    bool bUseFuzzy;               // --use-fuzzy: fuzzy PO entries give their translation
    bool bRef;                    // --ref: --check also checks the texts against szReference
    unsigned nTextChecks;         // TextCheckFamily bits of the checks of texts: all but those
                                  // that --no-check names
    bool bLacksArgument;          // --keys, --out or --writekeys was the last argument
    const char* pszRefused;       // the argument that a refusal names

    // Whether the job writes its outputs: --list, --check and --compare write nothing.
    bool writesFiles() const { return !bList && !bCheck && !bCompare; }
};

// Reads the arguments (ppszArgV[1] to ppszArgV[iArgC - 1]) into *pLine. A path too long for
// its buffer is said at once through the error print; nothing else is printed. The only file
// looked up is an argument that starts with '-' and is no option: one that names no file or
// folder is refused as an unknown option.
ParseVerdict parseCommandLine(int iArgC, char** ppszArgV, CommandLine* pLine);
