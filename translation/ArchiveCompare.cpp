// Comparing a translation with its reference archive, and building the update of the
// translation: both walk the keys of each table in the order of their values, so that lists
// and new texts come in the order in which the sources hold them.
#include "translation/ArchiveCompare.h"

#include "archive/KeyOrder.h"
#include "platform/AsciiText.h"
#include "core/Log.h"
#include "names/KeyDatabase.h"
#include "translation/SourceMarks.h"
#include "translation/TableTexts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int cmpHashes(const void* p1, const void* p2) {
    const UInt32 nHash1 = *static_cast<const UInt32*>(p1);
    const UInt32 nHash2 = *static_cast<const UInt32*>(p2);
    return (nHash1 > nHash2) - (nHash1 < nHash2);
}

// The key hashes of one table, sorted, for the question whether the other archive's table
// holds a key. A missing table (null) holds none.
class HashSet {
public:
    explicit HashSet(const CKeyArray* pKeys) : _aHashes(nullptr), _nCount(0) {
        if (!pKeys || pKeys->_nCount == 0) {
            return;
        }
        _aHashes = new UInt32[pKeys->_nCount];
        for (UInt32 i = 0; i < pKeys->_nCount; ++i) {
            _aHashes[i] = pKeys->_pKeys[i]._nHash;
        }
        _nCount = pKeys->_nCount;
        qsort(_aHashes, _nCount, sizeof(UInt32), cmpHashes);
    }
    ~HashSet() { delete[] _aHashes; }
    HashSet(const HashSet&) = delete;
    HashSet& operator=(const HashSet&) = delete;

    bool Contains(UInt32 nHash) const {
        return _nCount > 0 && bsearch(&nHash, _aHashes, _nCount, sizeof(UInt32), cmpHashes);
    }

private:
    UInt32* _aHashes;  // owned, ascending
    UInt32 _nCount;
};

// The keys of one table that the other table does not hold, in the order of their values.
class KeyWalk {
public:
    KeyWalk(const CKeyArray* pKeys) : _pKeys(pKeys), _aOrder(nullptr) {
        if (pKeys) {
            _aOrder = sortKeysByValue(*pKeys);
        }
    }
    ~KeyWalk() { delete[] _aOrder; }
    KeyWalk(const KeyWalk&) = delete;
    KeyWalk& operator=(const KeyWalk&) = delete;

    UInt32 GetCount() const { return _pKeys ? _pKeys->_nCount : 0; }
    const KeyEntry& GetKey(UInt32 i) const { return _pKeys->_pKeys[_aOrder[i]._iKey]; }

private:
    const CKeyArray* _pKeys;
    KeyByValue* _aOrder;
};

// The keys of a pair of tables, either of which may be missing (-1): each table's hashes, to
// ask whether it holds a key, and its keys in the order of their values.
struct TablePairKeys {
    TablePairKeys(const TevFile* pRef, int iRef, const TevFile* pTrans, int iTrans)
        : _refSet(pRef->getKeys(iRef)),
          _transSet(pTrans->getKeys(iTrans)),
          _refWalk(pRef->getKeys(iRef)),
          _transWalk(pTrans->getKeys(iTrans)) {}

    const HashSet _refSet;
    const HashSet _transSet;
    const KeyWalk _refWalk;
    const KeyWalk _transWalk;
};

const char* tableName(const TevFile* pFile, int iTable) {
    return pFile->getTable(iTable)->_szName;
}

// The partner of table iTable of pFile among the tables of pOther not yet taken: the same
// name, else the same name without letter case; -1 when none.
int findPartner(const TevFile* pFile, int iTable, const TevFile* pOther, const int* aTaken) {
    const char* pszName = tableName(pFile, iTable);
    int iNoCase = -1;
    for (int i = 0; i < pOther->getTableCount(); ++i) {
        if (aTaken[i] >= 0) {
            continue;
        }
        if (strcmp(tableName(pOther, i), pszName) == 0) {
            return i;
        }
        if (iNoCase < 0 && EqualsNoCase(tableName(pOther, i), pszName)) {
            iNoCase = i;
        }
    }
    return iNoCase;
}

// "[NAME]" with the name the key list gives, or "[0x%08X]" with the key.
void printKeyLine(KeyDatabase* pNames, const char* pszWhat, UInt32 nHash) {
    const char* pszName = pNames ? pNames->getKeyName(nHash) : nullptr;
    if (pszName) {
        ConsolePrint("  %s: [%s]\n", pszWhat, pszName);
    } else {
        ConsolePrint("  %s: [0x%08X]\n", pszWhat, nHash);
    }
}

// Lists the keys of pWalk that pOther does not hold; returns how many there are.
UInt32 listKeysNotIn(const KeyWalk& walk, const HashSet& other, KeyDatabase* pNames,
                     const char* pszWhat) {
    UInt32 nMissing = 0;
    for (UInt32 i = 0; i < walk.GetCount(); ++i) {
        const UInt32 nHash = walk.GetKey(i)._nHash;
        if (!other.Contains(nHash)) {
            ++nMissing;
        }
    }
    if (nMissing == 0) {
        return 0;
    }
    for (UInt32 i = 0; i < walk.GetCount(); ++i) {
        const UInt32 nHash = walk.GetKey(i)._nHash;
        if (!other.Contains(nHash)) {
            printKeyLine(pNames, pszWhat, nHash);
        }
    }
    return nMissing;
}

// The totals of a comparison.
struct CompareCounts {
    UInt32 _nBoth;       // reference keys that the translation holds
    UInt32 _nOnlyRef;    // reference keys that it lacks
    UInt32 _nOnlyTrans;  // translation keys that the reference lacks
    UInt32 _nChanged;    // keys of both whose text the game changed since the old version
    int _nOneSided;      // tables that only one archive holds
};

const char* const NOT_TRANSLATED = "not yet translated";
const char* const GONE = "gone from the game";
const char* const CHANGED = "changed in the game";

// The keys of the reference's table that the translation holds and whose text differs from
// the old version's (--since), in the order of their values; listed when bList. Their count.
UInt32 countChangedKeys(const TevFile* pRef, int iRef, const TablePairKeys& keys,
                        const TevFile* pOld, KeyDatabase* pNames, bool bList) {
    const CTableTexts refTexts(pRef, iRef);
    const CTableTexts oldTexts(pOld, pOld->getTableId(tableName(pRef, iRef)));
    UInt32 nChanged = 0;
    for (UInt32 i = 0; i < refTexts.GetCount(); ++i) {
        const KeyText& text = refTexts.GetInValueOrder(i);
        const KeyText* pOldText = oldTexts.Find(text._nHash);
        if (refTexts.Find(text._nHash)->_pText == text._pText && pOldText &&
            keys._transSet.Contains(text._nHash) &&
            !equalTexts(text._pText, text._nChars, pOldText->_pText, pOldText->_nChars)) {
            ++nChanged;
            if (bList) {
                printKeyLine(pNames, CHANGED, text._nHash);
            }
        }
    }
    return nChanged;
}

// One pair of tables (either may be missing, -1): its line, then its missing and extra keys.
void compareTables(const TevFile* pRef, int iRef, const char* pszRef, const TevFile* pTrans,
                   int iTrans, const char* pszTrans, const TevFile* pOld, const char* pszOld,
                   KeyDatabase* pNames, CompareCounts* pCounts) {
    const TablePairKeys keys(pRef, iRef, pTrans, iTrans);
    if (iTrans < 0) {
        ConsolePrint("Table '%s': only in '%s', %u %s\n", tableName(pRef, iRef), pszRef,
                     keys._refWalk.GetCount(), NOT_TRANSLATED);
        ++pCounts->_nOneSided;
    } else if (iRef < 0) {
        ConsolePrint("Table '%s': only in '%s', %u %s\n", tableName(pTrans, iTrans), pszTrans,
                     keys._transWalk.GetCount(), GONE);
        ++pCounts->_nOneSided;
    } else {
        UInt32 nBoth = 0;
        for (UInt32 i = 0; i < keys._refWalk.GetCount(); ++i) {
            nBoth += keys._transSet.Contains(keys._refWalk.GetKey(i)._nHash) ? 1 : 0;
        }
        UInt32 nExtra = 0;
        for (UInt32 i = 0; i < keys._transWalk.GetCount(); ++i) {
            nExtra += keys._refSet.Contains(keys._transWalk.GetKey(i)._nHash) ? 0 : 1;
        }
        char szChanged[2 * MAX_PATH];
        szChanged[0] = '\0';
        if (pOld) {
            snprintf(szChanged, sizeof(szChanged), ", %u %s (since '%s')",
                     countChangedKeys(pRef, iRef, keys, pOld, pNames, false), CHANGED, pszOld);
        }
        ConsolePrint("Table '%s': %u in both, %u %s (only in '%s'), %u %s (only in '%s')%s\n",
                     tableName(pRef, iRef), nBoth, keys._refWalk.GetCount() - nBoth, NOT_TRANSLATED,
                     pszRef, nExtra, GONE, pszTrans, szChanged);
        pCounts->_nBoth += nBoth;
    }
    pCounts->_nOnlyRef += listKeysNotIn(keys._refWalk, keys._transSet, pNames, NOT_TRANSLATED);
    pCounts->_nOnlyTrans += listKeysNotIn(keys._transWalk, keys._refSet, pNames, GONE);
    if (pOld && iRef >= 0 && iTrans >= 0) {
        pCounts->_nChanged += countChangedKeys(pRef, iRef, keys, pOld, pNames, true);
    }
}

// The value of key entry pKey in table iTable, whole, and its length.
const TevChar* keyValue(const TevFile* pFile, int iTable, const KeyEntry& key, UInt32* pnChars) {
    const CDataArray* pData = pFile->getData(iTable);
    const UInt32 iStart = static_cast<UInt32>(key._pValue - pData->_pData);
    *pnChars = valueLength(key._pValue, pData->_nCount - iStart);
    return key._pValue;
}

// One table of the update: the translation's values (those the reference lacks marked as gone),
// then the reference's values that the translation lacks, marked as new. Either table may be
// missing (-1).
void addUpdateTable(TevFile* pUpdate, const TevFile* pRef, int iRef, const TevFile* pTrans,
                    int iTrans) {
    const char* pszName = iTrans >= 0 ? tableName(pTrans, iTrans) : tableName(pRef, iRef);
    const TablePairKeys keys(pRef, iRef, pTrans, iTrans);

    UInt32 nKeys = keys._transWalk.GetCount();
    UInt32 nChars = 0;
    for (UInt32 i = 0; i < keys._transWalk.GetCount(); ++i) {
        UInt32 nValue = 0;
        keyValue(pTrans, iTrans, keys._transWalk.GetKey(i), &nValue);
        nChars += nValue + 1;
    }
    for (UInt32 i = 0; i < keys._refWalk.GetCount(); ++i) {
        if (!keys._transSet.Contains(keys._refWalk.GetKey(i)._nHash)) {
            UInt32 nValue = 0;
            keyValue(pRef, iRef, keys._refWalk.GetKey(i), &nValue);
            nChars += nValue + 1;
            ++nKeys;
        }
    }

    const int iTable = pUpdate->addTable(pszName);
    if (iTable < 0 || !pUpdate->reserveTable(iTable, nKeys, nChars)) {
        return;
    }
    for (UInt32 i = 0; i < keys._transWalk.GetCount(); ++i) {
        const KeyEntry& key = keys._transWalk.GetKey(i);
        UInt32 nValue = 0;
        const TevChar* pValue = keyValue(pTrans, iTrans, key, &nValue);
        pUpdate->appendValue(
            iTable, key._nHash, pValue, nValue,
            keys._refSet.Contains(key._nHash) ? nullptr : SOURCE_MARK_GONE);
    }
    // Only the first of the new texts is marked: the mark heads them all.
    bool bFirstNew = true;
    for (UInt32 i = 0; i < keys._refWalk.GetCount(); ++i) {
        const KeyEntry& key = keys._refWalk.GetKey(i);
        if (!keys._transSet.Contains(key._nHash)) {
            UInt32 nValue = 0;
            const TevChar* pValue = keyValue(pRef, iRef, key, &nValue);
            pUpdate->appendValue(iTable, key._nHash, pValue, nValue,
                                 bFirstNew ? SOURCE_MARK_NEW : nullptr);
            bFirstNew = false;
        }
    }
    pUpdate->sortKeys(iTable);
}

}  // namespace

void pairTables(const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                const char* pszTrans, TablePairs* pPairs, bool bSay) {
    for (int i = 0; i < TEV_MAX_TABLES; ++i) {
        pPairs->_aRefToTrans[i] = -1;
        pPairs->_aTransToRef[i] = -1;
    }
    // Exact names first, so that a table named like another only without case pairs last.
    for (int bNoCase = 0; bNoCase < 2; ++bNoCase) {
        for (int i = 0; i < pRef->getTableCount(); ++i) {
            if (pPairs->_aRefToTrans[i] >= 0) {
                continue;
            }
            const int iTrans = findPartner(pRef, i, pTrans, pPairs->_aTransToRef);
            if (iTrans < 0 || (!bNoCase && strcmp(tableName(pRef, i), tableName(pTrans, iTrans)))) {
                continue;
            }
            pPairs->_aRefToTrans[i] = iTrans;
            pPairs->_aTransToRef[iTrans] = i;
            if (bNoCase && bSay) {
                ConsolePrint(
                    "Warning: Table '%s' of '%s' and table '%s' of '%s' differ only in "
                    "letter case, taken as one table!",
                    tableName(pRef, i), pszRef, tableName(pTrans, iTrans), pszTrans);
            }
        }
    }
}

bool compareArchives(const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                     const char* pszTrans, KeyDatabase* pNames, const TevFile* pOld,
                     const char* pszOld) {
    TablePairs pairs;
    pairTables(pRef, pszRef, pTrans, pszTrans, &pairs);
    CompareCounts counts = {0, 0, 0, 0, 0};
    for (int i = 0; i < pRef->getTableCount(); ++i) {
        compareTables(pRef, i, pszRef, pTrans, pairs._aRefToTrans[i], pszTrans, pOld, pszOld,
                      pNames, &counts);
    }
    for (int i = 0; i < pTrans->getTableCount(); ++i) {
        if (pairs._aTransToRef[i] < 0) {
            compareTables(pRef, -1, pszRef, pTrans, i, pszTrans, pOld, pszOld, pNames, &counts);
        }
    }
    const UInt32 nRefKeys = counts._nBoth + counts._nOnlyRef;
    const double dCovered = nRefKeys > 0 ? 100.0 * counts._nBoth / nRefKeys : 100.0;
    char szChanged[64];
    szChanged[0] = '\0';
    if (pOld) {
        snprintf(szChanged, sizeof(szChanged), ", %u %s", counts._nChanged, CHANGED);
    }
    ConsolePrint("Total: %u in both, %u %s, %u %s%s; '%s' covers %.1f%% of '%s'\n", counts._nBoth,
                 counts._nOnlyRef, NOT_TRANSLATED, counts._nOnlyTrans, GONE, szChanged, pszTrans,
                 dCovered, pszRef);
    return counts._nOnlyRef == 0 && counts._nOnlyTrans == 0 && counts._nOneSided == 0 &&
           counts._nChanged == 0;
}

bool sharesKeys(const TevFile* pOld, const TevFile* pNew) {
    for (int i = 0; i < pOld->getTableCount(); ++i) {
        const HashSet newKeys(pNew->getKeys(pNew->getTableId(tableName(pOld, i))));
        const CKeyArray* pKeys = pOld->getKeys(i);
        for (UInt32 k = 0; k < pKeys->_nCount; ++k) {
            if (newKeys.Contains(pKeys->_pKeys[k]._nHash)) {
                return true;
            }
        }
    }
    return false;
}

void buildUpdate(TevFile* pUpdate, const TevFile* pRef, const char* pszRef, const TevFile* pTrans,
                 const char* pszTrans) {
    TablePairs pairs;
    pairTables(pRef, pszRef, pTrans, pszTrans, &pairs);
    for (int i = 0; i < pTrans->getTableCount(); ++i) {
        addUpdateTable(pUpdate, pRef, pairs._aTransToRef[i], pTrans, i);
    }
    for (int i = 0; i < pRef->getTableCount(); ++i) {
        if (pairs._aRefToTrans[i] < 0) {
            addUpdateTable(pUpdate, pRef, i, pTrans, -1);
        }
    }
}
