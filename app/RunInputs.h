#pragma once
// What every job reads before its work: the archive that it was given, the game's archive of
// --compare and --update, the key list and the mission list; and the rule that no output
// replaces an input, with the run's files entered as they are met.

#include "app/ArchiveDamage.h"
#include "app/CommandLine.h"
#include "app/RunFiles.h"

class TevFile;

class CRunInputs {
public:
    explicit CRunInputs(const CommandLine& line);
    CRunInputs(const CRunInputs&) = delete;
    CRunInputs& operator=(const CRunInputs&) = delete;

    // Loads into pFile the input archive (when the input's name ends in ".tev" or its header
    // is an archive's), into pReference, unless null, the game's archive, and into pSince,
    // unless null, the game's archive of --since; then the key list into pFile and the mission
    // list, when their files exist in the working folder or beside the input; then enters the
    // key list that --writekeys writes. A job that writes nothing creates no file for a
    // missing archive, whatever the answer to its report.
    void Load(TevFile* pFile, TevFile* pReference, TevFile* pSince = nullptr);

    // Before keys are named: when no key list was read, one line says so and where it was
    // looked for, since every key is then written as a number.
    void SayWhenNoKeyList() const;

    // Whether every input so far was read whole and no output would replace an input: only
    // then is anything written.
    bool IsWhole() const { return _bWhole; }
    // Takes the result of a further read or entry; false makes the run incomplete.
    void Take(bool bWhole) { _bWhole = bWhole && _bWhole; }
    CRunFiles* GetFiles() { return &_files; }
    // The archive that a compiling job writes: --out, or the input's name with ".tev", into
    // szOut of PATH_SIZE bytes, entered as an output when the job writes files. False, with
    // the run made incomplete and "No archive is written!" said, when the inputs were not
    // read whole or the archive may not be written.
    bool TakeArchiveOutput(char* szOut);

    // A comparison or an update refuses a damaged archive, since it would take what is
    // missing for texts the translation lacks: each damaged one is named with pszRefused (what
    // the run then does not do) and the run is incomplete.
    void RefuseDamaged(const char* pszRefused);
    // Any other job salvages what it can from a damaged input archive and fails: the line that
    // says so is kept for the run's end. False when the input archive was damaged.
    bool KeepDamageLine();

    // Writes the key list of --writekeys from pFile's key database, when the run writes
    // files; an incomplete run writes none and says so. True when nothing failed.
    bool WriteKeyList(TevFile* pFile);

private:
    ArchiveDamage loadGameArchive(TevFile* pArchive, const char* pszPath);
    void loadLists(TevFile* pFile);
    // The list pszName, or the one beside the input (in pszFound) when the working folder
    // has none, with a line that says which one is read.
    const char* locateList(const char* pszName, const char* pszWhat, char* pszFound);

    const CommandLine& _line;
    CRunFiles _files;
    bool _bWhole;
    bool _bKeysRead;  // the key list was read, so --writekeys may replace it
    bool _bKeysFound;  // a key list was there to read
    char _szKeys[PATH_SIZE];      // the key list read: --keys, or the one beside the input
    char _szMissions[PATH_SIZE];  // the mission list read, as the key list
    ArchiveDamage _damage;           // of the input archive
    ArchiveDamage _referenceDamage;  // of the game's archive
    ArchiveDamage _sinceDamage;      // of the game's archive of --since
};
