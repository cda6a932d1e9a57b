// The line that says an archive is damaged. It ends a run that salvaged what it could, so that
// no script takes that for the whole archive, and it names the archive that a run refuses.
#include "app/ArchiveDamage.h"

#include "archive/TevFile.h"
#include "core/Log.h"

ArchiveDamage getArchiveDamage(const TevFile* pFile) {
    return ArchiveDamage{pFile->isDamaged(), pFile->getTablesLeftOut(), pFile->getKeysLeftOut()};
}

bool reportArchiveDamage(const ArchiveDamage& damage, const char* pszPath,
                         const char* pszOutcome) {
    if (!damage.bDamaged) {
        return false;
    }
    ConsoleLog.PrintError("'%s' is damaged (tables left out: %u, keys left out: %u), %s!\n",
                          pszPath, damage.nTablesLeftOut, damage.nKeysLeftOut, pszOutcome);
    return true;
}
