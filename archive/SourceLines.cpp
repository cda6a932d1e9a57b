// The lines of the labels of a compiled table's values, found again by where a value starts.
#include "archive/SourceLines.h"

#include <cstdio>
#include <cstring>

CSourceLines::CSourceLines() : _pBlock(nullptr), _aLines(nullptr), _nCount(0), _nCapacity(0) {
    _szPath[0] = '\0';
}

CSourceLines::~CSourceLines() {
    delete[] _aLines;
}

void CSourceLines::Start(const TevChar* pBlock, const char* pszPath) {
    _pBlock = pBlock;
    // Only the count is reset, so the lines array and its capacity are kept and reused for the
    // next table.
    _nCount = 0;
    snprintf(_szPath, sizeof(_szPath), "%s", pszPath ? pszPath : "");
}

void CSourceLines::Add(UInt32 iStart, UInt32 nLine) {
    if (_nCount == _nCapacity) {
        // The first growth makes room for 64 entries, and each later one adds half: 64, then 96,
        // then 144.
        const UInt32 nCapacity = _nCapacity < 64 ? 64 : _nCapacity + _nCapacity / 2;
        ValueLine* aGrown = new ValueLine[nCapacity];
        if (_nCount > 0) {
            memcpy(aGrown, _aLines, _nCount * sizeof(ValueLine));
        }
        delete[] _aLines;
        _aLines = aGrown;
        _nCapacity = nCapacity;
    }
    _aLines[_nCount]._iStart = iStart;
    _aLines[_nCount]._nLine = nLine;
    ++_nCount;
}

bool CSourceLines::Holds(const TevChar* pValue) const {
    // The offset must not exceed the start of the last value added, so a pointer beyond that start
    // counts as outside. Before Start, or when nothing was added, the result is false.
    return _pBlock && _nCount > 0 && pValue >= _pBlock &&
           static_cast<UInt32>(pValue - _pBlock) <= _aLines[_nCount - 1]._iStart;
}

UInt32 CSourceLines::FindLine(const TevChar* pValue) const {
    if (!Holds(pValue)) {
        return 0;
    }
    const UInt32 iStart = static_cast<UInt32>(pValue - _pBlock);
    UInt32 iLow = 0;
    UInt32 iHigh = _nCount;
    // This finds the first entry whose start is not below iStart. With starts {0, 5, 12}, a value
    // at 5 stops at index 1 and gets its line. A value at 7 stops at index 2, where the start is
    // 12, so it gets 0.
    while (iLow < iHigh) {
        const UInt32 iMiddle = iLow + (iHigh - iLow) / 2;
        if (_aLines[iMiddle]._iStart < iStart) {
            iLow = iMiddle + 1;
        } else {
            iHigh = iMiddle;
        }
    }
    return iLow < _nCount && _aLines[iLow]._iStart == iStart ? _aLines[iLow]._nLine : 0;
}
