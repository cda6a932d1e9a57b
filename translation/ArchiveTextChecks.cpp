// Checking the texts of two archives key by key: the translation's keys in the order of its
// values, each looked up among the game's keys of the partner table by a sorted hash index.
#include "translation/ArchiveTextChecks.h"

#include "translation/ArchiveCompare.h"
#include "archive/KeyOrder.h"
#include "archive/TevFile.h"
#include "names/KeyDatabase.h"
#include "translation/TextChecks.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A key of the game's table with its place in the key array.
struct HashPlace {
    UInt32 _nHash;
    UInt32 _iKey;
};

// Ascending hashes; among equal hashes (a damaged or colliding table) the first key wins.
int cmpHashPlaces(const void* p1, const void* p2) {
    const HashPlace& place1 = *static_cast<const HashPlace*>(p1);
    const HashPlace& place2 = *static_cast<const HashPlace*>(p2);
    if (place1._nHash != place2._nHash) {
        return place1._nHash < place2._nHash ? -1 : 1;
    }
    return (place1._iKey > place2._iKey) - (place1._iKey < place2._iKey);
}

// The game's keys of one table by hash. A loaded table is sorted as the file had it, which a
// damaged file need not have, so the index sorts for itself.
class HashIndex {
public:
    explicit HashIndex(const CKeyArray& keys) : _aPlaces(new HashPlace[keys._nCount + 1]), _nCount(keys._nCount) {
        for (UInt32 i = 0; i < _nCount; ++i) {
            _aPlaces[i]._nHash = keys._pKeys[i]._nHash;
            _aPlaces[i]._iKey = i;
        }
        qsort(_aPlaces, _nCount, sizeof(HashPlace), cmpHashPlaces);
    }
    ~HashIndex() { delete[] _aPlaces; }
    HashIndex(const HashIndex&) = delete;
    HashIndex& operator=(const HashIndex&) = delete;

    // The first key with the hash, or -1.
    Int32 Find(UInt32 nHash) const {
        UInt32 iLow = 0;
        UInt32 iHigh = _nCount;
        while (iLow < iHigh) {
            const UInt32 iMiddle = iLow + (iHigh - iLow) / 2;
            if (_aPlaces[iMiddle]._nHash < nHash) {
                iLow = iMiddle + 1;
            } else {
                iHigh = iMiddle;
            }
        }
        return iLow < _nCount && _aPlaces[iLow]._nHash == nHash
                   ? static_cast<Int32>(_aPlaces[iLow]._iKey)
                   : -1;
    }

private:
    HashPlace* _aPlaces;  // owned, ascending
    UInt32 _nCount;
};

// The value of a key entry and its length, never past its table's characters.
const TevChar* keyText(const TevFile* pFile, int iTable, const KeyEntry& key, UInt32* pnChars) {
    const CDataArray* pData = pFile->getData(iTable);
    const UInt32 iStart = static_cast<UInt32>(key._pValue - pData->_pData);
    *pnChars = valueLength(key._pValue, pData->_nCount - iStart);
    return key._pValue;
}

// What the warning hook and the label namer need to name the text being checked.
struct LocateContext {
    const ArchiveTextCheck* _pCheck;
    int _iTable;
    const KeyEntry* _pKey;
    char _szHash[16];  // "0x%08X" of a key that the names lack
};

const char* nameLabel(void* pContext) {
    LocateContext* pLocate = static_cast<LocateContext*>(pContext);
    KeyDatabase* pNames = pLocate->_pCheck->_pNames;
    const char* pszName = pNames ? pNames->getKeyName(pLocate->_pKey->_nHash) : nullptr;
    if (!pszName) {
        snprintf(pLocate->_szHash, sizeof(pLocate->_szHash), "0x%08X", pLocate->_pKey->_nHash);
        pszName = pLocate->_szHash;
    }
    return pszName;
}

void locateText(void* pContext) {
    const LocateContext* pLocate = static_cast<const LocateContext*>(pContext);
    pLocate->_pCheck->_pfnLocate(pLocate->_pCheck->_pLocateContext, pLocate->_iTable,
                                 *pLocate->_pKey);
}

UInt32 checkTable(const TevFile* pRef, int iRef, const TevFile* pTrans, int iTrans,
                  CTextChecks* pChecks, LocateContext* pLocate) {
    const CKeyArray* pTransKeys = pTrans->getKeys(iTrans);
    if (pTransKeys->_nCount == 0) {
        return 0;
    }
    const CKeyArray* pRefKeys = pRef->getKeys(iRef);
    const HashIndex index(*pRefKeys);
    KeyByValue* aOrder = sortKeysByValue(*pTransKeys);
    const char* pszTable = pTrans->getTable(iTrans)->_szName;
    UInt32 nFindings = 0;
    for (UInt32 i = 0; i < pTransKeys->_nCount; ++i) {
        const KeyEntry& key = pTransKeys->_pKeys[aOrder[i]._iKey];
        const Int32 iRefKey = index.Find(key._nHash);
        if (iRefKey < 0) {
            continue;
        }
        UInt32 nGame = 0;
        UInt32 nTrans = 0;
        const TevChar* pGame = keyText(pRef, iRef, pRefKeys->_pKeys[iRefKey], &nGame);
        const TevChar* pText = keyText(pTrans, iTrans, key, &nTrans);
        pLocate->_iTable = iTrans;
        pLocate->_pKey = &key;
        nFindings += pChecks->Check(pGame, nGame, pText, nTrans, pszTable, nullptr);
    }
    delete[] aOrder;
    return nFindings;
}

}  // namespace

UInt32 checkArchiveTexts(const TevFile* pRef, const TevFile* pTrans,
                         const ArchiveTextCheck& check) {
    if (check._nFamilies == 0) {
        return 0;
    }
    TablePairs pairs;
    pairTables(pRef, "", pTrans, "", &pairs, false);
    CTextChecks checks;
    checks.SetFamilies(check._nFamilies);
    LocateContext locate = {&check, -1, nullptr, ""};
    checks.SetLabelNamer(&nameLabel, &locate);
    if (check._pfnLocate) {
        checks.SetWarningHook(&locateText, &locate);
    }
    UInt32 nFindings = 0;
    for (int i = 0; i < pTrans->getTableCount(); ++i) {
        const int iRef = pairs._aTransToRef[i];
        if (iRef >= 0) {
            nFindings += checkTable(pRef, iRef, pTrans, i, &checks, &locate);
        }
    }
    return nFindings;
}
