#pragma once
// Comment lines that the source writer puts before some values of a table, such as the marks
// of a translation's update. The archive stores them and knows nothing of what they say.

#include "core/Types.h"

class CValueNotes {
public:
    CValueNotes();
    ~CValueNotes();
    CValueNotes(const CValueNotes&) = delete;
    CValueNotes& operator=(const CValueNotes&) = delete;

    // Puts the comment line pszNote (a text that lives for the whole run, line end included)
    // before the value that starts at character iPos; values are noted in ascending order.
    void Add(UInt32 iPos, const char* pszNote);
    // The note before the value at iPos, or null.
    const char* Find(UInt32 iPos) const;

private:
    UInt32* _aPos;         // ascending starts of the noted values; owned
    const char** _apNote;  // the note of each; owned array, texts not owned
    UInt32 _nCount;
    UInt32 _nCapacity;
};
