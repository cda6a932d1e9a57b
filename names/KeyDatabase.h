#pragma once
// The key hash and the key database: the label names known to one archive, so that keys can
// be turned back into names, and the key list file that carries them between runs.

#include "core/Types.h"

// CRC-32 with the standard table over the name with a-z upper-cased, started at 0xFFFFFFFF
// and not inverted at the end. The empty name gives 0xFFFFFFFF.
UInt32 hashKeyName(const char* pszName);

class KeyDatabase {
public:
    struct Hash {
        // Sets _nHash to the key hash of the name at pszData + _nOffset.
        void update(const char* pszData);

        UInt32 _nHash;    // key hash of the entry's name
        UInt32 _nOffset;  // offset of the name in the name buffer
    };

    KeyDatabase();
    ~KeyDatabase();
    KeyDatabase(const KeyDatabase&) = delete;
    KeyDatabase& operator=(const KeyDatabase&) = delete;

    bool readFile(const char* pszFile);
    bool writeFile(const char* pszFile);
    // The first name with that hash from the cursor on, or null; valid until the next change.
    const char* getKeyName(UInt32 nHash);
    bool addKey(const char* pszKey);
    UInt32 getKeyCount() const { return _nKeyCount; }

private:
    void parse();
    // The index: every hash held, with its first entry, so that a search for a hash that is
    // held once, or not at all, needs no walk through the entries.
    void rebuildIndex();
    void indexEntry(UInt32 iEntry);
    UInt32* findSlot(UInt32 nHash) const;

    char* _pszData;          // name buffer: NUL-terminated names
    Hash* _pHashes;          // _nKeyCount entries
    UInt32 _nDataSize;       // bytes of _pszData in use
    UInt32 _nKeyCount;       // entries
    UInt32 _nCursor;         // where the last name search stopped
    UInt32 _nDataCapacity;   // bytes that _pszData holds
    UInt32 _nHashCapacity;   // entries that _pHashes holds
    UInt32* _pIndex;         // _nIndexSlots pairs of hash and tag (entry + 1, 0 when free)
    UInt32 _nIndexSlots;     // a power of two, at least twice the entries; 0 without index
};
