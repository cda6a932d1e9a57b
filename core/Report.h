#pragma once
// Check reports: assertions, verifications and fatal messages all end in MessageReport,
// which logs the report on the debugger's output and asks the user in a box.

#include "core/CheckName.h"
#include "core/Portable.h"

enum ReportKind {
    REPORT_FATAL = 0,
    REPORT_ASSERT = 1,
    REPORT_WARNING = 2,
    REPORT_VERIFY = 3,
    REPORT_ERROR = 4
};

// Shows one report and returns 1 when the user chose Continue, 0 otherwise. Cancel does not
// return: it shuts the memory manager down, closes the logs and ends the process with
// status 3. Allocates nothing; a report raised while another is shown returns 0 at once.
int MessageReport(int nKind, const char* pszFile, int nLine, const char* pszFunction,
                  const char* pszExpression, const char* pszFormat, ...)
    TEV_PRINTF_FORMAT(6, 7);

// Each expansion owns its once-only switch: Continue silences that site for the run.
#define TEV_CHECK_REPORT(kind, expr, ...)                                                   \
    MessageReport((kind), TEV_FILE_NAME, __LINE__, CheckName(TEV_FUNCTION_SIGNATURE).sz, (expr), \
                  __VA_ARGS__)

// Assertion: our own precondition or invariant; the condition is only tested.
#define ASSERT(cond)                                                                        \
    do {                                                                                    \
        static bool s_bSilenced = false;                                                    \
        if (!(cond) && !s_bSilenced) {                                                      \
            s_bSilenced = (TEV_CHECK_REPORT(REPORT_ASSERT, #cond, nullptr) & 1) != 0;       \
        }                                                                                   \
    } while (0)

// Assertion that also shows a message (printf-style format and arguments).
#define ASSERT_MSG(cond, ...)                                                               \
    do {                                                                                    \
        static bool s_bSilenced = false;                                                    \
        if (!(cond) && !s_bSilenced) {                                                      \
            s_bSilenced = (TEV_CHECK_REPORT(REPORT_ASSERT, #cond, __VA_ARGS__) & 1) != 0;   \
        }                                                                                   \
    } while (0)

// Verification: the call always runs; a false result is reported. Yields the result.
#define VERIFY(call)                                                                        \
    __extension__({                                                                         \
        static bool s_bSilenced = false;                                                    \
        const bool bVerified = (call) ? true : false;                                       \
        if (!bVerified && !s_bSilenced) {                                                   \
            s_bSilenced = (TEV_CHECK_REPORT(REPORT_VERIFY, #call, nullptr) & 1) != 0;       \
        }                                                                                   \
        bVerified;                                                                          \
    })

// Fatal message: no expression, a message. Yields true while the site still reports, false
// once the user has silenced it, so that a retry loop can end.
#define FATAL_MSG(...)                                                                      \
    __extension__({                                                                         \
        static bool s_bSilenced = false;                                                    \
        const bool bReported = !s_bSilenced;                                                \
        if (bReported) {                                                                    \
            s_bSilenced = (TEV_CHECK_REPORT(REPORT_FATAL, nullptr, __VA_ARGS__) & 1) != 0;  \
        }                                                                                   \
        bReported;                                                                          \
    })
