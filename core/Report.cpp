// The one report function behind assertions, verifications and fatal messages: the report
// goes to the debugger's output, then a box asks whether to end, retry or go on.
#include "core/Report.h"

#include "core/Log.h"
#include "core/memory/MemoryMgr.h"
#include "core/OutputFile.h"
#include "platform/Services.h"
#include "platform/Win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int REPORT_TEXT_SIZE = 4096;
const int REPORT_MESSAGE_SIZE = 2048;
const int REPORT_EXIT_STATUS = 3;

char s_szReportText[REPORT_TEXT_SIZE];  // the report being built
bool s_bInReport = false;               // a report is being shown: refuse re-entry

const char* captionOf(int nKind) {
    switch (nKind) {
    case REPORT_ASSERT:
        return "ASSERTATION FAILED";
    case REPORT_WARNING:
        return "WARNING MESSAGE";
    case REPORT_VERIFY:
        return "ASSERTATION FAILED (VERIFY)";
    case REPORT_ERROR:
        return "ERROR MESSAGE";
    default:
        return "FATAL MESSAGE";
    }
}

// Appends formatted text to the report buffer; what does not fit is cut at its end.
void appendReport(int* pnLength, const char* pszFormat, ...) TEV_PRINTF_FORMAT(2, 3);
void appendReport(int* pnLength, const char* pszFormat, ...) {
    if (*pnLength >= REPORT_TEXT_SIZE - 1) {
        return;
    }
    va_list args;
    va_start(args, pszFormat);
    const int n = vsnprintf(s_szReportText + *pnLength,
                            static_cast<size_t>(REPORT_TEXT_SIZE - *pnLength), pszFormat, args);
    va_end(args);
    if (n > 0) {
        *pnLength += n;
        if (*pnLength > REPORT_TEXT_SIZE - 1) {
            *pnLength = REPORT_TEXT_SIZE - 1;
        }
    }
}

// Cancel: the open outputs finished, the program's exit path, then the end of the process with status 3.
[[noreturn]] void exitAfterCancel() {
    COutputFile::FinishAll();
    CMemoryMgr::Shutdown();
    CLog::CloseAll();
    fflush(nullptr);
    _Exit(REPORT_EXIT_STATUS);
}

}  // namespace

int MessageReport(int nKind, const char* pszFile, int nLine, const char* pszFunction,
                  const char* pszExpression, const char* pszFormat, ...) {
    if (s_bInReport) {
        return 0;
    }
    s_bInReport = true;
    const DWORD nLastError = GetLastError();

    char szMessage[REPORT_MESSAGE_SIZE];
    memset(szMessage, 0, sizeof(szMessage));
    CLog::FlushAll();
    if (pszFormat) {
        va_list args;
        va_start(args, pszFormat);
        vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
        va_end(args);
    }
    const char* pszCaption = captionOf(nKind);
    pszFile = pszFile ? pszFile : "";
    pszFunction = pszFunction ? pszFunction : "";

    snprintf(s_szReportText, sizeof(s_szReportText), "%s(%d): %s!\n", pszFile, nLine,
             pszCaption);
    DebugLog.Print(LOG_LEVEL_NONE, s_szReportText);

    int nLength = 0;
    s_szReportText[0] = '\0';
    if (pszExpression) {
        appendReport(&nLength, "Expression:\n   %s\n\n", pszExpression);
    }
    if (pszFormat) {
        appendReport(&nLength, "%s\n\n", szMessage);
    }
    appendReport(&nLength, "File: %s\nLine: %d\nFunction: %s\n", pszFile, nLine, pszFunction);
    if (nLastError != 0 && pszFormat) {
        char szSystem[512];
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           nLastError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), szSystem,
                           sizeof(szSystem), nullptr) == 0) {
            szSystem[0] = '\0';
        }
        // Windows ends its texts with a line end of its own: the report adds the one it needs.
        size_t nSystem = strlen(szSystem);
        while (nSystem > 0 && (szSystem[nSystem - 1] == '\n' || szSystem[nSystem - 1] == '\r')) {
            szSystem[--nSystem] = '\0';
        }
        appendReport(&nLength, "\nWIN32 Last Error: [0x%08x] %s\n",
                     static_cast<unsigned>(nLastError), szSystem);
    }
    DebugLog.Printf("***** %s *****\n", pszCaption);
    DebugLog.Print(LOG_LEVEL_NONE, s_szReportText);

    const bool bDebugger = IsDebuggerPresent() != FALSE;
    appendReport(&nLength, "\nPress CANCEL to exit");
    appendReport(&nLength, bDebugger ? "\nPress TRY AGAIN to debug application"
                                     : "\nPress TRY AGAIN skip error this time.");
    appendReport(&nLength, "\nPress CONTINUE to skip this error and continue execution.");

    const UINT nIcon = (nKind == REPORT_ERROR) ? MB_ICONEXCLAMATION : MB_ICONHAND;
    const int nAnswer =
        ReportBox(s_szReportText, pszCaption, MB_CANCELTRYCONTINUE | MB_TOPMOST | nIcon);
    s_bInReport = false;
    switch (nAnswer) {
    case IDCANCEL:
        exitAfterCancel();
    case IDTRYAGAIN:
        if (bDebugger) {
            DebugBreak();
        }
        return 0;
    case IDCONTINUE:
        return 1;
    default:
        return 0;
    }
}
