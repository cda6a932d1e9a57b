#pragma once
// A table's keys in the order of their values in the character block: the order in which
// the source writer writes them and the comparison of two archives lists them.

#include "archive/KeyArray.h"

// A key with its place in the key array, and its hash, so that a walk in value order can
// look ahead at the hashes without reaching into the key array at random.
struct KeyByValue {
    const TevChar* _pValue;  // where the key's value starts
    UInt32 _iKey;            // index in the table's key array
    UInt32 _nHash;           // the key's hash
};

// The table's keys ordered by where their values start, and among keys of one value by their
// order in the key array. The caller releases the array with delete[].
KeyByValue* sortKeysByValue(const CKeyArray& keys);

// Characters of the value at pValue before its 0, but never past the nLeft characters that
// remain in the table's block.
UInt32 valueLength(const TevChar* pValue, UInt32 nLeft);
