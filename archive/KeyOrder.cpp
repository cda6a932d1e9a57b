// The keys of a table sorted by the place of their values, and the length of a value inside
// its block.
#include "archive/KeyOrder.h"

#include <cstdlib>

namespace {

int cmpKeyByValue(const void* p1, const void* p2) {
    const KeyByValue* pKey1 = static_cast<const KeyByValue*>(p1);
    const KeyByValue* pKey2 = static_cast<const KeyByValue*>(p2);
    if (pKey1->_pValue != pKey2->_pValue) {
        return pKey1->_pValue < pKey2->_pValue ? -1 : 1;
    }
    return pKey1->_iKey < pKey2->_iKey ? -1 : (pKey1->_iKey > pKey2->_iKey ? 1 : 0);
}

}  // namespace

KeyByValue* sortKeysByValue(const CKeyArray& keys) {
    KeyByValue* aSorted = new KeyByValue[keys._nCount > 0 ? keys._nCount : 1];
    for (UInt32 i = 0; i < keys._nCount; ++i) {
        aSorted[i]._pValue = keys._pKeys[i]._pValue;
        aSorted[i]._iKey = i;
    }
    qsort(aSorted, keys._nCount, sizeof(KeyByValue), cmpKeyByValue);
    return aSorted;
}

UInt32 valueLength(const TevChar* pValue, UInt32 nLeft) {
    UInt32 nChars = 0;
    while (nChars < nLeft && pValue[nChars] != 0) {
        ++nChars;
    }
    return nChars;
}
