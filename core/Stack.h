#pragma once
// A fixed stack of nSize slots that allocates nothing; it holds nSize - 1 items without a
// report. A push onto a full stack or a pop of an empty one reports and changes nothing.

#include "core/Report.h"

template <typename T, int nSize>
class CStack {
public:
    CStack() : _nItemCount(0) {}

    bool push(const T& item) {
        ASSERT(this->_nItemCount + 1 < _nSize);
        if (!(this->_nItemCount + 1 < _nSize)) {
            return false;
        }
        _aItems[_nItemCount++] = item;
        return true;
    }

    // Removes the top item into *pItem (when given); false on an empty stack.
    bool pop(T* pItem = nullptr) {
        ASSERT(this->_nItemCount > 0);
        if (!(this->_nItemCount > 0)) {
            return false;
        }
        --_nItemCount;
        if (pItem) {
            *pItem = _aItems[_nItemCount];
        }
        return true;
    }

    // Reads the top item into *pItem; false on an empty stack.
    bool _top(T* pItem) const {
        ASSERT(this->_nItemCount > 0);
        if (!(this->_nItemCount > 0)) {
            return false;
        }
        *pItem = _aItems[_nItemCount - 1];
        return true;
    }

    int count() const { return _nItemCount; }

private:
    static constexpr int _nSize = nSize;  // slots
    T _aItems[nSize];                     // items, bottom first
    int _nItemCount;                      // items held
};
