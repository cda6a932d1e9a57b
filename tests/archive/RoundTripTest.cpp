// Round trip: sources compile into an archive, the archive decompiles with the key list that
// the compilation wrote, and the decompiled sources compile into the same archive, byte for
// byte.
#include "archive/TevFile.h"

#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>


namespace {

// One source file: its table name and its text.
typedef std::pair<std::string, std::string> Source;

class RoundTripTest : public ::testing::Test {
protected:

    static void compileFile(TevFile& file, const std::string& sPath, const std::string& sTable) {
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, sPath.c_str(), FILE_MODE_READ), 0u) << sPath;
        EXPECT_TRUE(file.readTableSource(hFile, sTable.c_str()));
        CloseHandle(hFile);
    }

    // Compiles the sources, writes archive "first.tev" and the key list, decompiles the archive
    // with that key list into "OUT", compiles the decompiled files into "second.tev", and
    // compares the two archives. Then decompiles the second archive into "OUT2" and compares
    // the decompiled files too.
    void roundTrip(const std::vector<Source>& aSources) {
        {
            TevFile first;
            for (const Source& source : aSources) {
                writeWholeFile("source.in", source.second);
                compileFile(first, "source.in", source.first);
            }
            ASSERT_EQ(first.getTableCount(), static_cast<int>(aSources.size()));
            EXPECT_TRUE(first.writeBinaryData("first.tev", false));
            EXPECT_TRUE(first.getKeyDatabase()->writeFile("keys.txt"));
        }
        const std::vector<std::string> aFirstSources = decompile("first.tev", "OUT");
        ASSERT_EQ(aFirstSources.size(), aSources.size());
        {
            TevFile second;
            for (const std::string& sPath : aFirstSources) {
                const size_t iName = sPath.find('/') + 1;
                const std::string sTable =
                    aSources.size() > 1 ? sPath.substr(iName, sPath.size() - iName - 4) : "MAIN";
                compileFile(second, sPath, sTable);
            }
            EXPECT_TRUE(second.writeBinaryData("second.tev", false));
        }
        const std::string sFirst = readWholeFile("first.tev");
        EXPECT_GT(sFirst.size(), 4u);
        EXPECT_TRUE(sFirst == readWholeFile("second.tev")) << "the archives differ";

        const std::vector<std::string> aSecondSources = decompile("second.tev", "OUT2");
        ASSERT_EQ(aSecondSources.size(), aFirstSources.size());
        for (size_t i = 0; i < aFirstSources.size(); ++i) {
            EXPECT_TRUE(withoutDate(readWholeFile(aFirstSources[i])) ==
                        withoutDate(readWholeFile(aSecondSources[i])))
                << aFirstSources[i] << " and " << aSecondSources[i] << " differ";
        }
    }

    // Loads an archive with the key list and decompiles it; the paths of the files written,
    // in table order.
    std::vector<std::string> decompile(const std::string& sArchive, const std::string& sName) {
        std::vector<std::string> aPaths;
        TevFile file;
        EXPECT_TRUE(file.openFile(sArchive.c_str()));
        file.loadKeys("keys.txt");
        if (file.getTableCount() > 1) {
            EXPECT_TRUE(makeFolder(sName));
        }
        EXPECT_TRUE(file.writeSource(sName.c_str()));
        for (int i = 0; i < file.getTableCount(); ++i) {
            aPaths.push_back(file.getTableCount() > 1
                                 ? sName + "/" + file.getTable(i)->_szName + ".txt"
                                 : sName + ".txt");
        }
        return aPaths;
    }

    static std::string withoutDate(const std::string& sText) {
        const size_t iDate = sText.find("{ Decompiled: ");
        return iDate == std::string::npos ? sText : sText.substr(0, iDate) +
                                                        sText.substr(iDate + 14 + 19);
    }

    ScratchWorkDir _scratch;
    OutputCapture _capture;
};

TEST_F(RoundTripTest, HandMadeTables) {
    roundTrip({
        {"MAIN",
         "{ The main table }\r\n"
         "intro before any label\r\n"
         "[Hello]  Hello, world!\r\n"
         "[Second]Line one{ a comment }line two\r\n"
         "[accent]Caf\xE9 cr\xE8me br\xFBl\xE9""e \xA0\xFF\r\n"
         "[0x0BADF00D]a key without a name\r\n"
         "[with tab]\tindented\r\n"
         "[long]" + std::string(1023, 'x') + "\r\n"
         "[" + std::string(63, 'L') + "]long label\r\n"},
        {"Bee", "[b1]bee\r\n[label with blanks]spaced out\r\n"},
        {"Zed", "{ no values at all }"},
        {"lower", "[lower]x"},
    });
}

TEST_F(RoundTripTest, SingleTable) {
    roundTrip({{"MAIN", "[One]1\r\n[Two]2\r\n[Three]three \xE9\r\n"}});
}

// Random labels and values of the bytes 0x20-0x7E and 0xA0-0xFF without the four structural
// ones; values neither start nor end with a blank, labels never start with 0X.
TEST_F(RoundTripTest, GeneratedCorpus) {
    std::mt19937 random(20260101u);
    std::vector<char> aBytes;
    for (int c = 0x20; c <= 0xFF; ++c) {
        if ((c <= 0x7E || c >= 0xA0) && c != '[' && c != ']' && c != '{' && c != '}') {
            aBytes.push_back(static_cast<char>(c));
        }
    }
    auto randomText = [&](size_t nChars) {
        std::string sText;
        for (size_t i = 0; i < nChars; ++i) {
            sText += aBytes[random() % aBytes.size()];
        }
        return sText;
    };
    std::set<UInt32> aUsedKeys;
    std::vector<Source> aSources;
    const char* aTables[] = {"MAIN", "Alpha", "beta", "GAMMA7", "d"};
    int nValues = 0;
    for (const char* pszTable : aTables) {
        std::string sText;
        const int nKeys = 200 + static_cast<int>(random() % 1200);
        for (int i = 0; i < nKeys; ++i) {
            std::string sLabel = randomText(1 + random() % 20);
            if (sLabel.size() >= 2 && sLabel[0] == '0' && (sLabel[1] == 'x' || sLabel[1] == 'X')) {
                continue;
            }
            if (!aUsedKeys.insert(hashKeyName(sLabel.c_str())).second) {
                continue;
            }
            std::string sValue = randomText(1 + random() % (random() % 10 == 0 ? 1023 : 60));
            if (sValue.front() == ' ') {
                sValue.front() = '.';
            }
            if (sValue.back() == ' ') {
                sValue.back() = '.';
            }
            sText += "[" + sLabel + "]" + sValue + (random() % 2 ? "\r\n" : "\n");
            ++nValues;
        }
        aSources.push_back({pszTable, sText});
    }
    EXPECT_GT(nValues, 2000);
    roundTrip(aSources);
}

}  // namespace
