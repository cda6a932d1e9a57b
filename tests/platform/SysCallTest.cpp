// Fault injection: g_PlatformHooks.pfnFault fails the chosen call of each kind with the
// chosen code, and the Win32 call that made it reports exactly that failure.
#include "platform/Win32.h"

#include "tests/platform/PlatformTestSupport.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using platformtest::FileContent;
using platformtest::MakeFile;

struct FaultPlan {
    PlatformOp eOp;                   // the kind of call to fail
    int nFailAt;                      // which call of that kind fails, counting from 1
    DWORD nError;                     // the code it fails with
    int anCalls[PLATFORM_OP_COUNT];   // calls seen per kind
};

FaultPlan s_plan;  // read by the hook; each test sets it up

DWORD PlannedFault(PlatformOp eOp) {
    const int nCall = ++s_plan.anCalls[eOp];
    return eOp == s_plan.eOp && nCall == s_plan.nFailAt ? s_plan.nError : ERROR_SUCCESS;
}

class SysCallTest : public platformtest::ScratchTest {
protected:
    void SetUp() override {
        platformtest::ScratchTest::SetUp();
        s_plan = FaultPlan{};
        s_plan.eOp = PLATFORM_OP_COUNT;
        g_PlatformHooks.pfnFault = PlannedFault;
    }

    static void Plan(PlatformOp eOp, int nFailAt, DWORD nError) {
        s_plan = FaultPlan{};
        s_plan.eOp = eOp;
        s_plan.nFailAt = nFailAt;
        s_plan.nError = nError;
    }

    static HANDLE OpenRead(const char* pszName) {
        return CreateFileA(pszName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    static HANDLE OpenWrite(const char* pszName) {
        return CreateFileA(pszName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    }
};

struct FaultCase {
    PlatformOp eOp;                  // the kind failed
    DWORD nError;                    // the code injected
    std::function<bool()> fnCall;    // makes one call of that kind; true when it succeeded
};

TEST_F(SysCallTest, EachKindFailsWithTheInjectedCode) {
    MakeFile("in.txt", "0123456789");
    MakeFile("out.txt", "kept");
    const FaultCase aCases[] = {
        {PLATFORM_OP_OPEN, ERROR_ACCESS_DENIED,
         [] {
             HANDLE hFile = OpenRead("in.txt");
             return hFile != INVALID_HANDLE_VALUE && CloseHandle(hFile);
         }},
        {PLATFORM_OP_READ, ERROR_READ_FAULT,
         [] {
             HANDLE hFile = OpenRead("in.txt");
             char aBuffer[4];
             DWORD nRead = 99;
             const bool bRead = ReadFile(hFile, aBuffer, 4, &nRead, nullptr) != FALSE;
             const DWORD nError = GetLastError();
             EXPECT_EQ(nRead, bRead ? 4u : 0u);
             CloseHandle(hFile);
             SetLastError(nError);
             return bRead;
         }},
        {PLATFORM_OP_WRITE, ERROR_DISK_FULL,
         [] {
             HANDLE hFile = CreateFileA("out.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
             DWORD nWritten = 99;
             const bool bWritten = WriteFile(hFile, "NEW!", 4, &nWritten, nullptr) != FALSE;
             const DWORD nError = GetLastError();
             EXPECT_EQ(nWritten, bWritten ? 4u : 0u);
             CloseHandle(hFile);
             EXPECT_EQ(FileContent("out.txt"), bWritten ? "NEW!" : "kept");
             SetLastError(nError);
             return bWritten;
         }},
        {PLATFORM_OP_SEEK, ERROR_INVALID_PARAMETER,
         [] {
             HANDLE hFile = OpenRead("in.txt");
             const DWORD nPos = SetFilePointer(hFile, 3, nullptr, FILE_BEGIN);
             const DWORD nError = GetLastError();
             CloseHandle(hFile);
             SetLastError(nError);
             return nPos == 3;
         }},
        {PLATFORM_OP_SIZE, ERROR_GEN_FAILURE,
         [] {
             HANDLE hFile = OpenRead("in.txt");
             const DWORD nSize = GetFileSize(hFile, nullptr);
             const DWORD nError = GetLastError();
             CloseHandle(hFile);
             SetLastError(nError);
             return nSize == 10;
         }},
        {PLATFORM_OP_LIST, ERROR_NOT_ENOUGH_MEMORY,
         [] {
             WIN32_FIND_DATAA data;
             HANDLE hFind = FindFirstFileA("*.txt", &data);
             return hFind != INVALID_HANDLE_VALUE && FindClose(hFind);
         }},
        {PLATFORM_OP_MKDIR, ERROR_ACCESS_DENIED,
         [] {
             const bool bMade = CreateDirectoryA("made", nullptr) != FALSE;
             EXPECT_EQ(std::filesystem::exists("made"), bMade);
             std::filesystem::remove("made");
             return bMade;
         }},
        {PLATFORM_OP_RENAME, ERROR_ACCESS_DENIED,
         [] {
             MakeFile("out.txt", "kept");
             MakeFile("moved.tmp", "moved");
             const bool bMoved =
                 MoveFileExA("moved.tmp", "out.txt", MOVEFILE_REPLACE_EXISTING) != FALSE;
             const DWORD nError = GetLastError();
             EXPECT_EQ(FileContent("out.txt"), bMoved ? "moved" : "kept");
             SetLastError(nError);
             return bMoved;
         }},
        {PLATFORM_OP_STAT, ERROR_GEN_FAILURE,
         [] {
             // A file that the failed open created is gone again.
             HANDLE hFile = OpenWrite("made.txt");
             const DWORD nError = GetLastError();
             const bool bOpened = hFile != INVALID_HANDLE_VALUE;
             EXPECT_EQ(std::filesystem::exists("made.txt"), bOpened);
             if (bOpened) {
                 CloseHandle(hFile);
             }
             std::filesystem::remove("made.txt");
             SetLastError(nError);
             return bOpened;
         }},
        {PLATFORM_OP_LOCK, ERROR_SHARING_VIOLATION,
         [] {
             // A file that existed keeps its content.
             MakeFile("out.txt", "kept");
             HANDLE hFile = OpenWrite("out.txt");
             const DWORD nError = GetLastError();
             const bool bOpened = hFile != INVALID_HANDLE_VALUE;
             EXPECT_EQ(FileContent("out.txt"), bOpened ? "" : "kept");
             if (bOpened) {
                 CloseHandle(hFile);
             }
             SetLastError(nError);
             return bOpened;
         }},
        {PLATFORM_OP_CLOSE, ERROR_WRITE_FAULT,
         [] {
             HANDLE hFile = OpenRead("in.txt");
             const bool bClosed = CloseHandle(hFile) != FALSE;
             const DWORD nError = GetLastError();
             // The handle is gone either way, as a failed close(2) leaves it.
             EXPECT_FALSE(CloseHandle(hFile));
             SetLastError(nError);
             return bClosed;
         }},
    };
    for (const FaultCase& test : aCases) {
        SCOPED_TRACE(static_cast<int>(test.eOp));
        Plan(test.eOp, 1, test.nError);
        EXPECT_FALSE(test.fnCall());
        EXPECT_EQ(GetLastError(), test.nError);
        EXPECT_EQ(s_plan.anCalls[test.eOp], 1);
        // The fault was for that one call: the next runs.
        EXPECT_TRUE(test.fnCall());
    }
}

// Fails write N for N = 1, 2, ... until a job of three writes no longer meets the fault;
// every time, the failure shows at exactly that write and what came before it is in the file.
TEST_F(SysCallTest, FailingTheNthWriteStopsTheJobThere) {
    const char* const apszChunks[] = {"alpha ", "beta ", "gamma"};
    for (int nFailAt = 1;; ++nFailAt) {
        SCOPED_TRACE(nFailAt);
        Plan(PLATFORM_OP_WRITE, nFailAt, ERROR_DISK_FULL);
        HANDLE hFile = OpenWrite("job.txt");
        ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
        std::string sExpected;
        int iFailed = -1;
        for (int i = 0; i < 3; ++i) {
            DWORD nWritten = 0;
            const DWORD nBytes = static_cast<DWORD>(strlen(apszChunks[i]));
            if (!WriteFile(hFile, apszChunks[i], nBytes, &nWritten, nullptr)) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
                iFailed = i;
                break;
            }
            sExpected += apszChunks[i];
        }
        CloseHandle(hFile);
        EXPECT_EQ(FileContent("job.txt"), sExpected);
        if (iFailed < 0) {
            EXPECT_EQ(nFailAt, 4);
            break;
        }
        EXPECT_EQ(iFailed, nFailAt - 1);
    }
}

// A lookup that needs no open (the file is missing) fails before the hook is asked.
TEST_F(SysCallTest, HookIsAskedOnlyForCallsThatReachTheSystem) {
    EXPECT_EQ(OpenRead("missing.txt"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(s_plan.anCalls[PLATFORM_OP_OPEN], 0);
    MakeFile("there.txt", "x");
    HANDLE hFile = OpenRead("THERE.TXT");
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    CloseHandle(hFile);
    EXPECT_EQ(s_plan.anCalls[PLATFORM_OP_OPEN], 1);
    EXPECT_EQ(s_plan.anCalls[PLATFORM_OP_LIST], 0);
}

}  // namespace
