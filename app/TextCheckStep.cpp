// The checks of a translation's texts against the game's archive as a step of --compare,
// --update and --check --ref: the families of the command line, and the source line of each
// text that a warning is about.
#include "app/Jobs.h"

#include "archive/TevFile.h"
#include "core/ProblemLines.h"
#include "translation/ArchiveTextChecks.h"

namespace {

// "  at PATH:LINE" of the label of the text, when its lines were kept.
void printLabelPlace(void* pContext, int, const KeyEntry& key) {
    const TevFile* pTrans = static_cast<const TevFile*>(pContext);
    const char* pszPath = nullptr;
    UInt32 nLine = 0;
    if (pTrans->getSourceLine(key._pValue, &pszPath, &nLine)) {
        PrintLocation(pszPath, nLine);
    }
}

}  // namespace

unsigned checkTexts(const TevFile* pRef, TevFile* pTrans, const CommandLine& line) {
    // The labels are named by the translation's key database, which the run loaded.
    const ArchiveTextCheck check = {line.nTextChecks, pTrans->getKeyDatabase(), &printLabelPlace,
                                    pTrans};
    return checkArchiveTexts(pRef, pTrans, check);
}
