// Path translation and case-insensitive resolution, seen through CreateFileA and directly.
#include "platform/PathResolve.h"

#include "tests/platform/PlatformTestSupport.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platformtest::FileContent;
using platformtest::MakeFile;
using platformtest::MakeFolder;

struct NormalizeCase {
    const char* pszIn;    // the program's path
    const char* pszOut;   // the system's path
    bool bTrailing;       // a trailing separator was dropped
};

TEST(NormalizePathTest, SeparatorsBecomeSingleSlashes) {
    const NormalizeCase aCases[] = {
        {"AMERICAN\\MAIN.txt", "AMERICAN/MAIN.txt", false},
        {"AMERICAN/\\MAIN.txt", "AMERICAN/MAIN.txt", false},
        {"logs/tevtool_user.log", "logs/tevtool_user.log", false},
        {"a\\\\b//c\\/d", "a/b/c/d", false},
        {"logs/", "logs", true},
        {"logs\\\\", "logs", true},
        {"/abs\\path", "/abs/path", false},
        {"\\\\", "/", false},
        {"..\\AMERICAN", "../AMERICAN", false},
        {"name", "name", false},
    };
    for (const NormalizeCase& test : aCases) {
        SCOPED_TRACE(test.pszIn);
        PlatformPath path;
        ASSERT_EQ(NormalizePath(test.pszIn, &path), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_STREQ(path.szPath, test.pszOut);
        EXPECT_EQ(path.bTrailingSeparator, test.bTrailing);
    }
}

TEST(NormalizePathTest, RefusesWhatDoesNotFit) {
    PlatformPath path;
    EXPECT_EQ(NormalizePath(nullptr, &path), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(NormalizePath("", &path), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    const std::string sFits(PLATFORM_PATH_BYTES - 1, 'a');
    EXPECT_EQ(NormalizePath(sFits.c_str(), &path), static_cast<DWORD>(ERROR_SUCCESS));
    const std::string sTooLong(PLATFORM_PATH_BYTES, 'a');
    EXPECT_EQ(NormalizePath(sTooLong.c_str(), &path),
              static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    // Doubled separators count once, also against the limit.
    std::string sDoubled(PLATFORM_PATH_BYTES - 3, 'a');
    sDoubled.insert(10, "\\\\\\\\");
    EXPECT_EQ(NormalizePath(sDoubled.c_str(), &path), static_cast<DWORD>(ERROR_SUCCESS));
}

class PathResolveTest : public platformtest::ScratchTest {
protected:
    // The file content that a read-mode open of pszPath finds, or "<error N>".
    static std::string ReadThrough(const char* pszPath) {
        HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        if (hFile == INVALID_HANDLE_VALUE) {
            return "<error " + std::to_string(GetLastError()) + ">";
        }
        std::string sContent;
        char aBuffer[64];
        DWORD nRead = 0;
        while (ReadFile(hFile, aBuffer, sizeof(aBuffer), &nRead, nullptr) && nRead > 0) {
            sContent.append(aBuffer, nRead);
        }
        CloseHandle(hFile);
        return sContent;
    }
};

struct ResolveCase {
    const char* pszPath;     // asked for
    const char* pszContent;  // what is found (each file holds its own path)
};

TEST_F(PathResolveTest, FindsFilesWhateverTheLetterCase) {
    MakeFolder("american/sub");
    MakeFile("american/main.TXT", "american/main.TXT");
    MakeFile("american/sub/Deep.txt", "american/sub/Deep.txt");
    MakeFolder("both/x");
    MakeFile("both/Main.txt", "both/Main.txt");
    MakeFile("both/MAIN.txt", "both/MAIN.txt");
    MakeFile("both/x/f", "both/x/f");
    MakeFolder("both/X");
    MakeFile("both/X/f", "both/X/f");
    const ResolveCase aCases[] = {
        {"AMERICAN\\MAIN.txt", "american/main.TXT"},
        {"AMERICAN/\\MAIN.txt", "american/main.TXT"},
        {"american/main.TXT", "american/main.TXT"},
        {"American\\SUB\\deep.TXT", "american/sub/Deep.txt"},
        {"./AMERICAN//Sub/../MAIN.TXT", "american/main.TXT"},
        // An exact match wins; of several others, the first in byte order.
        {"both/Main.txt", "both/Main.txt"},
        {"both/MAIN.txt", "both/MAIN.txt"},
        {"both/main.txt", "both/MAIN.txt"},
        {"BOTH/x/F", "both/x/f"},
        {"BOTH/X/F", "both/X/f"},
        // Missing pieces.
        {"AMERICAN\\missing.txt", "<error 2>"},
        {"MISSING\\main.txt", "<error 3>"},
        {"AMERICAN\\MAIN.txt\\more", "<error 3>"},
    };
    for (const ResolveCase& test : aCases) {
        SCOPED_TRACE(test.pszPath);
        EXPECT_EQ(ReadThrough(test.pszPath), test.pszContent);
    }
}

TEST_F(PathResolveTest, AbsolutePathsResolveToo) {
    MakeFolder("american");
    MakeFile("american/main.TXT", "abs");
    const std::string sPath = (_scratch / "AMERICAN" / "Main.txt").string();
    EXPECT_EQ(ReadThrough(sPath.c_str()), "abs");
}

// A new file takes the name as written, inside the folder that resolution found.
TEST_F(PathResolveTest, NewFileKeepsItsNameInTheResolvedFolder) {
    MakeFolder("american");
    HANDLE hFile = CreateFileA("AMERICAN\\New.Txt", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    EXPECT_TRUE(std::filesystem::exists("american/New.Txt"));
    EXPECT_FALSE(std::filesystem::exists("AMERICAN"));
}

// Writing to a name that exists in another case writes that file, not a second one.
TEST_F(PathResolveTest, WriteModeReusesTheFileFoundWithOtherCase) {
    MakeFile("keys.TXT", "old");
    HANDLE hFile = CreateFileA("KEYS.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD nWritten = 0;
    EXPECT_TRUE(WriteFile(hFile, "new", 3, &nWritten, nullptr));
    CloseHandle(hFile);
    EXPECT_EQ(FileContent("keys.TXT"), "new");
    EXPECT_FALSE(std::filesystem::exists("KEYS.txt"));
}

TEST_F(PathResolveTest, ResolvePathReportsWhetherTheLastNameExists) {
    MakeFolder("Data");
    MakeFile("Data/File", "");
    PlatformPath path;
    ASSERT_EQ(LocatePath("data\\file", &path), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_STREQ(path.szPath, "Data/File");
    EXPECT_TRUE(path.bExists);
    ASSERT_EQ(LocatePath("DATA\\Other", &path), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_STREQ(path.szPath, "Data/Other");
    EXPECT_FALSE(path.bExists);
    EXPECT_EQ(LocatePath("nope\\Other", &path), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A folder is listed once and then kept: what the run itself creates, renames and removes,
// and what another process creates after the first look, are all found with case ignored.
TEST_F(PathResolveTest, KeptFolderFollowsEveryChange) {
    MakeFolder("out");
    MakeFile("out/Old.txt", "old");
    EXPECT_EQ(ReadThrough("OUT\\old.TXT"), "old");
    EXPECT_EQ(ReadThrough("out\\missing.txt"), "<error 2>");

    HANDLE hFile = CreateFileA("out\\New.Txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD nWritten = 0;
    EXPECT_TRUE(WriteFile(hFile, "new", 3, &nWritten, nullptr));
    CloseHandle(hFile);
    EXPECT_EQ(ReadThrough("out\\NEW.TXT"), "new");

    ASSERT_TRUE(MoveFileExA("out\\new.txt", "out\\Moved.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadThrough("out\\NEW.TXT"), "<error 2>");
    EXPECT_EQ(ReadThrough("out\\moved.TXT"), "new");
    ASSERT_TRUE(DeleteFileA("out\\MOVED.txt"));
    EXPECT_EQ(ReadThrough("out\\moved.TXT"), "<error 2>");

    // Another process, after the folder was listed.
    const pid_t nChild = fork();
    if (nChild == 0) {
        FILE* pFile = fopen("out/Other.TXT", "w");
        _exit(pFile != nullptr && fputs("other", pFile) >= 0 && fclose(pFile) == 0 ? 0 : 1);
    }
    int nStatus = -1;
    ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_EQ(nStatus, 0);
    EXPECT_EQ(ReadThrough("OUT\\other.txt"), "other");
    // And a folder removed and made again is a new folder.
    std::filesystem::remove_all("out");
    MakeFolder("out");
    MakeFile("out/b.TXT", "b");
    MakeFile("out/B.txt", "B");
    EXPECT_EQ(ReadThrough("out\\old.txt"), "<error 2>");
    EXPECT_EQ(ReadThrough("out\\b.txt"), "B");
}

}  // namespace
