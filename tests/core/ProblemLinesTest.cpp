// Location and reason lines: their form, and plain words for the codes of failed file work.
#include "core/ProblemLines.h"

#include "platform/Win32.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProblemLinesTest, LinesHaveTheFormEditorsJumpTo) {
    OutputCapture capture;
    PrintLocation("AMERICAN/M01.txt", 12);
    PrintLocation(nullptr, 3);
    PrintReason(ERROR_FILE_NOT_FOUND);
    PrintReasonText("the folder holds no %s", "MAIN.txt");
    EXPECT_EQ(capture.console(),
              "  at AMERICAN/M01.txt:12\n  at line 3\n  No such file or directory\n"
              "  the folder holds no MAIN.txt\n");
}

TEST(ProblemLinesTest, ReasonsAreOneLineOfPlainWords) {
    EXPECT_STREQ(DescribeError(ERROR_FILE_NOT_FOUND), "No such file or directory");
    EXPECT_STREQ(DescribeError(ERROR_PATH_NOT_FOUND), "No such file or directory");
    EXPECT_STREQ(DescribeError(ERROR_ACCESS_DENIED), "Permission denied");
    EXPECT_STREQ(DescribeError(ERROR_DISK_FULL), "No space left on the disk");
    // Codes without words of their own take the system's text (which differs between the Linux
    // layer, Windows and wine), on one line, without its final period.
    char szSystem[256] = "";
    ASSERT_NE(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_INVALID_HANDLE, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             szSystem, sizeof(szSystem), nullptr),
              0u);
    std::string sSystem = szSystem;
    sSystem.erase(sSystem.find_last_not_of(".\r\n ") + 1);
    EXPECT_FALSE(sSystem.empty());
    EXPECT_EQ(DescribeError(ERROR_INVALID_HANDLE), sSystem);
    EXPECT_STREQ(DescribeError(0xDEADu), "System error 57005");
}

}  // namespace
