// The PO export. The entries of a table come in the order of the translation's values, as
// its decompiled source holds them, then the game's keys that the translation lacks in the
// order of the game's values, then the obsolete entries; without a translation, the game's
// values in their order. So an import gives the translation's table back in its own order.
#include "translation/PoExport.h"

#include "translation/ArchiveCompare.h"
#include "archive/KeyOrder.h"
#include "archive/MissionNames.h"
#include "archive/TableFileNames.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/OutputFile.h"
#include "core/ProblemLines.h"
#include "names/KeyDatabase.h"
#include "translation/PoWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A key's hash and where its value starts.
struct HashedValue {
    UInt32 nHash;
    const TevChar* pValue;
};

int cmpHashedValues(const void* p1, const void* p2) {
    const HashedValue* pValue1 = static_cast<const HashedValue*>(p1);
    const HashedValue* pValue2 = static_cast<const HashedValue*>(p2);
    if (pValue1->nHash != pValue2->nHash) {
        return pValue1->nHash < pValue2->nHash ? -1 : 1;
    }
    return pValue1->pValue < pValue2->pValue ? -1 : (pValue1->pValue > pValue2->pValue ? 1 : 0);
}

// The values of one table by key, whatever order the table's keys stand in; a missing table
// holds none.
class ValueIndex {
public:
    ValueIndex(const TevFile* pFile, int iTable) : _aValues(nullptr), _nCount(0) {
        const CKeyArray* pKeys = pFile && iTable >= 0 ? pFile->getKeys(iTable) : nullptr;
        if (!pKeys || pKeys->_nCount == 0) {
            return;
        }
        _aValues = new HashedValue[pKeys->_nCount];
        for (UInt32 i = 0; i < pKeys->_nCount; ++i) {
            _aValues[i].nHash = pKeys->_pKeys[i]._nHash;
            _aValues[i].pValue = pKeys->_pKeys[i]._pValue;
        }
        _nCount = pKeys->_nCount;
        qsort(_aValues, _nCount, sizeof(HashedValue), cmpHashedValues);
    }
    ~ValueIndex() { delete[] _aValues; }
    ValueIndex(const ValueIndex&) = delete;
    ValueIndex& operator=(const ValueIndex&) = delete;

    // The value of a key (the first one, should the table hold the key twice), or null.
    const TevChar* Find(UInt32 nHash) const {
        UInt32 iLow = 0;
        UInt32 iHigh = _nCount;
        while (iLow < iHigh) {
            const UInt32 iMiddle = iLow + (iHigh - iLow) / 2;
            if (_aValues[iMiddle].nHash < nHash) {
                iLow = iMiddle + 1;
            } else {
                iHigh = iMiddle;
            }
        }
        return iLow < _nCount && _aValues[iLow].nHash == nHash ? _aValues[iLow].pValue : nullptr;
    }

private:
    HashedValue* _aValues;  // owned, by hash
    UInt32 _nCount;
};

// The keys of a table in the order of their values, each value once, as the source writer
// writes them: of keys that share a value, the first in the key array.
class ValueOrder {
public:
    ValueOrder(const TevFile* pFile, int iTable)
        : _pKeys(pFile && iTable >= 0 ? pFile->getKeys(iTable) : nullptr), _aOrder(nullptr),
          _nCount(0) {
        if (!_pKeys || _pKeys->_nCount == 0) {
            return;
        }
        _aOrder = sortKeysByValue(*_pKeys);
        for (UInt32 i = 0; i < _pKeys->_nCount; ++i) {
            if (_nCount == 0 || _aOrder[_nCount - 1]._pValue != _aOrder[i]._pValue) {
                _aOrder[_nCount++] = _aOrder[i];
            }
        }
    }
    ~ValueOrder() { delete[] _aOrder; }
    ValueOrder(const ValueOrder&) = delete;
    ValueOrder& operator=(const ValueOrder&) = delete;

    UInt32 GetCount() const { return _nCount; }
    const KeyEntry& GetKey(UInt32 i) const { return _pKeys->_pKeys[_aOrder[i]._iKey]; }

private:
    const CKeyArray* _pKeys;
    KeyByValue* _aOrder;  // owned
    UInt32 _nCount;
};

// The text that the older version had for a key whose text the game changed since, or null
// when the older version lacks the key or had the same text.
const TevChar* changedFrom(const ValueIndex& old, UInt32 nHash, const TevChar* pText) {
    const TevChar* pOld = old.Find(nHash);
    if (!pOld) {
        return nullptr;
    }
    UInt32 i = 0;
    while (pOld[i] != 0 && pOld[i] == pText[i]) {
        ++i;
    }
    return pOld[i] == pText[i] ? nullptr : pOld;
}

// A table's title as Windows-1252 text for the "#." line, cut at nSize - 1 characters.
const char* titleText(TevFile* pRef, const char* pszTable, char* pszTitle, UInt32 nSize) {
    const TevChar* pTitle = MissionNames::getTitleText(pRef, pszTable);
    if (!pTitle) {
        return nullptr;
    }
    UInt32 n = 0;
    for (; pTitle[n] != 0 && n + 1 < nSize; ++n) {
        pszTitle[n] = TevCharToByte(pTitle[n]);
    }
    pszTitle[n] = 0;
    return pszTitle;
}

}  // namespace

CPoExport::CPoExport(TevFile* pRef, const char* pszRef, TevFile* pTrans, const char* pszTrans,
                     TevFile* pOld, const char* pszOld, KeyDatabase* pNames)
    : _pRef(pRef), _pszRef(pszRef), _pTrans(pTrans), _pszTrans(pszTrans), _pOld(pOld),
      _pszOld(pszOld), _pNames(pNames), _nChanged(0) {
    for (int i = 0; i < TEV_MAX_TABLES; ++i) {
        _aTransTable[i] = -1;
        _aOldTable[i] = -1;
        _aszFiles[i][0] = 0;
    }
}

int CPoExport::getFileCount() const {
    return _pRef->getTableCount();
}

const char* CPoExport::getFile(int iTable) const {
    return iTable >= 0 && iTable < _pRef->getTableCount() ? _aszFiles[iTable] : "";
}

void CPoExport::plan() {
    TablePairs pairs;
    if (_pTrans) {
        pairTables(_pRef, _pszRef, _pTrans, _pszTrans, &pairs);
        for (int i = 0; i < _pRef->getTableCount(); ++i) {
            _aTransTable[i] = pairs._aRefToTrans[i];
        }
        for (int i = 0; i < _pTrans->getTableCount(); ++i) {
            if (pairs._aTransToRef[i] < 0) {
                ConsolePrint("Warning: Table '%s' of '%s' is not in '%s', it is not exported!",
                             _pTrans->getTable(i)->_szName, _pszTrans, _pszRef);
            }
        }
    }
    if (_pOld) {
        pairTables(_pRef, _pszRef, _pOld, _pszOld, &pairs);
        for (int i = 0; i < _pRef->getTableCount(); ++i) {
            _aOldTable[i] = pairs._aRefToTrans[i];
        }
    }
    TableFileNames used;
    used.nCount = 0;
    for (int i = 0; i < _pRef->getTableCount(); ++i) {
        makeTableFileName(_aszFiles[i], used, _pRef->getTable(i)->_szName, i,
                          _pTrans ? ".po" : ".pot");
    }
}

bool CPoExport::write(const char* pszFolder, const char* pszLanguage) {
    if (!setCurrentDir(pszFolder)) {
        ConsoleLog.PrintError("Folder name '%s' is too long!\n", pszFolder);
        setCurrentDir("");
        return false;
    }
    bool bResult = true;
    _nChanged = 0;
    for (int i = 0; i < _pRef->getTableCount(); ++i) {
        COutputFile output;
        const UInt32 nError = output.Open(_aszFiles[i], OUTPUT_KEEP_BACKUP | OUTPUT_COMMIT_ON_CANCEL);
        if (nError != 0) {
            ConsoleLog.PrintError("Failed to open '%s' for writing!", _aszFiles[i]);
            PrintReason(nError);
            bResult = false;
            continue;
        }
        ConsolePrint("Writing '%s'", _aszFiles[i]);
        writeTable(output.Writer(), i, pszLanguage);
        bResult = output.Commit() && bResult;
    }
    setCurrentDir("");
    return bResult;
}

void CPoExport::writeTable(CFileWriter& out, int iRef, const char* pszLanguage) {
    const char* pszTable = _pRef->getTable(iRef)->_szName;
    const int iTrans = _aTransTable[iRef];
    char szTitle[1024];
    const char* pszTitle = titleText(_pRef, pszTable, szTitle, sizeof(szTitle));
    const ValueIndex refValues(_pRef, iRef);
    const ValueIndex transValues(_pTrans, iTrans);
    const ValueIndex oldValues(_pOld, _aOldTable[iRef]);
    CPoWriter writer;
    writer.start(&out, pszTable);
    writer.writeHeader(pszLanguage);
    char szHex[16];
    PoEntry entry = {};
    entry.pszComment = pszTitle;

    // The translation's values, then the game's keys that it lacks; the translation's keys
    // that the game lacks last, as obsolete entries.
    const ValueOrder transOrder(_pTrans, iTrans);
    const ValueOrder refOrder(_pRef, iRef);
    for (int iPass = 0; iPass < 3; ++iPass) {
        const ValueOrder& order = iPass == 1 ? refOrder : transOrder;
        for (UInt32 i = 0; i < order.GetCount(); ++i) {
            const KeyEntry& key = order.GetKey(i);
            const TevChar* pRefText = iPass == 1 ? key._pValue : refValues.Find(key._nHash);
            const bool bInTrans = iPass != 1 || transValues.Find(key._nHash) != nullptr;
            if ((iPass == 0 && !pRefText) || (iPass == 1 && bInTrans) ||
                (iPass == 2 && pRefText)) {
                continue;
            }
            const char* pszName = _pNames->getKeyName(key._nHash);
            if (!pszName) {
                snprintf(szHex, sizeof(szHex), "0x%08X", key._nHash);
                pszName = szHex;
            }
            entry.pszContext = pszName;
            entry.bObsolete = iPass == 2;
            entry.pszSource = iPass == 2 ? key._pValue : pRefText;
            entry.pszTranslation = iPass == 1 ? nullptr : key._pValue;
            entry.pszPrevious = iPass == 2 ? nullptr : changedFrom(oldValues, key._nHash, pRefText);
            entry.bFuzzy = entry.pszPrevious != nullptr;
            writer.writeEntry(entry);
        }
    }
    _nChanged += writer.getChangedCount();
}
