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
    // The same with the name's hash, nHash == hashKeyName(pszKey), already known.
    bool addKey(const char* pszKey, UInt32 nHash);
    // Whether nNames more names of nBytes in all, their NULs included, fit in what the
    // database holds already: adding them then allocates nothing, and so reports nothing.
    bool hasRoomFor(UInt32 nNames, UInt32 nBytes) const;
    // Hints for a caller that knows which hashes it will ask for: the first starts loading
    // the index slot of a hash, the second, asked a while later for the same hash, the name
    // it leads to (or, for a hash that several names share, their entries), the third,
    // later still, the names of a shared hash's first entries. None changes anything, the
    // cursor included.
    void prefetchSlot(UInt32 nHash) const;
    void prefetchName(UInt32 nHash) const;
    void prefetchSharedNames(UInt32 nHash) const;
    UInt32 getKeyCount() const { return _nKeyCount; }

private:
    void parse(UInt32 nExpected);
    // The index: every hash held, side by side with where its name starts, so that a search
    // for a hash held once, or not at all, reads one slot (and then the name) and walks no
    // entries. The entries of a hash held more than once stand together in the shared list,
    // in the order of their entries; its slot leads to them, and the first from the cursor on
    // is found among them by halves, however many there are.
    // The shared list while the index is built: how much of it is in use and made, and how
    // much to make at its first group.
    struct SharedBuild {
        UInt32 _nUsed;      // words in use
        UInt32 _nCapacity;  // words that _pShared holds
        UInt32 _nExpected;  // words that the build is expected to need
    };
    // Builds the index anew with room for nDistinct hashes at half load; should the entries
    // hold more and fill three quarters of it, the build starts again with twice the slots.
    // nSharedWords: what the shared list is expected to need.
    void rebuildIndex(UInt32 nDistinct, UInt32 nSharedWords);
    bool buildIndex(UInt32 nSlots, UInt32 nSharedWords);
    UInt32 reserveShared(SharedBuild& build, UInt32 nWords);
    const char* findShared(const UInt32* pSlot);
    // False, filing nothing, when a new hash would fill more than three quarters of the slots.
    bool indexEntry(UInt32 iEntry, SharedBuild& build);
    UInt32* findSlot(UInt32 nHash) const;
    // The cursor as an entry index. A search through the index knows the name it found, not
    // its entry; the entry is looked up only when a walk needs it.
    UInt32 cursorEntry();

    char* _pszData;          // name buffer: NUL-terminated names
    Hash* _pHashes;          // _nKeyCount entries, their names in ascending offsets
    UInt32 _nDataSize;       // bytes of _pszData in use
    UInt32 _nKeyCount;       // entries
    UInt32 _nCursor;         // where the last name search stopped, unless _bCursorByName
    UInt32 _nDataCapacity;   // bytes that _pszData holds
    UInt32 _nHashCapacity;   // entries that _pHashes holds
    UInt32* _pIndex;         // _nIndexSlots pairs of hash and tag (0 free, the name's
                             // offset + 1, or for a shared hash where its entries start in
                             // _pShared with the top bit set)
    UInt32 _nIndexSlots;     // a power of two, at least twice the hashes held as a rule (at
                             // most four thirds of them); 0 without index
    UInt32 _nIndexUsed;      // slots that hold a hash
    UInt32* _pShared;        // per hash that several entries hold: their count, then the
                             // offsets of their names in ascending order, then room for
                             // more; null if none
    UInt32 _nCursorName;     // offset of the name of the cursor's entry, if _bCursorByName
    bool _bCursorByName;     // the cursor is given by _nCursorName
};
