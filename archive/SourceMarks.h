#pragma once
// The comment lines that the source writer puts before some values of a table: the update of
// a translation marks the texts that the game no longer has and where the new texts start.

#include "core/Types.h"

enum SourceMark {
    SOURCE_MARK_NONE,  // a text like any other
    SOURCE_MARK_GONE,  // the game no longer has this key
    SOURCE_MARK_NEW    // new in this version, not yet translated
};

class CSourceMarks {
public:
    CSourceMarks();
    ~CSourceMarks();
    CSourceMarks(const CSourceMarks&) = delete;
    CSourceMarks& operator=(const CSourceMarks&) = delete;

    // Marks the value that starts at character iPos; values are marked in ascending order.
    void Mark(UInt32 iPos, SourceMark eMark);
    // Whether the value at iPos is one the game no longer has.
    bool IsGone(UInt32 iPos) const;
    // Whether the new values start at iPos.
    bool IsFirstNew(UInt32 iPos) const { return _bHasNew && iPos == _iFirstNew; }

private:
    UInt32* _aGone;  // ascending starts of the values marked gone; owned
    UInt32 _nGone;
    UInt32 _nGoneCapacity;
    UInt32 _iFirstNew;  // start of the first value marked new
    bool _bHasNew;
};
