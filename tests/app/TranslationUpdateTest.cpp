// Keeping a translation in step with a new version of the game: --compare says what the
// translation lacks and what the game no longer has; --update writes the translation's sources
// with the new texts added, which compile into an archive that holds every key of the game.
#include "tests/app/ArchiveBytes.h"
#include "tests/app/JobRunner.h"
#include "tests/support/TestSupport.h"

#include "archive/TevFile.h"
#include "names/KeyDatabase.h"
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every key of an archive by table name (upper case) and hash, with its value as 8-bit text.
typedef std::map<std::string, std::map<uint32_t, std::string>> ArchiveTexts;

class TranslationUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game's new version: MAIN gained C, T2 is new. The translation still has X, which
        // the game dropped, and the table OLD that the game no longer has; its T1 is named
        // in lower case.
        write("REF.tev", makeArchiveBytes({makeTestTable("MAIN", {"a en", "b en", "c en"},
                                                         {hash("A"), hash("B"), hash("C")}),
                                           makeTestTable("T1", {"d en"}, {hash("D")}),
                                           makeTestTable("T2", {"e en"}, {hash("E")})}));
        write("TRANS.tev", makeArchiveBytes({makeTestTable("MAIN", {"a fr", "x fr", "b fr"},
                                                           {hash("A"), hash("X"), hash("B")}),
                                             makeTestTable("OLD", {"f fr"}, {hash("F")}),
                                             makeTestTable("t1", {"d fr"}, {hash("D")})}));
        write("keys.txt", "A B C D E F X\r\n");
    }

    static uint32_t hash(const char* pszName) { return hashKeyName(pszName); }
    JobResult run(const std::vector<std::string>& aArguments) {
        JobPlan plan;
        plan.nAnswer = IDCANCEL;
        return runJob(_scratch.path(), aArguments, plan);
    }
    std::string path(const std::string& sName) const { return _scratch.file(sName); }
    void write(const std::string& sName, const std::string& sContent) {
        writeWholeFile(path(sName), sContent);
    }
    ArchiveTexts load(const std::string& sName) {
        TevFile file;
        EXPECT_TRUE(file.openFile(path(sName).c_str()));
        ArchiveTexts texts;
        for (int i = 0; i < file.getTableCount(); ++i) {
            const CKeyArray* pKeys = file.getKeys(i);
            std::map<uint32_t, std::string>& table = texts[file.getTable(i)->_szName];
            for (uint32_t k = 0; k < pKeys->_nCount; ++k) {
                std::string sValue;
                for (const TevChar* p = pKeys->_pKeys[k]._pValue; *p; ++p) {
                    sValue += static_cast<char>(*p);
                }
                table[pKeys->_pKeys[k]._nHash] = sValue;
            }
        }
        return texts;
    }
    std::vector<std::string> backups() const {
        std::vector<std::string> aFound;
        for (const auto& entry : fs::recursive_directory_iterator(_scratch.path())) {
            if (entry.path().extension() == ".bak") {
                aFound.push_back(entry.path().string());
            }
        }
        return aFound;
    }

    ScratchDir _scratch;
};

TEST_F(TranslationUpdateTest, CompareOfEqualArchivesSucceeds) {
    const JobResult result = run({"--compare", "REF.tev", "REF.tev"});
    EXPECT_EQ(result.nStatus, 0) << result.sOutput;
    EXPECT_NE(result.sOutput.find("Table 'MAIN': 3 in both, 0 not yet translated (only in "
                                  "'REF.tev'), 0 gone from the game (only in 'REF.tev')\n"),
              std::string::npos)
        << result.sOutput;
    EXPECT_NE(result.sOutput.find("Total: 5 in both, 0 not yet translated, 0 gone from the "
                                  "game; 'REF.tev' covers 100.0% of 'REF.tev'\n"),
              std::string::npos)
        << result.sOutput;
}

TEST_F(TranslationUpdateTest, CompareNamesWhatIsMissingAndWhatIsGone) {
    const JobResult result = run({"--compare", "REF.tev", "TRANS.tev"});
    EXPECT_EQ(result.nStatus, 1) << result.sOutput;
    const char* const apszLines[] = {
        "Warning: Table 'T1' of 'REF.tev' and table 't1' of 'TRANS.tev' differ only in letter "
        "case, taken as one table!\n",
        "Table 'MAIN': 2 in both, 1 not yet translated (only in 'REF.tev'), 1 gone from the "
        "game (only in 'TRANS.tev')\n"
        "  not yet translated: [C]\n"
        "  gone from the game: [X]\n"
        "Table 'T1': 1 in both, 0 not yet translated (only in 'REF.tev'), 0 gone from the game "
        "(only in 'TRANS.tev')\n"
        "Table 'T2': only in 'REF.tev', 1 not yet translated\n"
        "  not yet translated: [E]\n"
        "Table 'OLD': only in 'TRANS.tev', 1 gone from the game\n"
        "  gone from the game: [F]\n"
        "Total: 3 in both, 2 not yet translated, 2 gone from the game; 'TRANS.tev' covers 60.0% "
        "of 'REF.tev'\n",
    };
    for (const char* pszLines : apszLines) {
        EXPECT_NE(result.sOutput.find(pszLines), std::string::npos) << pszLines << result.sOutput;
    }

    // Without a key list the keys are given by number; an archive that is missing fails.
    fs::remove(path("keys.txt"));
    const JobResult unnamed = run({"--compare", "REF.tev", "TRANS.tev"});
    EXPECT_EQ(unnamed.nStatus, 1);
    char szLine[64];
    snprintf(szLine, sizeof(szLine), "  not yet translated: [0x%08X]\n", hash("C"));
    EXPECT_NE(unnamed.sOutput.find(szLine), std::string::npos) << unnamed.sOutput;
    EXPECT_NE(run({"--compare", "REF.tev", "NONE.tev"}).nStatus, 0);
    EXPECT_FALSE(fs::exists(path("NONE.tev")));
}

TEST_F(TranslationUpdateTest, UpdateCompilesIntoEveryKeyOfTheGame) {
    const JobResult update = run({"--update", "REF.tev", "TRANS.tev", "--out", "UPD"});
    ASSERT_EQ(update.nStatus, 0) << update.sOutput;
    const std::string sMain = readWholeFile(path("UPD/MAIN.txt"));
    EXPECT_NE(sMain.find("[A]\r\na fr\r\n\r\n{ No longer in the game }\r\n[X]\r\nx fr\r\n\r\n"
                         "[B]\r\nb fr\r\n\r\n{ New in this version: not yet translated }\r\n"
                         "[C]\r\nc en\r\n\r\n"),
              std::string::npos)
        << sMain;
    EXPECT_NE(readWholeFile(path("UPD/T2.txt"))
                  .find("{ New in this version: not yet translated }\r\n[E]\r\ne en\r\n"),
              std::string::npos);

    ASSERT_EQ(run({"UPD/", "--out", "UPD.tev"}).nStatus, 0);
    const ArchiveTexts expected = {
        {"MAIN",
         {{hash("A"), "a fr"}, {hash("B"), "b fr"}, {hash("C"), "c en"}, {hash("X"), "x fr"}}},
        {"OLD", {{hash("F"), "f fr"}}},
        {"T1", {{hash("D"), "d fr"}}},
        {"T2", {{hash("E"), "e en"}}},
    };
    ArchiveTexts compiled = load("UPD.tev");
    // The file t1.txt compiles as table "t1": table names are matched without letter case.
    if (compiled.count("t1")) {
        compiled["T1"] = compiled["t1"];
        compiled.erase("t1");
    }
    EXPECT_EQ(compiled, expected);
}

TEST_F(TranslationUpdateTest, UpdatingTwiceLeavesNoBackup) {
    ASSERT_EQ(run({"--update", "REF.tev", "TRANS.tev"}).nStatus, 0);
    ASSERT_TRUE(fs::exists(path("TRANS/MAIN.txt")));
    ASSERT_EQ(run({"--update", "REF.tev", "TRANS.tev"}).nStatus, 0);
    EXPECT_TRUE(backups().empty());
}

}  // namespace
