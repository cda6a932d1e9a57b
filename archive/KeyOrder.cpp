// The keys of a table sorted by the place of their values, and the length of a value inside
// its block.
#include "archive/KeyOrder.h"

#include <algorithm>

namespace {

bool isKeyByValueBefore(const KeyByValue& key1, const KeyByValue& key2) {
    if (key1._pValue != key2._pValue) {
        return key1._pValue < key2._pValue;
    }
    return key1._iKey < key2._iKey;
}

}  // namespace

KeyByValue* sortKeysByValue(const CKeyArray& keys) {
    KeyByValue* aSorted = new KeyByValue[keys._nCount > 0 ? keys._nCount : 1];
    for (UInt32 i = 0; i < keys._nCount; ++i) {
        aSorted[i]._pValue = keys._pKeys[i]._pValue;
        aSorted[i]._iKey = i;
    }
    std::sort(aSorted, aSorted + keys._nCount, isKeyByValueBefore);
    return aSorted;
}

UInt32 valueLength(const TevChar* pValue, UInt32 nLeft) {
    UInt32 nChars = 0;
    while (nChars < nLeft && pValue[nChars] != 0) {
        ++nChars;
    }
    return nChars;
}
