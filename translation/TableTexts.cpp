// A table's texts by key.
#include "translation/TableTexts.h"

#include "archive/KeyOrder.h"
#include "archive/TevFile.h"

#include <cstdlib>
#include <cstring>

namespace {

// By hash; the sort is not stable, so equal hashes go by where their texts stand.
int cmpByHash(const void* p1, const void* p2) {
    const KeyText* pKey1 = static_cast<const KeyText*>(p1);
    const KeyText* pKey2 = static_cast<const KeyText*>(p2);
    if (pKey1->_nHash != pKey2->_nHash) {
        return pKey1->_nHash < pKey2->_nHash ? -1 : 1;
    }
    // Equal hashes are ordered by text address. The texts point into one data array, so this is
    // their order there. The bool subtraction gives -1, 0 or 1 without subtracting pointers.
    return (pKey1->_pText > pKey2->_pText) - (pKey1->_pText < pKey2->_pText);
}

}  // namespace

// Lengths are compared first, so two empty texts are equal without reading either pointer.
bool equalTexts(const TevChar* pText1, UInt32 nChars1, const TevChar* pText2, UInt32 nChars2) {
    return nChars1 == nChars2 &&
           (nChars1 == 0 || memcmp(pText1, pText2, nChars1 * sizeof(TevChar)) == 0);
}

CTableTexts::CTableTexts(const TevFile* pFile, int iTable)
    : _aInOrder(nullptr), _aByHash(nullptr), _nCount(0) {
    const CKeyArray* pKeys = pFile ? pFile->getKeys(iTable) : nullptr;
    const CDataArray* pData = pFile ? pFile->getData(iTable) : nullptr;
    // A missing or empty table leaves both arrays null and the count at 0. Find then returns null,
    // and the destructor deletes null.
    if (!pKeys || !pData || pKeys->_nCount == 0) {
        return;
    }
    KeyByValue* aSorted = sortKeysByValue(*pKeys);
    _aInOrder = new KeyText[pKeys->_nCount];
    _aByHash = new KeyText[pKeys->_nCount];
    for (UInt32 i = 0; i < pKeys->_nCount; ++i) {
        const KeyEntry& key = pKeys->_pKeys[aSorted[i]._iKey];
        const UInt32 iStart = static_cast<UInt32>(key._pValue - pData->_pData);
        KeyText& text = _aInOrder[i];
        text._nHash = key._nHash;
        text._pText = key._pValue;
        // A value that starts outside the data array gets length 0. valueLength is given only the
        // characters left in the array.
        text._nChars =
            iStart < pData->_nCount ? valueLength(key._pValue, pData->_nCount - iStart) : 0;
    }
    delete[] aSorted;
    _nCount = pKeys->_nCount;
    // _aByHash begins as a copy of the value-ordered list and is then sorted by hash, with ties
    // broken by address.
    memcpy(_aByHash, _aInOrder, _nCount * sizeof(KeyText));
    qsort(_aByHash, _nCount, sizeof(KeyText), cmpByHash);
}

CTableTexts::~CTableTexts() {
    delete[] _aInOrder;
    delete[] _aByHash;
}

const KeyText* CTableTexts::Find(UInt32 nHash) const {
    UInt32 nLow = 0;
    UInt32 nHigh = _nCount;
    // This is a lower-bound search, so among duplicates the first entry is returned. For hashes
    // 5,7,7,9 and nHash 7, nHigh goes 4→2→1 and nLow goes 0→1, so index 1 is returned.
    while (nLow < nHigh) {
        const UInt32 nMiddle = nLow + (nHigh - nLow) / 2;
        if (_aByHash[nMiddle]._nHash < nHash) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle;
        }
    }
    return nLow < _nCount && _aByHash[nLow]._nHash == nHash ? &_aByHash[nLow] : nullptr;
}
