// File handles: opening by disposition, reading, writing, moving and sizing, and the error
// codes of each failure.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

using platformtest::FileContent;
using platformtest::MakeFile;
using platformtest::MakeFolder;

class FilesTest : public platformtest::ScratchTest {
protected:
    // Every helper fixes the share mode to FILE_SHARE_READ and passes no security, flags or
    // template, so each test varies only the name, the access and the disposition.
    static HANDLE Open(const char* pszName, DWORD nAccess, DWORD nDisposition) {
        return CreateFileA(pszName, nAccess, FILE_SHARE_READ, nullptr, nDisposition, 0, nullptr);
    }
    static HANDLE OpenRead(const char* pszName) {
        return Open(pszName, GENERIC_READ, OPEN_EXISTING);
    }
    // CREATE_ALWAYS with read and write access creates a missing file and empties an existing one,
    // as the disposition table below shows.
    static HANDLE OpenWrite(const char* pszName) {
        return Open(pszName, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    }
    // Reads 7 bytes at a time until ReadFile fails or reports 0 bytes, which marks the end of the
    // file. For "hello world" (11 bytes) this takes a full 7-byte read, then a short 4-byte read,
    // then a 0-byte read, so short reads are exercised too.
    static std::string ReadAll(HANDLE hFile) {
        std::string sContent;
        char aChunk[7];
        DWORD nRead = 0;
        while (ReadFile(hFile, aChunk, sizeof(aChunk), &nRead, nullptr) && nRead > 0) {
            sContent.append(aChunk, nRead);
        }
        return sContent;
    }
};

TEST_F(FilesTest, WriteModeCreatesAndReadModeReadsBack) {
    HANDLE hFile = OpenWrite("new.txt");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_NE(hFile, nullptr);
    // Creating a file that did not exist leaves ERROR_SUCCESS. By contrast, CREATE_ALWAYS on an
    // existing file reports ERROR_ALREADY_EXISTS even though it succeeds.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD nWritten = 0;
    ASSERT_TRUE(WriteFile(hFile, "hello world", 11, &nWritten, nullptr));
    EXPECT_EQ(nWritten, 11u);
    // The file is closed and then reopened, so the content is read back through a fresh read-only
    // handle.
    EXPECT_TRUE(CloseHandle(hFile));

    hFile = OpenRead("new.txt");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(hFile), "hello world");
    EXPECT_TRUE(CloseHandle(hFile));
}

// A read that asks for more than is left gets the rest; at the end every read gets 0 bytes
// and still succeeds.
TEST_F(FilesTest, ShortReadAtEndOfFile) {
    MakeFile("ten.bin", "0123456789");
    HANDLE hFile = OpenRead("ten.bin");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    char aBuffer[8];
    // The value 99 makes the check show that ReadFile stored the count. With 10 bytes in the file,
    // the reads return 8, then 2 ("89"), then 0 on every later read.
    DWORD nRead = 99;
    ASSERT_TRUE(ReadFile(hFile, aBuffer, 8, &nRead, nullptr));
    EXPECT_EQ(nRead, 8u);
    ASSERT_TRUE(ReadFile(hFile, aBuffer, 8, &nRead, nullptr));
    EXPECT_EQ(nRead, 2u);
    EXPECT_EQ(std::string(aBuffer, 2), "89");
    ASSERT_TRUE(ReadFile(hFile, aBuffer, 8, &nRead, nullptr));
    EXPECT_EQ(nRead, 0u);
    ASSERT_TRUE(ReadFile(hFile, aBuffer, 8, &nRead, nullptr));
    EXPECT_EQ(nRead, 0u);
    CloseHandle(hFile);
}

TEST_F(FilesTest, ReadingNeverChangesTheFile) {
    MakeFile("keep.txt", "unchanged");
    // The write time is taken before the file is opened, so the check can prove that a read-only
    // open and a full read leave both the time and the content as they were.
    const auto timeBefore = std::filesystem::last_write_time("keep.txt");
    HANDLE hFile = OpenRead("keep.txt");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    ReadAll(hFile);
    CloseHandle(hFile);
    EXPECT_EQ(FileContent("keep.txt"), "unchanged");
    EXPECT_EQ(std::filesystem::last_write_time("keep.txt"), timeBefore);
}

// One row per disposition, run both with and without an existing "old.txt".
struct DispositionCase {
    const char* pszLabel;     // what the case shows
    bool bFileExists;         // "old.txt" holds "old" before the open
    DWORD nDisposition;       // asked of CreateFileA
    bool bOpens;              // the open succeeds
    DWORD nLastError;         // GetLastError afterwards
    const char* pszContent;   // the file afterwards, null when it must not exist
};

// CREATE_ALWAYS and TRUNCATE_EXISTING empty an existing file. The two ALWAYS dispositions succeed
// on an existing file but set ERROR_ALREADY_EXISTS. CREATE_NEW fails on an existing file and keeps
// "old". OPEN_EXISTING and TRUNCATE_EXISTING fail on a missing file and create nothing.
const DispositionCase s_aDispositionCases[] = {
    {"create always, new", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
    {"create always, existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
    {"create new, new", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
    {"create new, existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
    {"open existing, missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
    {"open existing, existing", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
    {"open always, new", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
    {"open always, existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
    {"truncate existing, missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND,
     nullptr},
    {"truncate existing, existing", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
};

TEST_F(FilesTest, DispositionsForWriting) {
    for (const DispositionCase& test : s_aDispositionCases) {
        SCOPED_TRACE(test.pszLabel);
        // Each row starts from the state that bFileExists names, whatever the previous row left
        // behind. Removing a file that is not there just returns false.
        std::filesystem::remove("old.txt");
        if (test.bFileExists) {
            MakeFile("old.txt", "old");
        }
        HANDLE hFile = Open("old.txt", GENERIC_READ | GENERIC_WRITE, test.nDisposition);
        EXPECT_EQ(hFile != INVALID_HANDLE_VALUE, test.bOpens);
        // The last error is checked after a success as well, because a successful open may still
        // set ERROR_ALREADY_EXISTS.
        EXPECT_EQ(GetLastError(), test.nLastError);
        if (hFile != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(hFile));
        }
        if (test.pszContent == nullptr) {
            EXPECT_FALSE(std::filesystem::exists("old.txt"));
        } else {
            EXPECT_EQ(FileContent("old.txt"), test.pszContent);
        }
    }
}

struct OpenErrorCase {
    const char* pszName;  // path handed to CreateFileA
    DWORD nAccess;        // access asked for
    DWORD nDisposition;   // disposition asked for
    DWORD nError;         // GetLastError of the failed open
};

// Every row must fail with INVALID_HANDLE_VALUE and its own code. A backslash separates folders,
// so a missing folder, or a file used as a folder, gives ERROR_PATH_NOT_FOUND. A trailing
// backslash after a file gives ERROR_INVALID_NAME. Zero access, a zero disposition,
// TRUNCATE_EXISTING without GENERIC_WRITE, and a null name all give ERROR_INVALID_PARAMETER.
TEST_F(FilesTest, FailedOpensGiveTheirCode) {
    MakeFolder("folder");
    MakeFile("plain.txt", "x");
    // Creates a named pipe. A plain POSIX open of a pipe for reading blocks until a writer
    // appears, so the pipe row checks that CreateFileA refuses it at once instead.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // A 5000-character name must fail with ERROR_FILENAME_EXCED_RANGE both when reading and when
    // creating.
    const std::string sLong(5000, 'a');
    const OpenErrorCase aCases[] = {
        {"missing.txt", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nowhere\\file.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"nowhere\\file.txt", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"plain.txt\\inside.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"folder", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        // A pipe is refused at once rather than waited on.
        {"pipe", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"plain.txt\\", GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
        {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {sLong.c_str(), GENERIC_READ, OPEN_EXISTING, ERROR_FILENAME_EXCED_RANGE},
        {sLong.c_str(), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, ERROR_FILENAME_EXCED_RANGE},
        {"plain.txt", 0, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
        {"plain.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {"plain.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {nullptr, GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
    };
    for (const OpenErrorCase& test : aCases) {
        // The trace is cut to 40 characters so the long name does not flood the output. A null
        // name is handled apart because a std::string cannot be built from null.
        SCOPED_TRACE(test.pszName == nullptr ? "(null)" : std::string(test.pszName, 0, 40));
        // Clears the last error first, so the check proves that the failing open set the code
        // itself.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Open(test.pszName, test.nAccess, test.nDisposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), test.nError);
    }
    // None of the failed opens changed the file, including the refused TRUNCATE_EXISTING on it.
    EXPECT_EQ(FileContent("plain.txt"), "x");
}

// A single name of 300 characters must fail with ERROR_FILENAME_EXCED_RANGE rather than
// ERROR_FILE_NOT_FOUND.
TEST_F(FilesTest, PathWithNameTooLongForTheSystem) {
    const std::string sName(300, 'n');
    EXPECT_EQ(OpenRead(sName.c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

// Two opens of the same file give two different, non-null handles. After that, null,
// INVALID_HANDLE_VALUE, the address of a local int and the already closed hFirst must each be
// refused by every call with ERROR_INVALID_HANDLE.
TEST_F(FilesTest, HandlesAreDistinctAndCheckedOnUse) {
    MakeFile("a.txt", "a");
    HANDLE hFirst = OpenRead("a.txt");
    HANDLE hSecond = OpenRead("a.txt");
    ASSERT_NE(hFirst, INVALID_HANDLE_VALUE);
    ASSERT_NE(hSecond, INVALID_HANDLE_VALUE);
    EXPECT_NE(hFirst, hSecond);
    EXPECT_NE(hFirst, nullptr);
    EXPECT_TRUE(CloseHandle(hFirst));
    EXPECT_TRUE(CloseHandle(hSecond));

    char c = 0;
    // The count starts at 7, so the check shows that a failed ReadFile sets it back to 0.
    DWORD nCount = 7;
    int nLocal = 0;
    // hFirst was closed above, so it is a stale handle here.
    const HANDLE aBad[] = {nullptr, INVALID_HANDLE_VALUE, &nLocal, hFirst};
    for (HANDLE hBad : aBad) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ReadFile(hBad, &c, 1, &nCount, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(nCount, 0u);
        EXPECT_FALSE(WriteFile(hBad, &c, 1, &nCount, nullptr));
        EXPECT_EQ(SetFilePointer(hBad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetFileSize(hBad, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(CloseHandle(hBad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

// Access follows what each handle was opened with. A read-only handle cannot write and a
// write-only handle cannot read; both fail with ERROR_ACCESS_DENIED, and the failed write reports
// 0 bytes.
TEST_F(FilesTest, AccessIsCheckedPerHandle) {
    MakeFile("a.txt", "abc");
    HANDLE hRead = OpenRead("a.txt");
    ASSERT_NE(hRead, INVALID_HANDLE_VALUE);
    DWORD nWritten = 5;
    EXPECT_FALSE(WriteFile(hRead, "x", 1, &nWritten, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(nWritten, 0u);
    CloseHandle(hRead);

    HANDLE hWrite = Open("b.txt", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(hWrite, INVALID_HANDLE_VALUE);
    char c = 0;
    DWORD nRead = 5;
    EXPECT_FALSE(ReadFile(hWrite, &c, 1, &nRead, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(hWrite);
    EXPECT_EQ(FileContent("a.txt"), "abc");
}

// On 10 bytes: FILE_BEGIN 4 gives 4, and a FILE_CURRENT move of 0 reports 4. A move of -1 gives 3,
// and reading '3' moves to 4. FILE_END -2 gives 8, and reading '8' leaves the position at 9.
TEST_F(FilesTest, FilePointerMovesFromEachOrigin) {
    MakeFile("data.bin", "0123456789");
    HANDLE hFile = OpenRead("data.bin");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(hFile, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(SetFilePointer(hFile, 0, nullptr, FILE_CURRENT), 4u);
    EXPECT_EQ(SetFilePointer(hFile, -1, nullptr, FILE_CURRENT), 3u);
    char c = 0;
    DWORD nRead = 0;
    ASSERT_TRUE(ReadFile(hFile, &c, 1, &nRead, nullptr));
    EXPECT_EQ(c, '3');
    EXPECT_EQ(SetFilePointer(hFile, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(hFile, &c, 1, &nRead, nullptr));
    EXPECT_EQ(c, '8');

    // Before the start: fails and leaves the position.
    EXPECT_EQ(SetFilePointer(hFile, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    // From 9, a move of -20 would land at -11, before the start. Only a non-success code is
    // required, and the position must stay at 9.
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(SetFilePointer(hFile, 0, nullptr, FILE_CURRENT), 9u);
    // 7 is not a valid move method, so the call fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SetFilePointer(hFile, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A 64-bit move through the high part; without it the position must fit 32 bits.
    LONG nHigh = 1;
    // With nHigh 1, the target is 1 × 2^32 + 5 = 4294967301, which lies past the end of the file.
    // The call returns the low part 5, keeps nHigh at 1 and reports ERROR_SUCCESS.
    EXPECT_EQ(SetFilePointer(hFile, 5, &nHigh, FILE_BEGIN), 5u);
    EXPECT_EQ(nHigh, 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Without a high part the position must fit in 32 bits. 4294967301 does not, so even a move of
    // 0 fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SetFilePointer(hFile, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    nHigh = 0;
    // With a high part given, a move of 0 reads back the full position: low part 5, high part 1.
    EXPECT_EQ(SetFilePointer(hFile, 0, &nHigh, FILE_CURRENT), 5u);
    EXPECT_EQ(nHigh, 1);
    CloseHandle(hFile);
}

// A new file has size 0, and the high part is written as 0 over the sentinel 9. After 1000 bytes
// are written, the size is 1000 with ERROR_SUCCESS, which tells it apart from a failed
// INVALID_FILE_SIZE.
TEST_F(FilesTest, FileSizeFollowsWrites) {
    HANDLE hFile = OpenWrite("grow.bin");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD nHigh = 9;
    EXPECT_EQ(GetFileSize(hFile, &nHigh), 0u);
    EXPECT_EQ(nHigh, 0u);
    const std::string sBlock(1000, 'b');
    DWORD nWritten = 0;
    ASSERT_TRUE(WriteFile(hFile, sBlock.data(), 1000, &nWritten, nullptr));
    EXPECT_EQ(GetFileSize(hFile, nullptr), 1000u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(hFile);
}

// A full device fails the write with ERROR_DISK_FULL instead of losing the data silently.
TEST_F(FilesTest, FullDeviceFailsTheWrite) {
    // Writes to /dev/full fail with ENOSPC, which the errno table maps to ERROR_DISK_FULL.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    HANDLE hFile = Open("/dev/full", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    // The sentinel 99 shows that the failed write set the count to 0.
    DWORD nWritten = 99;
    EXPECT_FALSE(WriteFile(hFile, "data", 4, &nWritten, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(nWritten, 0u);
    CloseHandle(hFile);
}

// A non-null OVERLAPPED argument makes both WriteFile and ReadFile fail with
// ERROR_INVALID_PARAMETER. A zeroed 32-byte buffer supplies the non-null address.
TEST_F(FilesTest, OverlappedCallsAreRefused) {
    HANDLE hFile = OpenWrite("o.txt");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    char aOverlapped[32] = {};
    DWORD nCount = 0;
    EXPECT_FALSE(WriteFile(hFile, "x", 1, &nCount, aOverlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(ReadFile(hFile, aOverlapped, 1, &nCount, aOverlapped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(hFile);
}

}  // namespace
