// MoveFileExA, DeleteFileA, CreateHardLinkA, GetFullPathNameA, GetFileInformationByHandle,
// FlushFileBuffers and the interrupt's removal of temporary files.
#include "platform/Interrupt.h"
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

#include <csignal>
#include <cstring>

namespace {

using platformtest::ExitCodeOf;
using platformtest::FileContent;
using platformtest::MakeFile;
using platformtest::MakeFolder;
using platformtest::RunInChild;

class MovesTest : public platformtest::ScratchTest {};

// Opens for reading and shares reads only. As the tests show, such a held handle blocks both
// replacing and deleting the file.
HANDLE OpenRead(const char* pszName) {
    return CreateFileA(pszName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

// Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail with
// ERROR_ALREADY_EXISTS. With it, an open handle on the target gives ERROR_SHARING_VIOLATION and
// keeps the old content. Once the handle is closed, the replace succeeds and the source is gone.
TEST_F(MovesTest, MoveReplacesOnlyWhenAskedAndNeverAHeldFile) {
    MakeFile("new.tmp", "new");
    MakeFile("target.txt", "old");
    EXPECT_FALSE(MoveFileExA("new.tmp", "target.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    // A handle that reads the target keeps it from being replaced, as on Windows.
    HANDLE hHeld = OpenRead("TARGET.TXT");
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExA("new.tmp", "target.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(FileContent("target.txt"), "old");
    CloseHandle(hHeld);

    // The target is found with its letter case ignored and keeps its name.
    EXPECT_TRUE(MoveFileExA("new.tmp", "TARGET.txt", MOVEFILE_REPLACE_EXISTING |
                                                         MOVEFILE_WRITE_THROUGH));
    // Checked under the lowercase name: the target keeps the name "target.txt" and is not renamed
    // to the case that was asked for.
    EXPECT_EQ(FileContent("target.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists("new.tmp"));

    EXPECT_FALSE(MoveFileExA("missing.tmp", "target.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    MakeFolder("folder");
    MakeFile("other.tmp", "other");
    // A folder cannot be replaced by a file, even with MOVEFILE_REPLACE_EXISTING, and the move
    // fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(MoveFileExA("other.tmp", "folder", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The link source is found with case ignored, and a link name that already exists fails with
// ERROR_ALREADY_EXISTS. An open write handle blocks the delete with ERROR_SHARING_VIOLATION. After
// it closes, the delete removes only that one name, so the link keeps the content. A second delete
// gives ERROR_FILE_NOT_FOUND.
TEST_F(MovesTest, DeleteAndHardLink) {
    MakeFile("file.txt", "content");
    EXPECT_TRUE(CreateHardLinkA("file.bak", "FILE.TXT", nullptr));
    EXPECT_EQ(FileContent("file.bak"), "content");
    EXPECT_FALSE(CreateHardLinkA("file.bak", "file.txt", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    HANDLE hWriter = CreateFileA("file.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hWriter, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA("file.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // FlushFileBuffers succeeds on a handle opened for writing.
    EXPECT_TRUE(FlushFileBuffers(hWriter));
    CloseHandle(hWriter);
    EXPECT_TRUE(DeleteFileA("File.Txt"));
    EXPECT_FALSE(std::filesystem::exists("file.txt"));
    EXPECT_EQ(FileContent("file.bak"), "content");
    EXPECT_FALSE(DeleteFileA("file.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The identity is the volume serial number plus the 64-bit file index. Two names of one file must
// give the same identity, and two different files must differ.
TEST_F(MovesTest, OneFileHasOneIdentityAndOneFullName) {
    MakeFolder("Sub");
    MakeFile("Sub/a.txt", "a");
    MakeFile("b.txt", "b");
    // The POSIX link call gives the same file a second name.
    ASSERT_EQ(link("Sub/a.txt", "linked.txt"), 0);
    // The open is not checked. A failed open makes GetFileInformationByHandle fail, and the
    // failure is reported with the name.
    auto identity = [](const char* pszName) {
        HANDLE hFile = OpenRead(pszName);
        BY_HANDLE_FILE_INFORMATION info = {};
        EXPECT_TRUE(GetFileInformationByHandle(hFile, &info)) << pszName;
        CloseHandle(hFile);
        return std::to_string(info.dwVolumeSerialNumber) + ":" +
               std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow);
    };
    // A path with case changed and backslash separators, and a hard link, both reach the same
    // file.
    EXPECT_EQ(identity("sub\\A.TXT"), identity("linked.txt"));
    EXPECT_NE(identity("Sub/a.txt"), identity("b.txt"));

    char szFull1[4096];
    char szFull2[4096];
    char* pszPart = nullptr;
    // pszPart is set to point at the final name inside szFull1. The file new.txt does not need to
    // exist.
    ASSERT_GT(GetFullPathNameA("sub\\new.txt", sizeof(szFull1), szFull1, &pszPart), 0u);
    EXPECT_STREQ(pszPart, "new.txt");
    // A leading "./", a doubled slash and a different case all resolve to the same absolute path,
    // which starts with '/'.
    ASSERT_GT(GetFullPathNameA("./Sub//new.txt", sizeof(szFull2), szFull2, nullptr), 0u);
    EXPECT_STREQ(szFull1, szFull2);
    EXPECT_EQ(szFull1[0], '/');
    // A missing folder makes GetFullPathNameA fail with 0, even though the file itself need not
    // exist.
    EXPECT_EQ(GetFullPathNameA("missing/new.txt", sizeof(szFull1), szFull1, nullptr), 0u);
}

// The handler removes what is registered and ends the process with 128 + the signal.
TEST_F(MovesTest, AnInterruptRemovesTheRegisteredFiles) {
    // Each signal is run in its own child, so the handler's exit ends only that child.
    for (int nSignal : {SIGINT, SIGTERM}) {
        MakeFile("kept.txt", "kept");
        const int nStatus = RunInChild([nSignal] {
            InstallInterruptHandler();
            // Returns a slot number, and a negative value means the registration failed.
            const int iSlot = AddInterruptFile("work.tmp");
            const int iDropped = AddInterruptFile("kept.txt");
            // Dropping the second registration means the handler must leave kept.txt alone.
            RemoveInterruptFile(iDropped);
            HANDLE hFile = CreateFileA("work.tmp", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (iSlot < 0 || hFile == INVALID_HANDLE_VALUE) {
                return 1;
            }
            // The child exits with 2 only if raise returns, which it must not when the handler
            // ends the process.
            raise(nSignal);
            return 2;
        });
        // On Linux this is 130 for SIGINT (2) and 143 for SIGTERM (15).
        EXPECT_EQ(ExitCodeOf(nStatus), 128 + nSignal);
        EXPECT_FALSE(std::filesystem::exists("work.tmp"));
        EXPECT_EQ(FileContent("kept.txt"), "kept");
    }
}

}  // namespace
