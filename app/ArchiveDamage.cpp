// The line that says an archive is damaged. It ends a run that salvaged what it could, so that
// no script takes that for the whole archive, and it names the archive that a run refuses.
#include "app/ArchiveDamage.h"

#include "archive/TevFile.h"
#include "core/Log.h"
#include "platform/Win32.h"

#include <cstdio>

namespace {

// The line kept for the run's end.
struct KeptLine {
    ArchiveDamage damage;
    char szPath[MAX_PATH];
    const char* pszOutcome;  // a text of the program's own
};

KeptLine s_kept = {{false, 0, 0}, "", nullptr};

}  // namespace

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

void keepDamageLine(const ArchiveDamage& damage, const char* pszPath, const char* pszOutcome) {
    s_kept.damage = damage;
    snprintf(s_kept.szPath, sizeof(s_kept.szPath), "%s", pszPath);
    s_kept.pszOutcome = pszOutcome;
}

bool printKeptDamageLine() {
    const bool bPrinted = reportArchiveDamage(s_kept.damage, s_kept.szPath, s_kept.pszOutcome);
    s_kept.damage.bDamaged = false;
    return bPrinted;
}
