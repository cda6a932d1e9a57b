#pragma once
// The line that says an archive is damaged: which archive, what its load left out, and what
// the run does about it.

#include "core/Types.h"

class TevFile;

// What the load of one archive left out, kept past the archive's destruction.
struct ArchiveDamage {
    bool bDamaged;         // the load gave a warning about damage
    UInt32 nTablesLeftOut;
    UInt32 nKeysLeftOut;
};

ArchiveDamage getArchiveDamage(const TevFile* pFile);

// Prints as an error that the archive pszPath is damaged, what was left out and pszOutcome.
// False, with nothing printed, when it is not damaged.
bool reportArchiveDamage(const ArchiveDamage& damage, const char* pszPath,
                         const char* pszOutcome);

// The line of a damaged archive that a job salvaged what it could from: kept until the run's
// last line, so that no script takes the salvage for the whole archive.
void keepDamageLine(const ArchiveDamage& damage, const char* pszPath, const char* pszOutcome);
// Prints the line kept, if any, and forgets it; true when there was one.
bool printKeptDamageLine();
