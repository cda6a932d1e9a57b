#pragma once
// Where the labels of one compiled source stand: for each key that the compiler stored from a
// label, the byte offset of the label's '[' in the file as read and its line. An update of
// the translator's own source inserts its marks there, so it asks the compiler for them.

#include "core/Types.h"

// One stored key of a source and the place of its label.
struct LabelPlace {
    UInt32 _nHash;         // the key
    UInt32 _nValueOffset;  // where its value starts in the table's characters
    UInt32 _nStart;        // offset of the label's '[' in the file's bytes as read
    UInt32 _nLine;         // line of that '[', from 1
};

class CLabelPlaces {
public:
    CLabelPlaces();
    ~CLabelPlaces();
    CLabelPlaces(const CLabelPlaces&) = delete;
    CLabelPlaces& operator=(const CLabelPlaces&) = delete;

    // Forgets every place and makes room for nCapacity of them.
    void Reset(UInt32 nCapacity);
    // Adds a place; places beyond the room made are left out.
    void Add(const LabelPlace& place);
    UInt32 GetCount() const { return _nCount; }
    const LabelPlace& Get(UInt32 i) const { return _aPlaces[i]; }
    // The place of the label whose value starts at nValueOffset, or null (places are added in
    // file order, which is the order of the values).
    const LabelPlace* FindByValue(UInt32 nValueOffset) const;

private:
    LabelPlace* _aPlaces;  // owned
    UInt32 _nCount;
    UInt32 _nCapacity;
};
