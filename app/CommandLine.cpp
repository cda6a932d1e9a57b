// The option scan: the options are tested in a fixed order, then anything else that is not a
// mistyped option is the input path.
#include "app/CommandLine.h"

#include "app/Paths.h"
#include "platform/AsciiText.h"
#include "platform/Win32.h"
#include "translation/TextChecks.h"

#include <cstring>

namespace {

// Takes the input path; one trailing separator names the folder itself.
bool takeInputPath(char* szFile, const char* pszArg) {
    if (!copyPath(szFile, PATH_SIZE, pszArg)) {
        return false;
    }
    const size_t nLength = strlen(szFile);
    if (nLength > 0 && (szFile[nLength - 1] == '\\' || szFile[nLength - 1] == '/')) {
        szFile[nLength - 1] = '\0';
    }
    return true;
}

// The options without an argument; false when pszArg is none of them.
bool takeFlag(const char* pszArg, CommandLine* pLine, bool* pbVersion) {
    struct Flag {
        const char* pszName;
        bool CommandLine::*pbFlag;
    };
    static const Flag s_aFlags[] = {
        {"--decompile", &CommandLine::bDecompile}, {"--tabl", &CommandLine::bTabl},
        {"--utf8", &CommandLine::bUtf8},           {"--list", &CommandLine::bList},
        {"--check", &CommandLine::bCheck},         {"--use-fuzzy", &CommandLine::bUseFuzzy},
    };
    for (const Flag& flag : s_aFlags) {
        if (EqualsNoCase(pszArg, flag.pszName)) {
            pLine->*flag.pbFlag = true;
            return true;
        }
    }
    if (EqualsNoCase(pszArg, "--version")) {
        *pbVersion = true;
        return true;
    }
    return false;
}

// The buffer that an option with one path argument fills, or null for none of them.
char* pathOption(const char* pszArg, CommandLine* pLine) {
    if (EqualsNoCase(pszArg, "--keys")) {
        return pLine->szKeys;
    }
    if (EqualsNoCase(pszArg, "--out")) {
        return pLine->szOut;
    }
    if (EqualsNoCase(pszArg, "--writekeys")) {
        return pLine->szWriteKeys;
    }
    return nullptr;
}

// The buffer that one of the PO options (and --since, which the translation's jobs share)
// fills with its argument, or null for none of them.
// The game's archive of --export-po is the reference; the input of --import-po is the input
// path.
char* poOption(const char* pszArg, CommandLine* pLine) {
    if (EqualsNoCase(pszArg, "--export-po")) {
        pLine->bExportPo = true;
        return pLine->szReference;
    }
    if (EqualsNoCase(pszArg, "--import-po")) {
        pLine->bImportPo = true;
        return pLine->szFile;
    }
    if (EqualsNoCase(pszArg, "--since")) {
        return pLine->szSince;
    }
    if (EqualsNoCase(pszArg, "--lang")) {
        return pLine->szLanguage;
    }
    return nullptr;
}

// The arguments that gave the archives of --export-po, as a refusal names them.
struct ExportArguments {
    const char* pszReference;  // the game's archive
    const char* pszFile;       // the translation, or null
    const char* pszSince;      // the older archive, or null
};

// --export-po: the reference, the translation (the input path, if any) and --since must be
// archives; without a translation the reference is the input. Null, or the argument refused.
const char* takeExportInputs(CommandLine* pLine, const ExportArguments& given) {
    if (pLine->szFile[0] == '\0') {
        memcpy(pLine->szFile, pLine->szReference, sizeof(pLine->szFile));
        pLine->bPoTemplates = true;
    }
    const char* const apszPaths[] = {pLine->szReference, pLine->szFile, pLine->szSince};
    const char* const apszGiven[] = {given.pszReference,
                                     pLine->bPoTemplates ? given.pszReference : given.pszFile,
                                     given.pszSince};
    for (int i = 0; i < 3; ++i) {
        if (apszPaths[i][0] != '\0' && !hasTevExtension(apszPaths[i])) {
            return apszGiven[i];
        }
    }
    return nullptr;
}

// An argument that starts with '-' and is no option: a mistyped option ("-utf8", "-o"), unless
// it names an existing file or folder. -h and --help after the first argument are input paths,
// as they have always been.
bool isMistypedOption(const char* pszArg) {
    if (pszArg[0] != '-' || EqualsNoCase(pszArg, "-h") || EqualsNoCase(pszArg, "--help")) {
        return false;
    }
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszArg, &entry);
    if (hFind == INVALID_HANDLE_VALUE) {
        return true;
    }
    FindClose(hFind);
    return false;
}

RunMode pickMode(const CommandLine& line) {
    if (line.bExportPo) {
        return MODE_EXPORT_PO;
    }
    if (line.bImportPo) {
        return MODE_IMPORT_PO;
    }
    if (line.bCompare) {
        return MODE_COMPARE;
    }
    if (line.bUpdate) {
        return MODE_UPDATE;
    }
    if (line.bList) {
        return MODE_LIST;
    }
    if (line.bCheck) {
        return MODE_CHECK;
    }
    return line.bDecompile ? MODE_DECOMPILE : MODE_COMPILE;
}

}  // namespace

ParseVerdict parseCommandLine(int iArgC, char** ppszArgV, CommandLine* pLine) {
    memset(pLine, 0, sizeof(*pLine));
    memcpy(pLine->szKeys, "keys.txt", sizeof("keys.txt"));
    memcpy(pLine->szMissions, "missions.txt", sizeof("missions.txt"));
    pLine->nTextChecks = TEXT_CHECK_ALL;
    if (iArgC < 2 || EqualsNoCase(ppszArgV[1], "-h") || EqualsNoCase(ppszArgV[1], "--help")) {
        return PARSE_USAGE;
    }
    bool bArgumentsFit = true;
    bool bChecksKnown = true;
    bool bVersion = false;
    // The arguments that named the game's archives, for a refusal to name (the record's own
    // buffers do not outlive a copy of it).
    const char* pszReferenceArg = nullptr;
    ExportArguments given = {nullptr, nullptr, nullptr};
    for (int i = 1; i < iArgC; ++i) {
        const char* pszArg = ppszArgV[i];
        char* pszPath = pathOption(pszArg, pLine);
        if (takeFlag(pszArg, pLine, &bVersion)) {
            continue;
        }
        if (char* pszPoPath = poOption(pszArg, pLine)) {
            if (i + 1 >= iArgC) {
                pLine->pszRefused = pszArg;
                return PARSE_LACKS_ARGUMENT;
            }
            const char* pszValue = ppszArgV[++i];
            if (pszPoPath == pLine->szFile) {
                given.pszFile = pszValue;
                bArgumentsFit = takeInputPath(pszPoPath, pszValue) && bArgumentsFit;
                continue;
            }
            given.pszReference = pszPoPath == pLine->szReference ? pszValue : given.pszReference;
            given.pszSince = pszPoPath == pLine->szSince ? pszValue : given.pszSince;
            bArgumentsFit = copyPath(pszPoPath, PATH_SIZE, pszValue) && bArgumentsFit;
            continue;
        }
        if (pszPath) {
            if (i + 1 < iArgC) {
                bArgumentsFit = copyPath(pszPath, PATH_SIZE, ppszArgV[++i]) && bArgumentsFit;
            } else {
                pLine->bLacksArgument = true;
            }
        } else if (EqualsNoCase(pszArg, "--ref") || EqualsNoCase(pszArg, "--no-check")) {
            // Options of their own beyond the usage's first part: one without its argument is
            // refused rather than reported as a broken check of the program.
            if (i + 1 >= iArgC) {
                pLine->pszRefused = pszArg;
                return PARSE_LACKS_ARGUMENT;
            }
            unsigned nOff = 0;
            if (EqualsNoCase(pszArg, "--ref")) {
                pLine->bRef = true;
                bArgumentsFit = copyPath(pLine->szReference, PATH_SIZE, ppszArgV[++i]) &&
                                bArgumentsFit;
            } else if (parseTextCheckNames(ppszArgV[++i], &nOff)) {
                pLine->nTextChecks &= ~nOff;
            } else {
                bChecksKnown = false;
            }
        } else if (EqualsNoCase(pszArg, "--compare") || EqualsNoCase(pszArg, "--update")) {
            pLine->pszRefused = pszArg;
            if (i + 2 >= iArgC) {
                return PARSE_NEEDS_TWO;
            }
            pLine->bCompare = EqualsNoCase(pszArg, "--compare");
            pLine->bUpdate = !pLine->bCompare;
            pszReferenceArg = ppszArgV[i + 1];
            bArgumentsFit = copyPath(pLine->szReference, PATH_SIZE, ppszArgV[i + 1]) &&
                            takeInputPath(pLine->szFile, ppszArgV[i + 2]) && bArgumentsFit;
            i += 2;
        } else if (isMistypedOption(pszArg)) {
            pLine->pszRefused = pszArg;
            return PARSE_UNKNOWN_OPTION;
        } else {
            given.pszFile = pszArg;
            bArgumentsFit = takeInputPath(pLine->szFile, pszArg) && bArgumentsFit;
        }
    }
    // The update of an archive writes its sources as a decompilation does; that of sources
    // edits them in place.
    pLine->bDecompile = pLine->bDecompile || (pLine->bUpdate && hasTevExtension(pLine->szFile));
    pLine->eMode = pickMode(*pLine);
    if (!bArgumentsFit) {
        return PARSE_TOO_LONG;
    }
    if (!bChecksKnown) {
        return PARSE_UNKNOWN_CHECK;
    }
    if (bVersion) {
        return PARSE_VERSION;
    }
    if (pLine->bExportPo) {
        pLine->pszRefused = takeExportInputs(pLine, given);
        return pLine->pszRefused ? PARSE_NOT_ARCHIVE : PARSE_RUN;
    }
    if (pLine->bRef && (pLine->bCompare || pLine->bUpdate || pLine->eMode != MODE_CHECK)) {
        return PARSE_REF_WITHOUT_CHECK;
    }
    if (pLine->bRef && !hasTevExtension(pLine->szReference)) {
        return PARSE_REF_NOT_ARCHIVE;
    }
    // The game's archives must be archives; the translation may be one or its sources.
    if (pLine->szSince[0] != '\0' && !pLine->bCompare && !pLine->bUpdate) {
        return PARSE_SINCE_ALONE;
    }
    const char* const apszArchives[] = {pszReferenceArg, given.pszSince};
    for (const char* pszArchive : apszArchives) {
        if (pszArchive && !hasTevExtension(pszArchive)) {
            pLine->pszRefused = pszArchive;
            return PARSE_NOT_ARCHIVES;
        }
    }
    return PARSE_RUN;
}
