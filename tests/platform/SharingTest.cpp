// Sharing: any number of readers, or one writer alone, between handles of one process and
// between processes; a refused open never empties the file.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

namespace {

using platformtest::ExitCodeOf;
using platformtest::FileContent;
using platformtest::MakeFile;
using platformtest::RunInChild;

enum OpenKind { KIND_READ, KIND_WRITE, KIND_OPEN_FOR_WRITE };

HANDLE OpenAs(OpenKind eKind, const char* pszName) {
    switch (eKind) {
    case KIND_READ:
        return CreateFileA(pszName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    case KIND_WRITE:
        return CreateFileA(pszName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    case KIND_OPEN_FOR_WRITE:
        return CreateFileA(pszName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    return INVALID_HANDLE_VALUE;
}

const char* NameOf(OpenKind eKind) {
    static const char* const s_apszNames[] = {"read", "write", "open for write"};
    return s_apszNames[eKind];
}

struct SharingCase {
    OpenKind eHeld;    // the open that holds the file
    OpenKind eSecond;  // the open tried while it does
    bool bAllowed;     // whether the second open succeeds
};

const SharingCase s_aSharingCases[] = {
    {KIND_READ, KIND_READ, true},
    {KIND_READ, KIND_WRITE, false},
    {KIND_READ, KIND_OPEN_FOR_WRITE, false},
    {KIND_WRITE, KIND_READ, false},
    {KIND_WRITE, KIND_WRITE, false},
    {KIND_WRITE, KIND_OPEN_FOR_WRITE, false},
    {KIND_OPEN_FOR_WRITE, KIND_READ, false},
};

// The outcome of a second open as an exit code: 0 opened, 32 sharing violation, 1 other.
int TrySecondOpen(OpenKind eKind) {
    HANDLE hFile = OpenAs(eKind, "shared.txt");
    if (hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(hFile);
        return 0;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? 32 : 1;
}

class SharingTest : public platformtest::ScratchTest {};

TEST_F(SharingTest, BetweenHandlesOfOneProcess) {
    for (const SharingCase& test : s_aSharingCases) {
        SCOPED_TRACE(std::string(NameOf(test.eHeld)) + " then " + NameOf(test.eSecond));
        MakeFile("shared.txt", "content");
        HANDLE hHeld = OpenAs(test.eHeld, "shared.txt");
        ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
        EXPECT_EQ(TrySecondOpen(test.eSecond), test.bAllowed ? 0 : 32);
        EXPECT_TRUE(CloseHandle(hHeld));
        // Once the holder is gone the second open works.
        EXPECT_EQ(TrySecondOpen(test.eSecond), 0);
    }
}

TEST_F(SharingTest, BetweenProcesses) {
    for (const SharingCase& test : s_aSharingCases) {
        SCOPED_TRACE(std::string(NameOf(test.eHeld)) + " then " + NameOf(test.eSecond));
        MakeFile("shared.txt", "content");
        HANDLE hHeld = OpenAs(test.eHeld, "shared.txt");
        ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
        const OpenKind eSecond = test.eSecond;
        const int nStatus = RunInChild([eSecond] { return TrySecondOpen(eSecond); });
        EXPECT_EQ(ExitCodeOf(nStatus), test.bAllowed ? 0 : 32);
        EXPECT_TRUE(CloseHandle(hHeld));
    }
}

// The child's copy of the descriptor must not end the parent's claim when the child exits.
TEST_F(SharingTest, ClaimOutlivesAChildThatExits) {
    MakeFile("shared.txt", "content");
    HANDLE hHeld = OpenAs(KIND_WRITE, "shared.txt");
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExitCodeOf(RunInChild([] { return 0; })), 0);
    EXPECT_EQ(TrySecondOpen(KIND_READ), 32);
    CloseHandle(hHeld);
}

TEST_F(SharingTest, RefusedCreateAlwaysKeepsTheContent) {
    MakeFile("shared.txt", "precious");
    HANDLE hReader = OpenAs(KIND_READ, "shared.txt");
    ASSERT_NE(hReader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenAs(KIND_WRITE, "shared.txt"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(FileContent("shared.txt"), "precious");

    const int nStatus = RunInChild([] {
        HANDLE hFile = OpenAs(KIND_WRITE, "shared.txt");
        return hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1;
    });
    EXPECT_EQ(ExitCodeOf(nStatus), 0);
    EXPECT_EQ(FileContent("shared.txt"), "precious");
    CloseHandle(hReader);
}

// The same file reached by two spellings of its path is still one file to share.
TEST_F(SharingTest, DifferentSpellingsShareOneClaim) {
    platformtest::MakeFolder("american");
    MakeFile("american/main.TXT", "x");
    HANDLE hHeld = OpenAs(KIND_READ, "american/main.TXT");
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenAs(KIND_WRITE, "AMERICAN\\MAIN.txt"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(hHeld);
}

}  // namespace
