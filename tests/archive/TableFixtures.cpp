// Tables built by hand for the archive tests.
#include "tests/archive/TableFixtures.h"

#include "names/KeyDatabase.h"

#include <gtest/gtest.h>

int fillTable(TevFile& file, const char* pszTable, const Values& aValues, bool bNamed) {
    const int iTable = file.addTable(pszTable);
    EXPECT_GE(iTable, 0);
    // getKeys and getData hand out const pointers, so the cast is what lets the fixture fill the
    // table's arrays in place.
    CKeyArray* pKeys = const_cast<CKeyArray*>(file.getKeys(iTable));
    CDataArray* pData = const_cast<CDataArray*>(file.getData(iTable));
    UInt32 nChars = 0;
    for (const auto& value : aValues) {
        // Each value takes its characters plus one terminating zero, so {"A","xy"},{"B",""} needs
        // 3 + 1 = 4 characters.
        nChars += static_cast<UInt32>(value.second.size()) + 1;
    }
    // The whole character block is allocated once, before any key is made, because each key keeps
    // a pointer into it.
    pData->allocate(nChars);
    pKeys->Allocate(static_cast<UInt32>(aValues.size()));
    for (const auto& value : aValues) {
        pKeys->_pKeys[pKeys->_nCount++] = {pData->_pData + pData->_nCount,
                                           hashKeyName(value.first.c_str())};
        for (char c : value.second) {
            pData->_pData[pData->_nCount++] = static_cast<TevChar>(c);
        }
        pData->_pData[pData->_nCount++] = 0;
        if (bNamed) {
            file.getKeyDatabase()->addKey(value.first.c_str());
        }
    }
    // Sorting comes last and reorders only the keys; the values keep the order of aValues in the
    // block.
    file.sortKeys(iTable);
    return iTable;
}

