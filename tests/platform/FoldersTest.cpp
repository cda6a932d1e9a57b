// CreateDirectoryA: one folder, its parent resolved with case ignored, and its error codes.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

namespace {

using platformtest::MakeFile;
using platformtest::MakeFolder;

class FoldersTest : public platformtest::ScratchTest {};

// A trailing '/' is accepted. The parent "AMERICAN" is matched to the existing "american" with
// case ignored, while the new folder keeps the name "Out" exactly as written.
TEST_F(FoldersTest, CreatesOneFolderWithItsNameAsWritten) {
    EXPECT_TRUE(CreateDirectoryA("logs/", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory("logs"));
    MakeFolder("american");
    EXPECT_TRUE(CreateDirectoryA("AMERICAN\\Out", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory("american/Out"));
}

// An existing folder (under any case, or with a trailing slash) and an existing file both give
// ERROR_ALREADY_EXISTS. A missing parent, a file used as a parent, or an empty path gives
// ERROR_PATH_NOT_FOUND. A null path gives ERROR_INVALID_PARAMETER.
TEST_F(FoldersTest, FailuresGiveTheirCode) {
    MakeFolder("logs");
    MakeFile("file.txt", "x");
    struct ErrorCase {
        const char* pszPath;  // asked for
        DWORD nError;         // GetLastError of the failed call
    };
    const ErrorCase aCases[] = {
        {"logs", ERROR_ALREADY_EXISTS},
        {"logs/", ERROR_ALREADY_EXISTS},
        {"LOGS", ERROR_ALREADY_EXISTS},
        {"file.txt", ERROR_ALREADY_EXISTS},
        {"missing\\new", ERROR_PATH_NOT_FOUND},
        {"file.txt\\new", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const ErrorCase& test : aCases) {
        SCOPED_TRACE(test.pszPath == nullptr ? "(null)" : test.pszPath);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CreateDirectoryA(test.pszPath, nullptr));
        EXPECT_EQ(GetLastError(), test.nError);
    }
    // "LOGS" was matched to "logs", so no second folder was created.
    EXPECT_FALSE(std::filesystem::exists("LOGS"));
}

}  // namespace
