// --import-po FOLDER|FILE [--out NAME.tev] [--use-fuzzy]: PO files compiled into an archive, as
// sources are: a folder's MAIN.po as the table MAIN and every other .po file as a table named
// after it, a single file as the table MAIN; the archive is FOLDER.tev or FILE.tev unless
// --out names it.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/FolderListing.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "platform/AsciiText.h"
#include "translation/PoImport.h"

#include <cstdio>
#include <cstring>

namespace {

// Imports one file as table pszTable; false when it was not read.
bool importFile(TevFile* pFile, const char* pszPath, const char* pszTable, bool bUseFuzzy,
                CRunFiles* pFiles, TevFile* pGame) {
    return pFiles->AddInput(pszPath, false) &&
           importPoFile(pFile, pszPath, pszTable, bUseFuzzy, pGame);
}

// A folder: MAIN.po first, then every other PO file in the order of the listing, which is the
// same on every system. False when the folder could not be listed, holds no MAIN.po, or a
// file was not read.
bool importFolder(TevFile* pFile, const char* pszFolder, bool bUseFuzzy, CRunFiles* pFiles,
                  TevFile* pGame) {
    char szPattern[PATH_SIZE];
    if (!composePath(szPattern, "%s\\%s", pszFolder, "*.po")) {
        return false;
    }
    CFolderListing listing;
    const UInt32 nListError = listing.List(szPattern, ".po");
    if (nListError != 0) {
        ConsoleLog.PrintError("Failed to list the folder '%s'!\n", pszFolder);
        PrintReason(nListError);
        return false;
    }
    UInt32 iMain = listing.GetCount();
    for (UInt32 i = 0; i < listing.GetCount(); ++i) {
        if (EqualsNoCase(listing.GetName(i), "MAIN.po")) {
            iMain = i;
        }
    }
    if (iMain == listing.GetCount()) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszFolder);
        PrintReasonText("the folder holds no MAIN.po");
        return false;
    }
    char szPath[2 * PATH_SIZE];
    snprintf(szPath, sizeof(szPath), "%s/%s", pszFolder, listing.GetName(iMain));
    bool bAllRead = importFile(pFile, szPath, "MAIN", bUseFuzzy, pFiles, pGame);
    for (UInt32 i = 0; i < listing.GetCount() && bAllRead; ++i) {
        if (i == iMain) {
            continue;
        }
        const char* pszName = listing.GetName(i);
        char szTable[PATH_SIZE];
        memcpy(szTable, pszName, strlen(pszName) + 1);
        *strrchr(szTable, '.') = '\0';
        snprintf(szPath, sizeof(szPath), "%s/%s", pszFolder, pszName);
        bAllRead = importFile(pFile, szPath, szTable, bUseFuzzy, pFiles, pGame);
    }
    return bAllRead;
}

bool importPoFiles(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs) {
    const bool bWrite = line.writesFiles();
    char szOut[PATH_SIZE];
    if (!pInputs->TakeArchiveOutput(szOut)) {
        return false;
    }
    CRunFiles* pFiles = pInputs->GetFiles();
    // The game's texts, each entry's msgid, for the checks of the translated texts.
    TevFile* pGame = new TevFile;
    pInputs->Take(isFolder(line.szFile)
                      ? importFolder(pFile, line.szFile, line.bUseFuzzy, pFiles, pGame)
                      : importFile(pFile, line.szFile, "MAIN", line.bUseFuzzy, pFiles, pGame));
    if (pInputs->IsWhole()) {
        // Warned about, never changed: the translator decides.
        checkTexts(pGame, pFile, line);
    }
    delete pGame;
    if (!pInputs->IsWhole()) {
        ConsoleLog.PrintError("No archive is written!\n");
        return false;
    }
    if (!bWrite) {
        // --check and --list read the files but write nothing.
        return true;
    }
    if (pFile->getTableCount() < 1) {
        return false;
    }
    return pFile->writeBinaryData(szOut, line.bTabl);
}

}  // namespace

JobOutcome runImportPoJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    inputs.Load(pFile, nullptr);
    const bool bDone = importPoFiles(pFile, line, &inputs);
    return finishJob(pFile, line, &inputs, bDone);
}
