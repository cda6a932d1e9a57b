// Log channels: each line goes to the debugger's output, the echo (the console) and the log
// file. Nothing here allocates per print, and nothing depends on the memory manager.
#include "core/Log.h"

#include "core/TextFormat.h"
#include "core/memory/HeapReports.h"
#include "platform/Services.h"
#include "platform/Win32.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

const int LOG_BUFFER_SIZE = 4096;
const size_t LOG_STAMP_BYTES = 48;  // a formatted timestamp at most
const int LOG_TABLE_SIZE = 16;
const char* const PROGRAM_NAME = "tevtool";

CLog* s_apLogs[LOG_TABLE_SIZE];  // the channel table; null slots are free
char s_szUserName[256];          // account name, read once

const char* const s_apszLevelWords[] = {"", " OS", " Error", " Warning"};

// Appends pszText to the bounded buffer; text that does not fit is cut.
void appendText(char* pszBuffer, int* pnLength, const char* pszText) {
    const size_t nRoom = static_cast<size_t>(LOG_BUFFER_SIZE - 1 - *pnLength);
    const size_t nTaken = strnlen(pszText, nRoom);
    memcpy(pszBuffer + *pnLength, pszText, nTaken);
    *pnLength += static_cast<int>(nTaken);
    pszBuffer[*pnLength] = '\0';
}

}  // namespace

// Constructed in this order at static initialisation: the debugger channel, then the console.
CLog DebugLog;
CLog ConsoleLog;

namespace {

void dumpDummyCallsAtExit() {
    DumpDummyCalls();
}

// Registered right after both channels exist, so that at exit the call statistics print
// before the channels are destroyed (and after main's own exit handler).
struct DummyCallsRegistration {
    DummyCallsRegistration() { atexit(&dumpDummyCallsAtExit); }
};
DummyCallsRegistration s_dummyCallsRegistration;

}  // namespace

CLog::CLog()
    : _pFile(nullptr), _nFileText(0), _pLock(nullptr), _pfnEcho(nullptr), _bDebugOutput(true),
      _bTimestamp(false), _pszStamp(nullptr), _nStampChars(0), _stampTime(), _nStampTick(0),
      _bStampTimeRead(false) {
    _szChannelName[0] = '\0';
    for (int i = 0; i < LOG_TABLE_SIZE; ++i) {
        if (!s_apLogs[i]) {
            s_apLogs[i] = this;
            break;
        }
    }
}

CLog::~CLog() {
    close();
    for (int i = 0; i < LOG_TABLE_SIZE; ++i) {
        if (s_apLogs[i] == this) {
            s_apLogs[i] = nullptr;
        }
    }
}

void CLog::close() {
    if (_pFile) {
        flushFileText();
        fclose(_pFile);
        _pFile = nullptr;
    }
    if (_pLock) {
        DeleteCriticalSection(_pLock);
        free(_pLock);
        _pLock = nullptr;
    }
    _pfnEcho = nullptr;
}

void CLog::SetEcho(EchoFunc pfnEcho) {
    _pfnEcho = pfnEcho;
}

void CLog::Printf(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    PrintArgs(LOG_LEVEL_NONE, pszFormat, args);
    va_end(args);
}

void CLog::PrintError(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    PrintArgs(LOG_LEVEL_ERROR, pszFormat, args);
    va_end(args);
}

// A text without a channel name or level word in front is split where it was formatted,
// without a copy.
void CLog::PrintArgs(int nLevel, const char* pszFormat, va_list args) {
    char szText[LOG_BUFFER_SIZE];
    const size_t nLength = FormatText(szText, sizeof(szText), pszFormat, args);
    const bool bLevelWord = nLevel > 0 && nLevel <= LOG_LEVEL_WARNING;
    if (_szChannelName[0] == '\0' && !bLevelWord) {
        writeLines(szText, static_cast<int>(nLength));
    } else {
        Print(nLevel, szText);
    }
}

void CLog::Print(int nLevel, const char* pszText) {
    char szLine[LOG_BUFFER_SIZE];
    int nLength = 0;
    szLine[0] = '\0';
    appendText(szLine, &nLength, _szChannelName);
    if (nLevel >= 0 && nLevel <= LOG_LEVEL_WARNING) {
        appendText(szLine, &nLength, s_apszLevelWords[nLevel]);
    }
    if (nLength > 0) {
        appendText(szLine, &nLength, ": ");
    }
    appendText(szLine, &nLength, pszText ? pszText : "");
    writeLines(szLine, nLength);
}

void CLog::writeLines(char* pszText, int nLength) {
    // A text cut at the buffer's end still ends its line.
    if (nLength > 0 && pszText[nLength - 1] != '\n') {
        if (nLength == LOG_BUFFER_SIZE - 1) {
            --nLength;
        }
        pszText[nLength++] = '\n';
        pszText[nLength] = '\0';
    }
    if (nLength == 0) {
        writeLine("", 0);
        return;
    }
    // One log line per line of the text, each with its own line feed.
    char* pszStart = pszText;
    char* const pszEnd = pszText + nLength;
    while (pszStart < pszEnd) {
        char* pszFeed = static_cast<char*>(memchr(pszStart, '\n', pszEnd - pszStart));
        const char cSaved = pszFeed[1];
        pszFeed[1] = '\0';
        writeLine(pszStart, static_cast<size_t>(pszFeed + 1 - pszStart));
        pszFeed[1] = cSaved;
        pszStart = pszFeed + 1;
    }
}

void CLog::WriteLine(const char* pszLine) {
    writeLine(pszLine, strlen(pszLine));
}

void CLog::writeLine(const char* pszLine, size_t nLength) {
    if (_pLock) {
        EnterCriticalSection(_pLock);
    }
    if (_bDebugOutput) {
        DebugOutput(pszLine);
    }
    if (_pfnEcho) {
        _pfnEcho(pszLine);
    }
    if (_pFile) {
        if (_bTimestamp) {
            // The wall clock is read again once the tick has moved on: lines printed within
            // one tick share their time, and their stamp, formatted once; a run of many
            // warnings reads the clock once per tick instead of once per line.
            const UInt64 nTick = GetTickCount64();
            if (!_bStampTimeRead || nTick != _nStampTick) {
                GetLocalTime(&_stampTime);
                _nStampTick = nTick;
                _bStampTimeRead = true;
                _pszStamp = _stamp.Format(_stampTime, &_nStampChars);
            }
            appendFileText(_pszStamp, static_cast<size_t>(_nStampChars) < LOG_STAMP_BYTES
                                          ? static_cast<size_t>(_nStampChars)
                                          : LOG_STAMP_BYTES);
        }
        appendFileText(pszLine, nLength);
        if (nLength == 0 || pszLine[nLength - 1] != '\n') {
            appendFileText("\n", 1);
        }
    }
    if (_pLock) {
        LeaveCriticalSection(_pLock);
    }
}

void CLog::appendFileText(const char* pText, size_t nBytes) {
    if (nBytes > sizeof(_aFileText) - _nFileText) {
        flushFileText();
        if (nBytes > sizeof(_aFileText)) {
            fwrite(pText, 1, nBytes, _pFile);
            return;
        }
    }
    memcpy(_aFileText + _nFileText, pText, nBytes);
    _nFileText += nBytes;
}

void CLog::flushFileText() {
    if (_nFileText > 0) {
        fwrite(_aFileText, 1, _nFileText, _pFile);
        _nFileText = 0;
    }
}

int CLog::OpenLogFile() {
    CLog& log = ConsoleLog;
    if (!log._pLock) {
        log._pLock = static_cast<CRITICAL_SECTION*>(malloc(sizeof(CRITICAL_SECTION)));
        if (log._pLock) {
            InitializeCriticalSection(log._pLock);
        }
    }
    if (log._pFile) {
        log.flushFileText();
        fclose(log._pFile);
        log._pFile = nullptr;
    }
    log._bDebugOutput = true;
    log._bTimestamp = true;

    if (s_szUserName[0] == '\0') {
        DWORD nSize = sizeof(s_szUserName);
        if (!GetUserNameA(s_szUserName, &nSize)) {
            s_szUserName[0] = '\0';
        }
    }
    char szUser[sizeof(s_szUserName)];
    int i = 0;
    for (; s_szUserName[i] && i < static_cast<int>(sizeof(szUser)) - 1; ++i) {
        const char c = s_szUserName[i];
        szUser[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    szUser[i] = '\0';

    CreateDirectoryA("logs/", nullptr);
    char szPath[512];
    const int nPath = snprintf(szPath, sizeof(szPath), "%s%s_%s.log", "logs/", PROGRAM_NAME,
                               szUser);
    if (nPath < 0 || nPath >= static_cast<int>(sizeof(szPath))) {
        return ENAMETOOLONG;
    }
    // Text mode: the system's own line ends, a line feed on Linux, CR LF on Windows.
    log._pFile = fopen(szPath, "w+t");
    if (!log._pFile) {
        return errno;
    }
    // Lines gather in the channel's own buffer (see appendFileText), whose blocks go to the
    // file as they stand; every report and the exit flush them.
    setvbuf(log._pFile, nullptr, _IONBF, 0);
    return 0;
}

void CLog::FlushAll() {
    for (int i = 0; i < LOG_TABLE_SIZE; ++i) {
        CLog* pLog = s_apLogs[i];
        if (!pLog) {
            continue;
        }
        if (pLog->_pLock) {
            EnterCriticalSection(pLog->_pLock);
        }
        // A channel without a file flushes every C output stream, the console among them.
        if (pLog->_pFile) {
            pLog->flushFileText();
        }
        fflush(pLog->_pFile);
        if (pLog->_pLock) {
            LeaveCriticalSection(pLog->_pLock);
        }
    }
}

void CLog::CloseAll() {
    for (int i = 0; i < LOG_TABLE_SIZE; ++i) {
        if (s_apLogs[i]) {
            s_apLogs[i]->close();
        }
    }
}

void ConsolePrint(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    ConsoleLog.PrintArgs(LOG_LEVEL_NONE, pszFormat, args);
    va_end(args);
}
