// The inputs of a run, read in the order the tool has always read them: the archive, the
// game's archive, the key list, the mission list.
#include "app/RunInputs.h"

#include "app/ListsBeside.h"
#include "app/Paths.h"
#include "archive/MissionNames.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/Report.h"
#include "names/KeyDatabase.h"

#include <cstring>

namespace {

bool isMissing(UInt32 nError) {
    return nError == ERROR_FILE_NOT_FOUND || nError == ERROR_PATH_NOT_FOUND;
}

// Looks at an input list before it is read: 0 when it can be opened (its size in *pnBytes),
// the open's error code otherwise. A list that exists but cannot be opened, or whose size
// cannot be read, is printed as a failed read with its reason.
UInt32 probeInput(const char* pszName, UInt32* pnBytes) {
    *pnBytes = 0;
    HANDLE hFile = _INVALID_HANDLE;
    UInt32 nError = openFileHandle(&hFile, pszName, FILE_MODE_READ);
    if (nError == 0 && hFile != _INVALID_HANDLE) {
        DWORD nSizeHigh = 0;
        *pnBytes = GetFileSize(hFile, &nSizeHigh);
        if ((*pnBytes == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || nSizeHigh != 0) {
            nError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
        }
        CloseHandle(hFile);
    } else if (nError == 0) {
        nError = ERROR_GEN_FAILURE;
    }
    if (nError != 0 && !isMissing(nError)) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszName);
        PrintReason(nError);
    }
    return nError;
}

}  // namespace

CRunInputs::CRunInputs(const CommandLine& line)
    : _line(line), _bWhole(true), _bKeysRead(false), _bKeysFound(false),
      _damage{false, 0, 0}, _referenceDamage{false, 0, 0}, _sinceDamage{false, 0, 0} {
    _szKeys[0] = '\0';
    _szMissions[0] = '\0';
}

void CRunInputs::Load(TevFile* pFile, TevFile* pReference, TevFile* pSince) {
    const char* szFile = _line.szFile;
    if (isArchiveInput(szFile)) {
        Take(_files.AddInput(szFile, true));
        const bool bOpened = _line.writesFiles() ? VERIFY(pFile->openFile(szFile))
                                                 : pFile->openFileToRead(szFile);
        Take(bOpened && pFile->wasReadWhole());
        _damage = getArchiveDamage(pFile);
    }
    if (pReference) {
        _referenceDamage = loadGameArchive(pReference, _line.szReference);
    }
    if (pSince) {
        _sinceDamage = loadGameArchive(pSince, _line.szSince);
    }
    loadLists(pFile);
}

// Only a bare name is looked for beside the input: a path says where the list is.
const char* CRunInputs::locateList(const char* pszName, const char* pszWhat, char* pszFound) {
    bool bBeside = false;
    if (strpbrk(pszName, "/\\") == nullptr &&
        findListBeside(pszName, _line.szFile, pszFound, PATH_SIZE, &bBeside) && bBeside) {
        ConsolePrint("No '%s' in the working folder: the %s beside the input is read, '%s'\n",
                     pszName, pszWhat, pszFound);
        return pszFound;
    }
    return pszName;
}

void CRunInputs::SayWhenNoKeyList() const {
    if (_bKeysFound) {
        return;
    }
    char szPrefix[PATH_SIZE];
    besideInputPrefix(_line.szFile, szPrefix, sizeof(szPrefix));
    if (strpbrk(_line.szKeys, "/\\") != nullptr) {
        ConsolePrint("No key list found: '%s' is not there; keys are written as numbers\n",
                     _line.szKeys);
    } else if (szPrefix[0] != '\0') {
        ConsolePrint("No key list found: '%s' is neither in the working folder nor in '%s' "
                     "beside the input; keys are written as numbers\n",
                     _line.szKeys, szPrefix);
    } else {
        ConsolePrint("No key list found: '%s' is not in the working folder; keys are written "
                     "as numbers\n",
                     _line.szKeys);
    }
}

ArchiveDamage CRunInputs::loadGameArchive(TevFile* pArchive, const char* pszPath) {
    ConsolePrint("Opening '%s'\n", pszPath);
    Take(_files.AddInput(pszPath, true));
    // The game's archives are only ever read: a missing one is not created.
    Take(pArchive->openFileToRead(pszPath) && pArchive->wasReadWhole());
    return getArchiveDamage(pArchive);
}

void CRunInputs::loadLists(TevFile* pFile) {
    const char* szKeys = locateList(_line.szKeys, "key list", _szKeys);
    UInt32 nKeyBytes = 0;
    const UInt32 nKeysError = probeInput(szKeys, &nKeyBytes);
    _bKeysFound = nKeysError == 0;
    if (nKeysError == 0) {
        // An empty list loads nothing; any other list that does not load was not read.
        _bKeysRead = pFile->loadKeys(szKeys) || nKeyBytes == 0;
        Take(_bKeysRead && _files.AddInput(szKeys, true));
    } else if (!isMissing(nKeysError)) {
        Take(false);
    }
    const char* szMissions = locateList(_line.szMissions, "mission list", _szMissions);
    UInt32 nMissionBytes = 0;
    const UInt32 nMissionsError = probeInput(szMissions, &nMissionBytes);
    if (nMissionsError == 0) {
        Take(VERIFY(MissionNames::loadNames(szMissions)) && _files.AddInput(szMissions, true));
    } else if (!isMissing(nMissionsError)) {
        Take(false);
    }
    if (_line.writesFiles() && _line.szWriteKeys[0] != '\0') {
        Take(_files.AddOutput(_line.szWriteKeys, true, _bKeysRead ? szKeys : nullptr));
    }
}

void CRunInputs::RefuseDamaged(const char* pszRefused) {
    const bool bReference = reportArchiveDamage(_referenceDamage, _line.szReference, pszRefused);
    const bool bSince = reportArchiveDamage(_sinceDamage, _line.szSince, pszRefused);
    const bool bInput = reportArchiveDamage(_damage, _line.szFile, pszRefused);
    // Said once: the run's end repeats nothing.
    _damage.bDamaged = false;
    Take(!bReference && !bSince && !bInput);
}

bool CRunInputs::KeepDamageLine() {
    if (!_damage.bDamaged) {
        return true;
    }
    keepDamageLine(_damage, _line.szFile,
                   _line.writesFiles() ? "the sources hold only what could be read"
                                       : "what is shown is only what could be read");
    return false;
}

bool CRunInputs::WriteKeyList(TevFile* pFile) {
    const char* szWriteKeys = _line.szWriteKeys;
    if (!_line.writesFiles() || szWriteKeys[0] == '\0') {
        return true;
    }
    if (!_bWhole) {
        ConsoleLog.PrintError("'%s' is not written!\n", szWriteKeys);
        return false;
    }
    return VERIFY(pFile->getKeyDatabase()->writeFile(szWriteKeys));
}

bool CRunInputs::TakeArchiveOutput(char* szOut) {
    memcpy(szOut, _line.szOut, PATH_SIZE);
    if (!_bWhole || (_line.writesFiles() &&
                     ((szOut[0] == '\0' && !makeArchiveName(szOut, _line.szFile)) ||
                      !_files.AddOutput(szOut, true, nullptr)))) {
        ConsoleLog.PrintError("No archive is written!\n");
        Take(false);
        return false;
    }
    return true;
}
