// Decompilation: an archive into one source file per table, named after the output name
// (--out, or the archive's own name without its extension): NAME.txt for an archive of one
// table, otherwise the folder NAME with a file per table.
#include "app/Jobs.h"

#include "app/Paths.h"
#include "app/RunInputs.h"
#include "archive/TevFile.h"
#include "core/Log.h"
#include "core/Report.h"

#include <cstring>

namespace {

const int NAME_SIZE = 256;  // the decompilation's output name

// The output name: the archive's name without its extension. A dot that starts the name or
// follows another dot (".\AMERICAN", "..\AMERICAN") is no extension.
void cutExtension(char* pszName) {
    char* pszDot = strrchr(pszName, '.');
    if (pszDot && pszDot != pszName && pszDot[-1] != '.') {
        *pszDot = '\0';
    }
}

// The sources that a decompilation into szName writes, entered as outputs of the run.
bool addSourceOutputs(TevFile* pFile, const char* szName, CRunFiles* pFiles) {
    pFile->planSourceFiles(szName);
    const bool bFolder = pFile->getTableCount() > 1;
    for (int i = 0; i < pFile->getTableCount(); ++i) {
        const char* pszFile = pFile->getSourceFile(i);
        char szPath[PATH_SIZE];
        if (pszFile[0] == '\0') {
            continue;
        }
        const bool bComposed = bFolder ? composePath(szPath, "%s\\%s", szName, pszFile)
                                       : composePath(szPath, "%s", pszFile);
        if (!bComposed || !pFiles->AddOutput(szPath, false, nullptr)) {
            return false;
        }
    }
    return true;
}

// Writes the sources into szName, once every one of them is entered as an output.
bool writeSources(TevFile* pFile, const char* szName, CRunInputs* pInputs) {
    if (!addSourceOutputs(pFile, szName, pInputs->GetFiles())) {
        pInputs->Take(false);
        return false;
    }
    if (pFile->getTableCount() > 1) {
        CreateDirectoryA(szName, nullptr);
    }
    return VERIFY(pFile->writeSource(szName));
}

}  // namespace

bool decompileArchive(TevFile* pFile, const CommandLine& line, CRunInputs* pInputs) {
    const char* szFile = line.szFile;
    if (!isArchiveInput(szFile)) {
        ConsoleLog.PrintError("'%s' is no archive (.tev), nothing to decompile!\n", szFile);
        return false;
    }
    if (!pInputs->IsWhole()) {
        ConsoleLog.PrintError("No source is written!\n");
        return false;
    }
    if (pFile->getTableCount() < 1) {
        ConsoleLog.PrintError("'%s' holds no table, no source is written!\n", szFile);
        return false;
    }
    if (!line.writesFiles()) {
        // --check: the archive was loaded and checked; no source is written.
        return true;
    }
    pInputs->SayWhenNoKeyList();
    char szName[NAME_SIZE];
    if (!copyPath(szName, NAME_SIZE, line.szOut[0] != '\0' ? line.szOut : szFile)) {
        return false;
    }
    cutExtension(szName);
    return writeSources(pFile, szName, pInputs);
}

JobOutcome runDecompileJob(const CommandLine& line) {
    CRunInputs inputs(line);
    TevFile* pFile = new TevFile;
    inputs.Load(pFile, nullptr);
    const bool bDone = decompileArchive(pFile, line, &inputs);
    return finishJob(pFile, line, &inputs, bDone);
}
