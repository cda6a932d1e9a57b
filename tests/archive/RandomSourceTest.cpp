// Sources of random bytes, structural ones and NULs among them, go through the whole tool:
// compile, archive, load, decompile. Whatever the text, every step stays inside its arrays
// (the sanitizer build checks that) and the archive loads back into what was compiled.
#include "archive/TevFile.h"

#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>


namespace {

// Bytes drawn mostly from the ones that steer the compiler.
std::string randomSource(std::mt19937& random) {
    static const char s_aSteering[] = {'[', ']', '{', '}', ' ', '\t', '\r', '\n', '\0',
                                       '0', 'X', 'x', 'A', 'b', '\x80', '\xE9', '\xFF'};
    const size_t nLength = random() % 3000;
    std::string sText;
    for (size_t i = 0; i < nLength; ++i) {
        if (random() % 3 == 0) {
            sText += static_cast<char>(random() % 256);
        } else {
            sText += s_aSteering[random() % sizeof(s_aSteering)];
        }
    }
    return sText;
}

void compile(TevFile& file, const std::string& sSource, const char* pszTable) {
    writeWholeFile("source.in", sSource);
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "source.in", FILE_MODE_READ), 0u);
    file.readTableSource(hFile, pszTable);
    CloseHandle(hFile);
}

// Every table of two archives, compared by name, keys and characters.
void expectSameTables(const TevFile& first, const TevFile& second) {
    ASSERT_EQ(first.getTableCount(), second.getTableCount());
    for (int i = 0; i < first.getTableCount(); ++i) {
        EXPECT_STREQ(first.getTable(i)->_szName, second.getTable(i)->_szName);
        const CDataArray* pFirst = first.getData(i);
        const CDataArray* pSecond = second.getData(i);
        ASSERT_EQ(pFirst->_nCount, pSecond->_nCount) << first.getTable(i)->_szName;
        EXPECT_TRUE(std::equal(pFirst->_pData, pFirst->_pData + pFirst->_nCount,
                               pSecond->_pData));
        ASSERT_EQ(first.getKeys(i)->_nCount, second.getKeys(i)->_nCount);
        for (UInt32 k = 0; k < first.getKeys(i)->_nCount; ++k) {
            const KeyEntry& key1 = first.getKeys(i)->_pKeys[k];
            const KeyEntry& key2 = second.getKeys(i)->_pKeys[k];
            EXPECT_EQ(key1._nHash, key2._nHash);
            EXPECT_EQ(key1._pValue - pFirst->_pData, key2._pValue - pSecond->_pData);
        }
    }
}

TEST(RandomSourceTest, AnyTextCompilesWritesLoadsAndDecompiles) {
    ScratchWorkDir scratch;
    OutputCapture quiet;
    ReportRecorder reports(IDCONTINUE);
    std::mt19937 random(20261212);
    for (int nRound = 0; nRound < 40; ++nRound) {
        TevFile first;
        const int nTables = 1 + static_cast<int>(random() % 4);
        for (int t = 0; t < nTables; ++t) {
            const std::string sName = t == 0 ? "MAIN" : "T" + std::to_string(t);
            compile(first, randomSource(random), sName.c_str());
        }
        ASSERT_EQ(first.getTableCount(), nTables);
        ASSERT_TRUE(first.writeBinaryData("random.tev", false));
        first.getKeyDatabase()->writeFile("keys.txt");

        TevFile second;
        ASSERT_TRUE(second.openFile("random.tev"));
        expectSameTables(first, second);
        second.loadKeys("keys.txt");
        makeFolder("OUT");
        EXPECT_TRUE(second.writeSource("OUT")) << "round " << nRound;
    }
    // Damaged text is the user's, not ours: no check report may fire.
    EXPECT_TRUE(reports.reports().empty()) << reports.reports()[0].sText;
}

}  // namespace
