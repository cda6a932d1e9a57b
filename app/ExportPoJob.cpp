// --export-po REF.tev [TRANS.tev] [--since OLD.tev] [--out NAME] [--lang CODE]: the folder NAME
// (by default the translation's name, or the game's, without its extension and with "_po")
// with one PO file per table of the game's archive; templates (.pot) without a translation.
#include "app/Jobs.h"

#include "app/ArchiveDamage.h"
#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/Report.h"
#include "translation/PoExport.h"

#include <cstring>

namespace {

// The output folder: --out, or the input's name without its extension and with "_po". A dot
// that starts the name or follows another dot is no extension.
bool makeFolderName(char* pszFolder, const CommandLine& line) {
    if (line.szOut[0] != '\0') {
        return copyPath(pszFolder, PATH_SIZE, line.szOut);
    }
    char szBase[PATH_SIZE];
    memcpy(szBase, line.szFile, sizeof(szBase));
    char* pszDot = strrchr(szBase, '.');
    if (pszDot && pszDot != szBase && pszDot[-1] != '.') {
        *pszDot = '\0';
    }
    return composePath(pszFolder, "%s_po", szBase);
}

// The game's older archive of --since. One that is missing is a failed read, not an empty
// archive.
bool loadOlderArchive(TevFile* pOld, const char* pszOld, CRunInputs* pInputs) {
    ConsolePrint("Opening '%s'\n", pszOld);
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nError = openFileHandle(&hFile, pszOld, FILE_MODE_READ);
    if (nError != 0 || hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszOld);
        PrintReason(nError);
        return false;
    }
    CloseHandle(hFile);
    return pInputs->GetFiles()->AddInput(pszOld, true) && VERIFY(pOld->openFile(pszOld)) &&
           pOld->wasReadWhole();
}

// Writes the PO files once every one of them is entered as an output; an archive that was
// not read whole is refused, and nothing is written.
bool writePoFiles(CPoExport* pExport, TevFile* pRef, const CommandLine& line,
                  CRunInputs* pInputs) {
    if (!pInputs->IsWhole()) {
        ConsoleLog.PrintError("No PO file is written!\n");
        return false;
    }
    if (pRef->getTableCount() < 1) {
        ConsoleLog.PrintError("'%s' holds no table, no PO file is written!\n",
                              line.szReference);
        return false;
    }
    pExport->plan();
    if (!line.writesFiles()) {
        // --check: the archives were loaded and checked; nothing is written.
        return true;
    }
    char szFolder[PATH_SIZE];
    if (!makeFolderName(szFolder, line)) {
        return false;
    }
    for (int i = 0; i < pExport->getFileCount(); ++i) {
        char szPath[PATH_SIZE];
        if (!composePath(szPath, "%s\\%s", szFolder, pExport->getFile(i)) ||
            !pInputs->GetFiles()->AddOutput(szPath, false, nullptr)) {
            pInputs->Take(false);
            ConsoleLog.PrintError("No PO file is written!\n");
            return false;
        }
    }
    CreateDirectoryA(szFolder, nullptr);
    return pExport->write(szFolder, line.szLanguage);
}

}  // namespace

JobOutcome runExportPoJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pRef = new TevFile;
    TevFile* pTrans = line.bPoTemplates ? nullptr : new TevFile;
    // The key list names the keys; it is loaded into the archive that the input path names.
    TevFile* pNamed = pTrans ? pTrans : pRef;
    inputs.Load(pNamed, pTrans ? pRef : nullptr);
    // A damaged archive would give entries for what is missing from it: it is refused.
    inputs.RefuseDamaged("no PO file is written");
    TevFile* pOld = nullptr;
    if (line.szSince[0] != '\0') {
        pOld = new TevFile;
        inputs.Take(loadOlderArchive(pOld, line.szSince, &inputs));
        inputs.Take(!reportArchiveDamage(getArchiveDamage(pOld), line.szSince,
                                         "no PO file is written"));
    }
    CPoExport exporter(pRef, line.szReference, pTrans, line.szFile, pOld, line.szSince,
                       pNamed->getKeyDatabase());
    const bool bDone = writePoFiles(&exporter, pRef, line, &inputs);
    delete pOld;
    if (pTrans) {
        delete pRef;
    }
    return finishJob(pNamed, line, &inputs, bDone);
}
