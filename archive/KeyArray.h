#pragma once
// The keys of one table: entries sorted by hash, searched by a binary search.

#include "archive/TevChar.h"
#include "core/Types.h"

// One key: where its value starts in the table's character block, and its hash.
struct KeyEntry {
    const TevChar* _pValue;  // first character of the value, inside the same table's block
    UInt32 _nHash;           // key hash of the label
};

class CKeyArray {
public:
    CKeyArray();
    ~CKeyArray();
    CKeyArray(const CKeyArray&) = delete;
    CKeyArray& operator=(const CKeyArray&) = delete;

    // The entry of the key named pszKey, or null; *_pbFound tells which.
    KeyEntry* Search(const char* pszKey, bool* _pbFound) const;
    // Allocates room for nCapacity entries (released first if any); none in use.
    bool Allocate(UInt32 nCapacity);
    void Release();

    KeyEntry* _pKeys;   // owned array, or null
    UInt32 _nCount;     // entries in use
    UInt32 _nCapacity;  // entries the array holds
};
