#pragma once
// The files of one run, for the rule that no output replaces an input of the run or another
// of its outputs: inputs and outputs are entered before anything is written, and an output
// that is the same file as an entry before it is refused with an error naming both.

#include "platform/Win32.h"

class CRunFiles {
public:
    CRunFiles();
    CRunFiles(const CRunFiles&) = delete;
    CRunFiles& operator=(const CRunFiles&) = delete;

    // Enters a file that the run reads; bKeep keeps it for the outputs entered later. False,
    // with the error printed, when it is an output entered before.
    bool AddInput(const char* pszPath, bool bKeep);
    // Enters a file that the run writes; bKeep keeps it for the entries made later. False,
    // with the error printed, when it is an input or output entered before, except for the
    // input pszAllowed (the key list that --writekeys replaces after reading it whole).
    bool AddOutput(const char* pszPath, bool bKeep, const char* pszAllowed);

private:
    static const int MAX_KEPT = 8;

    bool isNew(const char* pszPath, bool bOutput, const char* pszAllowed) const;
    void keep(const char* pszPath, bool bOutput);

    char _aszPaths[MAX_KEPT][MAX_PATH];  // the files kept
    bool _abOutput[MAX_KEPT];            // each one an output
    int _nKept;
};
