#pragma once
// Log channels: every text of the program goes through a CLog, which sends each line to the
// debugger's output, an echo function (the console) and a timestamped log file.

#include "core/LogStamp.h"
#include "core/Types.h"
#include "core/Portable.h"
#include "platform/Win32.h"

#include <cstdarg>
#include <cstdio>

enum LogLevel {
    LOG_LEVEL_NONE = 0,
    LOG_LEVEL_OS = 1,
    LOG_LEVEL_ERROR = 2,
    LOG_LEVEL_WARNING = 3
};

class CLog {
public:
    typedef void (*EchoFunc)(const char* pszText);

    CLog();   // registers the channel in the channel table
    ~CLog();  // closes the channel's outputs and leaves the table
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // printf-style print at level 0 / with the " Error" word.
    void Printf(const char* pszFormat, ...) TEV_PRINTF_FORMAT(2, 3);
    void PrintError(const char* pszFormat, ...) TEV_PRINTF_FORMAT(2, 3);
    // The same at a level, with the arguments in a list.
    void PrintArgs(int nLevel, const char* pszFormat, va_list args) TEV_PRINTF_FORMAT(3, 0);
    // Prints a ready text at a level, one log line per line of the text.
    void Print(int nLevel, const char* pszText);
    // Sends one line to the channel's outputs, under the channel's lock.
    void WriteLine(const char* pszLine);
    void SetEcho(EchoFunc pfnEcho);

    // Opens the run's log file "logs/tevtool_<user>.log" on ConsoleLog, emptied; returns the
    // C runtime's error code of the open (0 on success).
    static int OpenLogFile();
    static void FlushAll();
    static void CloseAll();

private:
    void close();
    // Ends the last line of the text (nLength characters in a buffer of LOG_BUFFER_SIZE
    // bytes, which the lines are split in) and writes each line.
    void writeLines(char* pszText, int nLength);
    void writeLine(const char* pszLine, size_t nLength);
    // The log file's lines gather here and go to the stream in blocks of FILE_TEXT_BYTES: a
    // stream call per line costs more than the line's copy.
    void appendFileText(const char* pText, size_t nBytes);
    void flushFileText();

    static const size_t FILE_TEXT_BYTES = 65536;

    char _szChannelName[32];      // put in front of each line; empty for both channels
    FILE* _pFile;                 // log file, or null
    char _aFileText[FILE_TEXT_BYTES];  // lines for the log file not yet given to the stream
    size_t _nFileText;                 // bytes of _aFileText in use
    CRITICAL_SECTION* _pLock;     // from the C runtime's heap, never the memory manager
    EchoFunc _pfnEcho;            // called with each line, or null
    bool _bDebugOutput;           // send each line to the debugger's output
    bool _bTimestamp;             // timestamp each line in the file
    CLogStamp _stamp;             // the last timestamp, kept formatted
    const char* _pszStamp;        // its text, from _stamp, while _bStampTimeRead
    int _nStampChars;             // its length
    SYSTEMTIME _stampTime;        // the local time of the last clock read for a timestamp
    UInt64 _nStampTick;           // GetTickCount64 at that read
    bool _bStampTimeRead;         // _stampTime holds a read
};

extern CLog ConsoleLog;  // console, debugger output and log file
extern CLog DebugLog;    // debugger output only

// The console print: formats into a 4096-byte buffer and prints on ConsoleLog.
void ConsolePrint(const char* pszFormat, ...) TEV_PRINTF_FORMAT(1, 2);
