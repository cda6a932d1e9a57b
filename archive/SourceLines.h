#pragma once
// Where the values of a compiled table came from: its source's path and the line of each
// value's label, kept when asked for, so that warnings found after the compilation (the checks
// of a translation's texts against the game's) can say "  at PATH:LINE" as the compiler does.

#include "archive/TevChar.h"
#include "core/Types.h"
#include "platform/Win32.h"

class CSourceLines {
public:
    CSourceLines();
    ~CSourceLines();
    CSourceLines(const CSourceLines&) = delete;
    CSourceLines& operator=(const CSourceLines&) = delete;

    // Starts over for a table whose characters are pBlock, compiled from pszPath (null or
    // empty when the source has no path to name; a longer path than fits is cut).
    void Start(const TevChar* pBlock, const char* pszPath);
    // The value at character iStart of the block has its label on line nLine; values are
    // added in ascending order of iStart.
    void Add(UInt32 iStart, UInt32 nLine);

    // Whether the value at pValue lies in this table's block.
    bool Holds(const TevChar* pValue) const;
    // The line of the label of the value at pValue; 0 when none was added.
    UInt32 FindLine(const TevChar* pValue) const;
    // The source's path, or null when it has none.
    const char* GetPath() const { return _szPath[0] != '\0' ? _szPath : nullptr; }

private:
    struct ValueLine {
        UInt32 _iStart;  // where the value starts in the block
        UInt32 _nLine;   // line of its label, from 1
    };

    const TevChar* _pBlock;  // the table's characters, or null before Start
    ValueLine* _aLines;      // owned, ascending _iStart
    UInt32 _nCount;
    UInt32 _nCapacity;
    char _szPath[MAX_PATH];
};
