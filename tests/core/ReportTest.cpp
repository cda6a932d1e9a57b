// Check reports: texts, captions, once-only switches, the three answers and Cancel's exit.
#include "core/Report.h"

#include "core/CheckName.h"
#include "platform/TestHooks.h"
#include "platform/Win32.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Its ASSERT is always false, and every call reports from the same site, so two calls show whether
// an answer silences that site or lets it report again.
void failingAssertion() {
    ASSERT(1 + 1 == 3);
}

// A second always-false ASSERT at another site, which must still report after the first site has
// been silenced.
void otherFailingAssertion() {
    ASSERT(2 + 2 == 5);
}

// Counts the calls of countedCall, so a test can see that VERIFY evaluates its expression each
// time, even after the site is silenced.
int s_nCalls = 0;
bool countedCall(bool bResult) {
    ++s_nCalls;
    return bResult;
}

// VERIFY yields the value of its expression, so the result is bResult whether or not a report is
// made.
bool verifyCall(bool bResult) {
    return VERIFY(countedCall(bResult));
}

// Each recorder answers every report with the answer it is given; IDTRYAGAIN keeps the report from
// silencing anything that a later test could notice.
TEST(ReportTest, AssertionReportTextAndCaption) {
    ReportRecorder recorder(IDTRYAGAIN);
    const int nLine = __LINE__ + 1;
    // The arguments are kind, file, line, function, expression and a printf-style message, or
    // nullptr for no message; each one shows up in the text in that order.
    MessageReport(REPORT_ASSERT, "KeyDatabase", nLine, "KeyDatabase::Hash::update", "pszData",
                  nullptr);
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_EQ(recorder.reports()[0].sCaption, "ASSERTATION FAILED");
    EXPECT_EQ(recorder.reports()[0].sText,
              "Expression:\n   pszData\n\nFile: KeyDatabase\nLine: " + std::to_string(nLine) +
                  "\nFunction: KeyDatabase::Hash::update\n\nPress CANCEL to exit"
                  "\nPress TRY AGAIN skip error this time."
                  "\nPress CONTINUE to skip this error and continue execution.");
}

// A kind outside the five named ones, such as 7, falls back to the fatal caption.
TEST(ReportTest, CaptionsByKind) {
    const struct {
        int nKind;
        const char* pszCaption;
    } aCases[] = {
        {REPORT_FATAL, "FATAL MESSAGE"},   {REPORT_ASSERT, "ASSERTATION FAILED"},
        {REPORT_WARNING, "WARNING MESSAGE"}, {REPORT_VERIFY, "ASSERTATION FAILED (VERIFY)"},
        {REPORT_ERROR, "ERROR MESSAGE"},   {7, "FATAL MESSAGE"},
    };
    for (const auto& c : aCases) {
        // A fresh recorder for each case, so reports()[0] is the report of this kind alone.
        ReportRecorder recorder(IDTRYAGAIN);
        MessageReport(c.nKind, "f", 1, "g", nullptr, nullptr);
        ASSERT_EQ(recorder.reports().size(), 1u);
        EXPECT_EQ(recorder.reports()[0].sCaption, c.pszCaption) << c.nKind;
    }
}

TEST(ReportTest, ExpressionThenMessageThenSiteAndLastError) {
    ReportRecorder recorder(IDTRYAGAIN);
    // The last error is set just before the report, so the "[0x00000002]" in the text is
    // ERROR_FILE_NOT_FOUND.
    SetLastError(ERROR_FILE_NOT_FOUND);
    MessageReport(REPORT_FATAL, "MemoryMgr", 9, "CMemoryMgr::Malloc", "x > 0",
                  "Failed to allocate %d bytes!", 64);
    ASSERT_EQ(recorder.reports().size(), 1u);
    const std::string& sText = recorder.reports()[0].sText;
    // rfind from position 0 tests only a prefix, because the system's words for the error follow
    // the code and differ between platforms.
    EXPECT_EQ(sText.rfind("Expression:\n   x > 0\n\nFailed to allocate 64 bytes!\n\n"
                          "File: MemoryMgr\nLine: 9\nFunction: CMemoryMgr::Malloc\n"
                          "\nWIN32 Last Error: [0x00000002] ",
                          0),
              0u)
        << sText;

    // Without a message the last error stays out of the report.
    ReportRecorder quiet(IDTRYAGAIN);
    // The error is set again, so its absence below comes from the missing message and not from a
    // cleared error.
    SetLastError(ERROR_FILE_NOT_FOUND);
    MessageReport(REPORT_ASSERT, "f", 1, "g", "e", nullptr);
    EXPECT_EQ(quiet.reports()[0].sText.find("WIN32"), std::string::npos);
}

TEST(ReportTest, ReportGoesToTheDebuggerOutput) {
    ReportRecorder recorder(IDTRYAGAIN);
    OutputCapture capture;
    MessageReport(REPORT_VERIFY, "tevtool", 12, "main", "pFile->openFile(szFile)", nullptr);
    // A "file(line): caption!" line comes before the boxed caption, and the console gets nothing.
    EXPECT_EQ(capture.debug().rfind("tevtool(12): ASSERTATION FAILED (VERIFY)!\n"
                                    "***** ASSERTATION FAILED (VERIFY) *****\n"
                                    "Expression:\n",
                                    0),
              0u)
        << capture.debug();
    EXPECT_EQ(capture.console(), "");
}

// Continue silences the one ASSERT it answered. The second call from the same site adds no report,
// while the other site still reports, and its function name keeps the {anonymous} namespace
// prefix.
TEST(ReportTest, ContinueSilencesOnlyItsOwnSite) {
    ReportRecorder recorder(IDCONTINUE);
    failingAssertion();
    failingAssertion();
    EXPECT_EQ(recorder.reports().size(), 1u);
    otherFailingAssertion();
    EXPECT_EQ(recorder.reports().size(), 2u);
    EXPECT_TRUE(recorder.saw("Expression:\n   2 + 2 == 5\n"));
    EXPECT_TRUE(recorder.saw("Function: {anonymous}::otherFailingAssertion\n"));
}

TEST(ReportTest, TryAgainReportsAgain) {
    ReportRecorder recorder(IDTRYAGAIN);
    failingAssertion();
    failingAssertion();
    EXPECT_EQ(recorder.reports().size(), 2u);
}

// Three calls and three evaluations but only one report: after Continue, the VERIFY site no longer
// reports, yet it still runs countedCall and still returns false.
TEST(ReportTest, VerificationAlwaysRunsItsCall) {
    ReportRecorder recorder(IDCONTINUE);
    s_nCalls = 0;
    EXPECT_TRUE(verifyCall(true));
    EXPECT_EQ(recorder.reports().size(), 0u);
    EXPECT_FALSE(verifyCall(false));
    EXPECT_FALSE(verifyCall(false));
    EXPECT_EQ(s_nCalls, 3);
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_EQ(recorder.reports()[0].sCaption, "ASSERTATION FAILED (VERIFY)");
    EXPECT_TRUE(recorder.saw("Expression:\n   countedCall(bResult)\n"));
}

TEST(ReportTest, FatalMessageYieldsFalseOnceSilenced) {
    ReportRecorder recorder(IDCONTINUE);
    int nReports = 0;
    // FATAL_MSG is true only when it reports, so of three loops only the first counts once
    // Continue has silenced it.
    for (int i = 0; i < 3; ++i) {
        if (FATAL_MSG("Failed to allocate %d bytes!", 5)) {
            ++nReports;
        }
    }
    EXPECT_EQ(nReports, 1);
    EXPECT_TRUE(recorder.saw("Failed to allocate 5 bytes!\n"));
}

// Cancel ends the process with status 3. The death test runs it in a child process, so the test
// run goes on.
TEST(ReportDeathTest, CancelEndsTheProcessWithStatusThree) {
    EXPECT_EXIT(
        {
            ReportRecorder recorder(IDCANCEL);
            failingAssertion();
        },
        ::testing::ExitedWithCode(3), "");
}

// CheckName drops the return type, static, the parameters and the spaces between template
// arguments. It puts the values after "[with ...]" in place of the template parameters and joins
// "operator delete []" into "operator delete[]".
TEST(CheckNameTest, QualifiedNamesFromSignatures) {
    const struct {
        const char* pszPretty;
        const char* pszName;
    } aCases[] = {
        {"int main(int, char**)", "main"},
        {"void KeyDatabase::Hash::update(const char*)", "KeyDatabase::Hash::update"},
        {"static void* CMemoryMgr::Malloc(UInt32)", "CMemoryMgr::Malloc"},
        {"const char* KeyDatabase::getKeyName(UInt32)", "KeyDatabase::getKeyName"},
        {"void operator delete(void*)", "operator delete"},
        {"void operator delete [](void*)", "operator delete[]"},
        {"bool CStack<T, nSize>::push(const T&) [with T = int; int nSize = 16]",
         "CStack<int,16>::push"},
        {"void {anonymous}::helper()", "{anonymous}::helper"},
    };
    for (const auto& c : aCases) {
        EXPECT_STREQ(CheckName(c.pszPretty).sz, c.pszName) << c.pszPretty;
    }
}

}  // namespace
