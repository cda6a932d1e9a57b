// A translator's first steps with the tool: an archive dropped on it, a run started in
// another folder than the game's, an option typed with one dash.
#include "tests/app/ToolFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string TOOL = "'" TEV_BINARY_DIR "/tevtool' ";

class FirstStepsTest : public ToolFolder {
protected:
    // The example compiled into game/AMERICAN.tev, with the game's key and mission lists
    // beside it, and an empty folder work/ to start runs in.
    void makeGameFolder(bool bWithLists) {
        copyExample();
        fs::create_directories(path("game"));
        ASSERT_EQ(run("AMERICAN/ --out game/AMERICAN.tev").nStatus, 0);
        if (bWithLists) {
            fs::copy(TEV_SOURCE_DIR "/examples/keys.txt", path("game/keys.txt"));
            fs::copy(path("missions.txt"), path("game/missions.txt"));
        }
        fs::remove(path("missions.txt"));
        fs::create_directories(path("work"));
    }
};

// Compiling an archive as text gave an archive with two tables MAIN; now it is decompiled,
// whatever its name, and says so.
TEST_F(FirstStepsTest, AnArchiveGivenWithoutDecompileIsDecompiled) {
    makeGameFolder(true);
    fs::copy(path("game/AMERICAN.tev"), path("GAME.BIN"));
    for (const char* pszInput : {"game/AMERICAN.tev", "GAME.BIN"}) {
        SCOPED_TRACE(pszInput);
        fs::remove_all(path("X"));
        const RunResult result = run(std::string(pszInput) + " --out X.tev");
        EXPECT_EQ(result.nStatus, 0) << result.sOut;
        EXPECT_NE(result.sOut.find("'" + std::string(pszInput) +
                                   "' is an archive: it is decompiled, as with --decompile\n"),
                  std::string::npos)
            << result.sOut;
        EXPECT_FALSE(fileExists(path("X.tev")));
        EXPECT_NE(read("X/MAIN.txt").find("\r\nSkyward Couriers\r\n"), std::string::npos);
        EXPECT_TRUE(fileExists(path("X/SHOP.txt")));
    }
}

// keys.txt and missions.txt beside the archive, or beside the source folder, are found from
// another working folder, and a line says which ones were read.
TEST_F(FirstStepsTest, ListsBesideTheInputAreFoundFromAnotherFolder) {
    makeGameFolder(true);
    RunResult result = runShell("cd work && " + TOOL + "--decompile ../game/AMERICAN.tev --out "
                                "OUT </dev/null");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_NE(result.sOut.find("No 'keys.txt' in the working folder: the key list beside the "
                               "input is read, '../game/keys.txt'\n"
                               "Reading keys from '../game/keys.txt'\n"),
              std::string::npos)
        << result.sOut;
    EXPECT_NE(result.sOut.find("No 'missions.txt' in the working folder: the mission list "
                               "beside the input is read, '../game/missions.txt'\n"),
              std::string::npos)
        << result.sOut;
    EXPECT_EQ(result.sOut.find("was not found!"), std::string::npos) << result.sOut;
    EXPECT_NE(read("work/OUT/MAIN.txt").find("[TITLE]"), std::string::npos);

    fs::copy(path("AMERICAN"), path("game/AMERICAN"), fs::copy_options::recursive);
    result = runShell("cd work && " + TOOL + "../game/AMERICAN/ --out A.tev </dev/null");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    EXPECT_NE(result.sOut.find("the mission list beside the input is read, "
                               "'../game/missions.txt'\n"),
              std::string::npos)
        << result.sOut;
}

// Without any key list, one line says where it was looked for, before the first unnamed key.
TEST_F(FirstStepsTest, AMissingKeyListIsSaidOnceBeforeTheFirstUnnamedKey) {
    makeGameFolder(false);
    const RunResult result = runShell("cd work && " + TOOL + "--decompile ../game/AMERICAN.tev "
                                      "--out OUT </dev/null");
    EXPECT_EQ(result.nStatus, 0) << result.sOut;
    const std::string sLine = "No key list found: 'keys.txt' is neither in the working folder "
                              "nor in '../game/' beside the input; keys are written as numbers\n";
    const size_t nLine = result.sOut.find(sLine);
    ASSERT_NE(nLine, std::string::npos) << result.sOut;
    EXPECT_EQ(result.sOut.find(sLine, nLine + 1), std::string::npos);
    EXPECT_LT(nLine, result.sOut.find("was not found!")) << result.sOut;
}

// An option typed with one dash is refused as an unknown option, not taken as the input.
TEST_F(FirstStepsTest, AnOptionWithOneDashIsRefused) {
    write("AMERICAN.TXT", "[HELLO]Hello\r\n");
    for (const char* pszArguments : {"-x AMERICAN.TXT", "AMERICAN.TXT -utf8", "AMERICAN.TXT -o"}) {
        SCOPED_TRACE(pszArguments);
        const RunResult result = run(pszArguments);
        EXPECT_EQ(result.nStatus, 1);
        EXPECT_NE(result.sOut.find("Unknown option '-"), std::string::npos) << result.sOut;
        EXPECT_NE(result.sOut.find("Usage:\n"), std::string::npos);
        EXPECT_FALSE(fileExists(path("AMERICAN.tev")));
    }
}

}  // namespace
