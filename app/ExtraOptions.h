#pragma once
// The options that tevtool has beyond its usage text's first part (--utf8, --list, --check,
// --version), and the refusal of an argument that looks like an option but is none.

enum OptionKind {
    OPTION_NONE,     // no option of this file: the caller goes on with the argument
    OPTION_TAKEN,    // one of the options below, now set
    OPTION_UNKNOWN   // starts with "--" but is no option of the tool
};

struct ExtraOptions {
    bool bUtf8;      // --utf8: sources and lists are UTF-8 text
    bool bList;      // --list: list the tables, write nothing
    bool bCheck;     // --check: compile, write nothing, status 1 on any warning
    bool bVersion;   // --version: print the version text and end
};

// Takes pszArg when it is one of the options above (any letter case, as every option).
// Call it after the described options have been tested.
OptionKind takeExtraOption(const char* pszArg, ExtraOptions* pOptions);

// The usage lines of the options above, printed after the usage text.
void printExtraUsage();
