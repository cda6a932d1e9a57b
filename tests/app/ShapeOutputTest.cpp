// The shapes of input that once made the tool slow give the outputs they always gave: a key
// list that holds names twice in two letter cases, and a decompilation into a folder of many
// other files, one of them an output's name in another case, made before the run by another
// process.
#include "tests/app/ToolFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

class ShapeOutputTest : public ToolFolder {
protected:
    // The text of a decompiled source without its line of the decompilation's time.
    std::string withoutStamp(const std::string& sName) {
        return std::regex_replace(read(sName), std::regex("\\{ Decompiled: [^}]*\\}\r\n"), "");
    }
};

// Each key is named by the first of its names from where the last search stopped, which the
// letter case of the names written shows.
TEST_F(ShapeOutputTest, NamesListedTwiceInTwoCasesNameKeysAsBefore) {
    write("MAIN.txt",
          "[Alpha]\r\none\r\n\r\n[Beta]\r\ntwo\r\n\r\n[Gamma]\r\nthree\r\n\r\n[Delta]\r\nfour"
          "\r\n\r\n[Epsilon]\r\nfive\r\n\r\n[Zeta]\r\nsix\r\n\r\n");
    ASSERT_EQ(run("MAIN.txt").nStatus, 0);
    const std::string sKeys =
        "Gamma Zeta Alpha Epsilon Beta Delta\r\ngamma zeta alpha epsilon beta delta\r\n"
        "BETA DELTA\r\n";
    write("keys.txt", sKeys);
    const RunResult result = run("--decompile MAIN.tev --writekeys out_keys.txt");
    ASSERT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_EQ(withoutStamp("MAIN.txt"),
              "{ GENERAL TEXT }\r\n{ tevtool [16-bit] build git-b8cff53(master) r179 }\r\n\r\n"
              "[Alpha]\r\none\r\n\r\n[Beta]\r\ntwo\r\n\r\n[gamma]\r\nthree\r\n\r\n"
              "[delta]\r\nfour\r\n\r\n[Epsilon]\r\nfive\r\n\r\n[zeta]\r\nsix\r\n\r\n");
    EXPECT_EQ(read("out_keys.txt"),
              std::regex_replace(sKeys, std::regex("[ \r\n]+"), "\r\n"));
    EXPECT_NE(result.sOut.find("14 keys loaded\n"), std::string::npos);
}

// The folder's other files stay as they are; the file in another case is the one written.
TEST_F(ShapeOutputTest, CrowdedFolderGetsTheOutputsOfAnEmptyOne) {
    copyExample();
    ASSERT_EQ(run("AMERICAN/ --writekeys keys.txt").nStatus, 0);
    fs::rename(path("AMERICAN"), path("SOURCES"));
    ASSERT_EQ(run("--decompile AMERICAN.tev").nStatus, 0);
    fs::rename(path("AMERICAN"), path("EMPTY"));

    fs::create_directory(path("AMERICAN"));
    for (int i = 0; i < 300; ++i) {
        write("AMERICAN/OTHER" + std::to_string(i) + ".dat", std::to_string(i));
    }
    ASSERT_EQ(runShell("printf 'old' > AMERICAN/shop.TXT").nStatus, 0);
    const RunResult result = run("--decompile AMERICAN.tev");
    ASSERT_EQ(result.nStatus, 0) << result.sOut;
    for (const char* pszTable : {"MAIN", "M01", "M02"}) {
        const std::string sName = std::string("/") + pszTable + ".txt";
        EXPECT_EQ(withoutStamp("AMERICAN" + sName), withoutStamp("EMPTY" + sName)) << pszTable;
    }
    EXPECT_EQ(withoutStamp("AMERICAN/shop.TXT"), withoutStamp("EMPTY/SHOP.txt"));
    EXPECT_FALSE(fileExists(path("AMERICAN/SHOP.txt")));
    EXPECT_EQ(read("AMERICAN/SHOP.txt.bak"), "old");
    for (int i = 0; i < 300; i += 37) {
        EXPECT_EQ(read("AMERICAN/OTHER" + std::to_string(i) + ".dat"), std::to_string(i));
    }
}

}  // namespace
