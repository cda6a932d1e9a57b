#pragma once
// The console's echo of ConsoleLog: lines go to standard output in blocks, flushed when a
// tenth of a second has passed since the last flush (so a long run still shows progress), by
// every report box (which flushes every stream before it asks) and at exit. A terminal gets
// the text in its own characters: Windows-1252 where the console can be set to it, otherwise
// UTF-8 when the terminal's locale is UTF-8. The log file keeps the program's own bytes.

#include "core/Types.h"

#include <cstdio>

class CConsoleWriter {
public:
    CConsoleWriter();
    CConsoleWriter(const CConsoleWriter&) = delete;
    CConsoleWriter& operator=(const CConsoleWriter&) = delete;

    // Writes to pStream from now on, as UTF-8 when bUtf8, else byte for byte. The stream's
    // own buffer gathers the lines.
    void Open(FILE* pStream, bool bUtf8);
    // Writes a text; flushes the stream when FLUSH_MS have passed since the last flush, or
    // at once while a debugger shows the debugger's copy of each line beside it (whether one
    // is there is asked at each flush).
    void Write(const char* pszText);

    static const UInt64 FLUSH_MS = 100;

private:
    FILE* _pStream;      // standard output, or a test's stream; null until opened
    bool _bUtf8;         // write each byte's character as UTF-8
    UInt64 _nFlushedMs;  // the monotonic clock at the last flush
    bool _bDebugger;     // a debugger was there at the last flush: each line is flushed
};

// Makes the console writer ConsoleLog's echo: standard output in blocks, in the console's
// characters.
void InstallConsoleWriter();
// The installed writer's echo, for a counter that sits in front of it.
void WriteConsoleText(const char* pszText);
