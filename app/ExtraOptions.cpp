// The added options. An argument that starts with "--" and is no option is refused rather
// than taken as the input path, so that a mistyped option never reads or writes a file.
#include "app/ExtraOptions.h"

#include "platform/AsciiText.h"
#include "core/Log.h"

namespace {

const char* const s_apszExtraUsage[] = {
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
};

}  // namespace

OptionKind takeExtraOption(const char* pszArg, ExtraOptions* pOptions) {
    if (EqualsNoCase(pszArg, "--utf8")) {
        pOptions->bUtf8 = true;
    } else if (EqualsNoCase(pszArg, "--list")) {
        pOptions->bList = true;
    } else if (EqualsNoCase(pszArg, "--check")) {
        pOptions->bCheck = true;
    } else if (EqualsNoCase(pszArg, "--version")) {
        pOptions->bVersion = true;
    } else if (pszArg[0] == '-' && pszArg[1] == '-') {
        return OPTION_UNKNOWN;
    } else {
        return OPTION_NONE;
    }
    return OPTION_TAKEN;
}

void printExtraUsage() {
    for (const char* pszLine : s_apszExtraUsage) {
        ConsolePrint("%s", pszLine);
    }
}
