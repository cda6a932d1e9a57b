#pragma once
// The texts of one table by key, for the questions an update and a comparison ask of the
// archives: does the table hold this key, and with which text.

#include "archive/TevChar.h"
#include "core/Types.h"

class TevFile;

// One key of a table with its text.
struct KeyText {
    UInt32 _nHash;
    const TevChar* _pText;
    UInt32 _nChars;
};

bool equalTexts(const TevChar* pText1, UInt32 nChars1, const TevChar* pText2, UInt32 nChars2);

class CTableTexts {
public:
    // Table iTable of pFile; a missing table (null, or -1) holds no key.
    CTableTexts(const TevFile* pFile, int iTable);
    ~CTableTexts();
    CTableTexts(const CTableTexts&) = delete;
    CTableTexts& operator=(const CTableTexts&) = delete;

    // The key's text, or null. Of a key that the table holds twice, the first in value order.
    const KeyText* Find(UInt32 nHash) const;
    // The keys in the order of their values, as the table's source holds them.
    UInt32 GetCount() const { return _nCount; }
    const KeyText& GetInValueOrder(UInt32 i) const { return _aInOrder[i]; }

private:
    KeyText* _aInOrder;  // owned, in value order
    KeyText* _aByHash;   // owned, by hash, then value order
    UInt32 _nCount;
};
