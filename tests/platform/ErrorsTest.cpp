// Error codes: the errno translation, the per-thread last error and FormatMessageA.
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// Each errno goes through Win32ErrorFromErrno on its own. The mapping is many-to-one: EACCES,
// EPERM, EROFS and EISDIR all become ERROR_ACCESS_DENIED, and ENOSPC and EDQUOT both become
// ERROR_DISK_FULL, so a Win32 code cannot be turned back into one errno. Errno 0 must give
// ERROR_SUCCESS.
TEST(ErrorsTest, ErrnoValuesMapToTheirWin32Codes) {
    struct ErrnoCase {
        int nErrno;    // from the system
        DWORD nCode;   // what GetLastError reports
    };
    const ErrnoCase aCases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EEXIST, ERROR_FILE_EXISTS},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EIO, ERROR_GEN_FAILURE},
    };
    for (const ErrnoCase& test : aCases) {
        // Labels any failure with the errno value, so the failing row can be found in the table.
        SCOPED_TRACE(test.nErrno);
        EXPECT_EQ(Win32ErrorFromErrno(test.nErrno), test.nCode);
    }
}

// The main thread sets ERROR_DISK_FULL before it starts the other thread. The other thread must
// still start with ERROR_SUCCESS, and its own SetLastError must leave the main thread's value
// untouched.
TEST(ErrorsTest, LastErrorBelongsToEachThread) {
    SetLastError(ERROR_DISK_FULL);
    // Starts at a value other than ERROR_SUCCESS, so the check below passes only if the thread
    // really stored what it read.
    DWORD nSeenInThread = 1;
    std::thread other([&nSeenInThread] {
        nSeenInThread = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    // Joining before either check ensures the thread's write to nSeenInThread is complete and
    // visible here.
    other.join();
    EXPECT_EQ(nSeenInThread, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

// Asks for the system text of nCode, with inserts ignored and no argument list. The result is the
// number of characters written, or 0 when the call fails.
DWORD Format(DWORD nCode, char* pszBuffer, DWORD nSize) {
    return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                          nCode, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), pszBuffer, nSize,
                          nullptr);
}

// Every listed code must give a non-empty text that fits in 256 bytes and ends with a period, so
// no text carries a trailing line break. The returned count must equal strlen, so the count never
// includes the terminator. One text is then compared word for word.
TEST(ErrorsTest, EveryCodeOfTheLayerHasAText) {
    const DWORD anCodes[] = {
        ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
        ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
        ERROR_NOT_ENOUGH_MEMORY, ERROR_WRITE_FAULT, ERROR_READ_FAULT, ERROR_SHARING_VIOLATION,
        ERROR_HANDLE_EOF, ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER, ERROR_DISK_FULL,
        ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_NAME, ERROR_DIR_NOT_EMPTY, ERROR_ALREADY_EXISTS,
        ERROR_FILENAME_EXCED_RANGE, ERROR_NO_MORE_FILES, ERROR_GEN_FAILURE,
    };
    for (DWORD nCode : anCodes) {
        SCOPED_TRACE(nCode);
        char szText[256];
        const DWORD nChars = Format(nCode, szText, sizeof(szText));
        EXPECT_GT(nChars, 0u);
        EXPECT_EQ(nChars, strlen(szText));
        EXPECT_EQ(szText[nChars - 1], '.');
    }
    char szText[256];
    // ASSERT stops the test here if formatting fails, so the string comparison never reads a
    // buffer that was left unset.
    ASSERT_GT(Format(ERROR_SHARING_VIOLATION, szText, sizeof(szText)), 0u);
    EXPECT_STREQ(szText, "The file is in use by another handle.");
}

// A buffer too small for the text makes the call fail with ERROR_INSUFFICIENT_BUFFER and leaves an
// empty string, not a cut-off text. A code with no text fails with ERROR_INVALID_PARAMETER, and
// flags that name no message source fail too.
TEST(ErrorsTest, FormatMessageFailsRatherThanCut) {
    // Seven 'x' plus the terminator fill all 8 bytes, so the empty-string check proves that the
    // failing call wrote the first byte.
    char szText[8] = "xxxxxxx";
    EXPECT_EQ(Format(ERROR_FILE_NOT_FOUND, szText, sizeof(szText)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_STREQ(szText, "");
    EXPECT_EQ(Format(0xDEAD, szText, sizeof(szText)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(FormatMessageA(0, nullptr, ERROR_FILE_NOT_FOUND, 0, szText, sizeof(szText),
                             nullptr),
              0u);
}

}  // namespace
