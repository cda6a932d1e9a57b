// The places of a compiled source's labels: where each stored key's '[' stands in the file's
// bytes, and its line, whatever comments, line ends and encoding the file has.
#include "archive/LabelPlaces.h"

#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "core/SourceEncoding.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Place {
    const char* pszLabel;
    UInt32 nStart;
    UInt32 nLine;
};

struct PlaceCase {
    const char* pszName;
    bool bUtf8;
    std::string sSource;
    std::vector<Place> aPlaces;  // in file order
};

class LabelPlacesTest : public ::testing::Test {
protected:
    void TearDown() override { setUtf8Text(false); }

    ScratchWorkDir _scratch;
    OutputCapture _capture;
};

TEST_F(LabelPlacesTest, EachStoredKeyNamesItsLabel) {
    const std::vector<PlaceCase> aCases = {
        {"plain", false, "[A]a\n[B]b", {{"A", 0, 1}, {"B", 5, 2}}},
        {"comments, blank lines, CR LF",
         false,
         "{ x [no] }\r\n\r\n[A]\r\na{ } [B]b\r\n",
         {{"A", 14, 3}, {"B", 24, 4}}},
        // A label without text stores no key, nor does text before the first label.
        {"unstored", false, "lead\n[A]\n[B]b", {{"B", 9, 3}}},
        {"the same label twice", false, "[A]1\n[A]2", {{"A", 0, 1}, {"A", 5, 2}}},
        // Under --utf8 a mark and accents take several bytes for one character.
        {"UTF-8",
         true,
         "\xEF\xBB\xBF[A]\xC3\xA9\n\xE2\x82\xAC[B]b\n\xFF[C]c",
         {{"A", 3, 1}, {"B", 12, 2}, {"C", 18, 3}}},
        {"UTF-8 without accents", true, "[A]a\n[B]b", {{"A", 0, 1}, {"B", 5, 2}}},
    };
    for (const PlaceCase& test : aCases) {
        setUtf8Text(test.bUtf8);
        writeWholeFile("source.txt", test.sSource);
        TevFile file;
        CLabelPlaces places;
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        file.setLabelPlaces(&places);
        file.readTableSource(hFile, "MAIN");
        CloseHandle(hFile);
        ASSERT_EQ(places.GetCount(), test.aPlaces.size()) << test.pszName;
        const CDataArray* pData = file.getData(0);
        for (UInt32 i = 0; i < places.GetCount(); ++i) {
            const LabelPlace& place = places.Get(i);
            EXPECT_EQ(place._nHash, hashKeyName(test.aPlaces[i].pszLabel)) << test.pszName;
            EXPECT_EQ(place._nStart, test.aPlaces[i].nStart) << test.pszName << " " << i;
            EXPECT_EQ(place._nLine, test.aPlaces[i].nLine) << test.pszName << " " << i;
            EXPECT_EQ(test.sSource[place._nStart], '[') << test.pszName;
            EXPECT_EQ(places.FindByValue(place._nValueOffset), &place) << test.pszName;
            EXPECT_LT(place._nValueOffset, pData->_nCount);
        }
    }
    // The places are given by the next compile only.
    writeWholeFile("source.txt", "[A]a");
    TevFile file;
    CLabelPlaces places;
    file.setLabelPlaces(&places);
    for (int i = 0; i < 2; ++i) {
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        file.readTableSource(hFile, i == 0 ? "MAIN" : "SECOND");
        CloseHandle(hFile);
        places.Reset(0);
    }
    EXPECT_EQ(places.GetCount(), 0u);
}

}  // namespace
