// The PO import: the reader's entries in the file's order, so that a file that the export
// wrote gives the translation's table back in its own order, its keys sorted as a compiled
// table's are.
#include "translation/PoImport.h"

#include "archive/TevFile.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/SourceEncoding.h"
#include "names/KeyDatabase.h"
#include "translation/PoReader.h"

#include <cstdlib>
#include <cstring>

namespace {

// The key that a context names: "0x" and one to eight hexadecimal digits give it as a number,
// the way the export writes keys without a name; anything else is a label, hashed as the
// compiler hashes labels. *pbName tells which.
UInt32 contextKey(const char* pszContext, bool* pbName) {
    if ((pszContext[0] == '0') && (pszContext[1] == 'x' || pszContext[1] == 'X')) {
        const size_t nDigits = strlen(pszContext + 2);
        const bool bHex = nDigits >= 1 && nDigits <= 8 &&
                          strspn(pszContext + 2, "0123456789abcdefABCDEF") == nDigits;
        if (bHex) {
            *pbName = false;
            return static_cast<UInt32>(strtoul(pszContext + 2, nullptr, 16));
        }
    }
    *pbName = true;
    return hashKeyName(pszContext);
}

// An entry's key, for the search of keys that two entries name.
struct EntryKey {
    UInt32 nHash;
    UInt32 iEntry;
};

int cmpEntryKeys(const void* p1, const void* p2) {
    const EntryKey* pKey1 = static_cast<const EntryKey*>(p1);
    const EntryKey* pKey2 = static_cast<const EntryKey*>(p2);
    if (pKey1->nHash != pKey2->nHash) {
        return pKey1->nHash < pKey2->nHash ? -1 : 1;
    }
    return (pKey1->iEntry > pKey2->iEntry) - (pKey1->iEntry < pKey2->iEntry);
}

// Marks in abSecond each entry whose key an earlier entry names already, with a warning.
void findSecondEntries(const CPoReader& reader, const UInt32* aHashes, const char* pszPath,
                       const char* pszTable, bool* abSecond) {
    const UInt32 nEntries = reader.getEntryCount();
    EntryKey* aKeys = new EntryKey[nEntries ? nEntries : 1];
    for (UInt32 i = 0; i < nEntries; ++i) {
        aKeys[i].nHash = aHashes[i];
        aKeys[i].iEntry = i;
        abSecond[i] = false;
    }
    qsort(aKeys, nEntries, sizeof(EntryKey), cmpEntryKeys);
    for (UInt32 i = 1; i < nEntries; ++i) {
        if (aKeys[i].nHash != aKeys[i - 1].nHash) {
            continue;
        }
        const UInt32 iEntry = aKeys[i].iEntry;
        char szName[256];
        ConsolePrint("Warning: Key '%s' of table '%s' is named by a PO entry before (line %u), "
                     "the first entry is kept!",
                     textForConsole(reader.getContext(iEntry), szName, sizeof(szName)),
                     pszTable, static_cast<unsigned>(reader.getLine(aKeys[i - 1].iEntry)));
        PrintLocation(pszPath, reader.getLine(iEntry));
        abSecond[iEntry] = true;
        aKeys[i].iEntry = aKeys[i - 1].iEntry;
    }
    delete[] aKeys;
}

}  // namespace

bool importPoFile(TevFile* pArchive, const char* pszPath, const char* pszTable, bool bUseFuzzy,
                  TevFile* pGame) {
    ConsolePrint("Compiling %s", pszTable);
    CPoReader reader;
    if (!reader.readFile(pszPath)) {
        return false;
    }
    const UInt32 nEntries = reader.getEntryCount();
    UInt32 nChars = 0;
    for (UInt32 i = 0; i < nEntries; ++i) {
        nChars += TevCharStrlen(reader.getSource(i)) + TevCharStrlen(reader.getTranslation(i)) + 1;
    }
    const int iTable = pArchive->addTable(pszTable);
    if (iTable < 0) {
        // Left out with a warning, as a compiled table whose name does not fit.
        PrintLocation(pszPath, 1);
        return true;
    }
    if (!pArchive->reserveTable(iTable, nEntries, nChars + 1)) {
        return false;
    }
    const int iGameTable = pGame ? pGame->addTable(pszTable) : -1;
    if (iGameTable >= 0 && !pGame->reserveTable(iGameTable, nEntries, nChars + 1)) {
        return false;
    }
    UInt32* aHashes = new UInt32[nEntries ? nEntries : 1];
    for (UInt32 i = 0; i < nEntries; ++i) {
        bool bName = false;
        aHashes[i] = contextKey(reader.getContext(i), &bName);
        if (bName) {
            pArchive->getKeyDatabase()->addKey(reader.getContext(i));
        }
    }
    bool* abSecond = new bool[nEntries ? nEntries : 1];
    findSecondEntries(reader, aHashes, pszPath, pszTable, abSecond);
    UInt32 nTranslated = 0;
    UInt32 nFuzzy = 0;
    UInt32 nUntranslated = 0;
    for (UInt32 i = 0; i < nEntries; ++i) {
        const TevChar* pTranslation = reader.getTranslation(i);
        const bool bTranslated = pTranslation[0] != 0;
        const bool bFuzzy = bTranslated && reader.isFuzzy(i);
        nTranslated += bTranslated && !bFuzzy ? 1 : 0;
        nFuzzy += bFuzzy ? 1 : 0;
        nUntranslated += bTranslated ? 0 : 1;
        const TevChar* pText = bTranslated && (!bFuzzy || bUseFuzzy) ? pTranslation
                                                                    : reader.getSource(i);
        // An empty text gives no key, as an empty value of a source gives none.
        if (pText[0] != 0 && !abSecond[i]) {
            pArchive->appendValue(iTable, aHashes[i], pText, TevCharStrlen(pText),
                                  nullptr);
            const TevChar* pSource = reader.getSource(i);
            if (iGameTable >= 0 && pSource[0] != 0) {
                pGame->appendValue(iGameTable, aHashes[i], pSource, TevCharStrlen(pSource),
                                   nullptr);
            }
        }
    }
    delete[] abSecond;
    delete[] aHashes;
    pArchive->sortKeys(iTable);
    if (iGameTable >= 0) {
        pGame->sortKeys(iGameTable);
    }
    ConsolePrint("Table '%s': %u translated, %u fuzzy, %u untranslated", pszTable,
                 static_cast<unsigned>(nTranslated), static_cast<unsigned>(nFuzzy),
                 static_cast<unsigned>(nUntranslated));
    return true;
}
