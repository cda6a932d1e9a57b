// The same-file rule of a run's inputs and outputs.
#include "app/RunFiles.h"

#include "core/FileAccess.h"
#include "core/Log.h"

#include <cstdio>

CRunFiles::CRunFiles() : _nKept(0) {}

bool CRunFiles::AddInput(const char* pszPath, bool bKeep) {
    if (!isNew(pszPath, false, nullptr)) {
        return false;
    }
    if (bKeep) {
        keep(pszPath, false);
    }
    return true;
}

bool CRunFiles::AddOutput(const char* pszPath, bool bKeep, const char* pszAllowed) {
    if (!isNew(pszPath, true, pszAllowed)) {
        return false;
    }
    if (bKeep) {
        keep(pszPath, true);
    }
    return true;
}

// An input meets only the outputs kept; an output meets every file kept.
bool CRunFiles::isNew(const char* pszPath, bool bOutput, const char* pszAllowed) const {
    for (int i = 0; i < _nKept; ++i) {
        const char* pszKept = _aszPaths[i];
        // An input is tested only against kept outputs, so reading the same file twice is allowed.
        if (!bOutput && !_abOutput[i]) {
            continue;
        }
        // A kept input that is the same file as pszAllowed is passed over. This lets --writekeys
        // replace the key list it read whole.
        if (!_abOutput[i] && pszAllowed && isSameFile(pszKept, pszAllowed)) {
            continue;
        }
        if (isSameFile(pszPath, pszKept)) {
            // The error always names the output first. When a new input meets a kept output, the
            // kept path is the output and the new one is called the input.
            const char* pszOutput = bOutput ? pszPath : pszKept;
            const char* pszOther = bOutput ? pszKept : pszPath;
            const bool bOtherIsOutput = bOutput && _abOutput[i];
            ConsoleLog.PrintError("Output '%s' is the same file as the %s '%s', nothing is "
                                  "written!\n",
                                  pszOutput, bOtherIsOutput ? "output" : "input", pszOther);
            return false;
        }
    }
    return true;
}

void CRunFiles::keep(const char* pszPath, bool bOutput) {
    // After MAX_KEPT (8) entries, further paths are not kept, so later entries are not tested
    // against them.
    if (_nKept < MAX_KEPT) {
        snprintf(_aszPaths[_nKept], MAX_PATH, "%s", pszPath);
        _abOutput[_nKept] = bOutput;
        ++_nKept;
    }
}
