// Compilation: one source file as the table MAIN, or a folder of sources, MAIN.txt first and
// every other text file as a table named after it, into one archive. Whether the input is a
// file or a folder is decided by opening it.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/ArchiveHeader.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/FolderListing.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/Report.h"
#include "platform/AsciiText.h"

#include <cstdio>
#include <cstring>

namespace {

// Opens one source file and compiles it as a table; a file that cannot be opened is an error
// print with its reason, and no table is made of it. pszLocation names the file in warnings.
// False when the file was not read whole.
bool compileFile(TevFile* pFile, const char* pszPath, const char* pszTable,
                 const char* pszLocation) {
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nError = openFileHandle(&hFile, pszPath, FILE_MODE_READ);
    if (nError != 0 || hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszLocation);
        PrintReason(nError);
        return false;
    }
    pFile->setSourcePath(pszLocation);
    const bool bRead = pFile->readTableSource(hFile, pszTable);
    CloseHandle(hFile);
    return bRead;
}

// Multifile mode, after the main table: every other text file of the folder is a table named
// after the file, in the order of the folder listing, which is the same on every system.
// False when the folder could not be listed, a file is an output of the run, or a file was
// not read whole: the run is then incomplete and writes nothing.
bool compileFolderTables(TevFile* pFile, const char* pszFolder, CRunFiles* pFiles) {
    char szPattern[PATH_SIZE];
    if (!composePath(szPattern, "%s\\%s", pszFolder, "*.txt")) {
        return false;
    }
    if (!setCurrentDir(pszFolder)) {
        ConsoleLog.PrintError("Folder name '%s' is too long!\n", pszFolder);
        setCurrentDir("");
        return false;
    }
    CFolderListing listing;
    const UInt32 nListError = listing.List(szPattern, ".txt");
    bool bAllRead = nListError == 0;
    if (!bAllRead) {
        ConsoleLog.PrintError("Failed to list the folder '%s'!\n", pszFolder);
        PrintReason(nListError);
    }
    for (UInt32 i = 0; i < listing.GetCount() && bAllRead; ++i) {
        const char* pszName = listing.GetName(i);
        char szTable[PATH_SIZE];
        memcpy(szTable, pszName, strlen(pszName) + 1);
        char* pszDot = strrchr(szTable, '.');
        if (pszDot) {
            *pszDot = '\0';
        }
        if (EqualsNoCase(szTable, "MAIN")) {
            continue;
        }
        char szLocation[2 * PATH_SIZE];
        snprintf(szLocation, sizeof(szLocation), "%s/%s", pszFolder, pszName);
        bAllRead = pFiles->AddInput(szLocation, false) &&
                   compileFile(pFile, pszName, szTable, szLocation);
    }
    setCurrentDir("");
    return bAllRead;
}

// The reason line for an input that is neither a readable file nor a folder with MAIN.txt.
void printInputReason(const char* pszFile, UInt32 nError) {
    if (isFolder(pszFile)) {
        PrintReasonText("the folder holds no MAIN.txt");
    } else {
        PrintReason(nError);
    }
}

// The folder's main source as warnings name it: the folder, a slash, and the file's name as
// the folder holds it (main.txt, say, where MAIN.txt was asked for).
void setMainSourcePath(TevFile* pFile, const char* pszFolder, const char* pszMain) {
    WIN32_FIND_DATAA entry;
    HANDLE hFind = FindFirstFileA(pszMain, &entry);
    const bool bFound = hFind != INVALID_HANDLE_VALUE;
    if (bFound) {
        FindClose(hFind);
    }
    char szLocation[2 * PATH_SIZE];
    snprintf(szLocation, sizeof(szLocation), "%s/%s", pszFolder,
             bFound ? entry.cFileName : "MAIN.txt");
    pFile->setSourcePath(szLocation);
}

// Reads the input as one source file or as a folder of sources; false when it was not read
// whole. bDone turns false when neither could be opened.
bool readSources(TevFile* pFile, const char* szFile, CRunFiles* pFiles, bool* pbDone) {
    HANDLE hFile = _INVALID_HANDLE;
    char szMain[PATH_SIZE];
    bool bWhole = true;
    const UInt32 nError = openFileHandle(&hFile, szFile, FILE_MODE_READ);
    if (nError == 0 && hFile != _INVALID_HANDLE) {
        if (pFiles->AddInput(szFile, false)) {
            pFile->setSourcePath(szFile);
            bWhole = VERIFY(pFile->readTableSource(hFile, "MAIN"));
        } else {
            bWhole = false;
        }
        CloseHandle(hFile);
    } else if (composePath(szMain, "%s\\%s.txt", szFile, "MAIN") &&
               openFileHandle(&hFile, szMain, FILE_MODE_READ) == 0 && hFile != _INVALID_HANDLE) {
        if (pFiles->AddInput(szMain, false)) {
            setMainSourcePath(pFile, szFile, szMain);
            bWhole = VERIFY(pFile->readTableSource(hFile, "MAIN"));
        } else {
            bWhole = false;
        }
        CloseHandle(hFile);
        bWhole = bWhole && compileFolderTables(pFile, szFile, pFiles);
    } else {
        ConsoleLog.PrintError("Failed to read '%s'!\n", szFile);
        printInputReason(szFile, nError);
        *pbDone = false;
    }
    return bWhole;
}

}  // namespace

bool compileSources(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs) {
    const bool bWrite = line.writesFiles();
    char szOut[PATH_SIZE];
    if (!pInputs->TakeArchiveOutput(szOut)) {
        return false;
    }
    bool bDone = true;
    pInputs->Take(readSources(pFile, line.szFile, pInputs->GetFiles(), &bDone));
    if (!pInputs->IsWhole()) {
        ConsoleLog.PrintError("No archive is written!\n");
        return false;
    }
    if (!bWrite) {
        // --list and --check compile but write nothing.
        return bDone;
    }
    if (pFile->getTableCount() < 1) {
        return false;
    }
    return pFile->writeBinaryData(szOut, line.bTabl) && bDone;
}

// An archive given without --decompile (dropped on the tool, say) is decompiled: compiled as
// text it would give a plainly wrong archive.
JobOutcome runCompileJob(const CommandLine& line) {
    if (hasArchiveHeader(line.szFile)) {
        ConsolePrint("'%s' is an archive: it is decompiled, as with --decompile\n", line.szFile);
        CommandLine decompile = line;
        decompile.eMode = MODE_DECOMPILE;
        decompile.bDecompile = true;
        return runDecompileJob(decompile);
    }
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    inputs.Load(pFile, nullptr);
    const bool bDone = compileSources(pFile, line, &inputs);
    return finishJob(pFile, line, &inputs, bDone);
}
