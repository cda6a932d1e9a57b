// The console writer: standard output in blocks of lines, in the console's characters.
#include "core/ConsoleWriter.h"

#include "core/Log.h"
#include "core/SourceEncoding.h"
#include "platform/Win32.h"

#include <cstdlib>
#include <cstring>

namespace {

const UINT CONSOLE_CODE_PAGE = 1252;
const size_t CONSOLE_BUFFER_BYTES = 65536;  // lines gathered between two flushes at most
const size_t UTF8_CHUNK_BYTES = 1024;

CConsoleWriter s_writer;
char s_aConsoleBuffer[CONSOLE_BUFFER_BYTES];
UINT s_nOldCodePage = 0;  // the console's code page before the program set it, or 0

bool isConsole(DWORD nWhich) {
    const HANDLE hConsole = GetStdHandle(nWhich);
    DWORD nMode = 0;
    return hConsole != nullptr && hConsole != INVALID_HANDLE_VALUE &&
           GetConsoleMode(hConsole, &nMode) != FALSE;
}

// Gives the console back the characters it had, for whatever runs in it next.
void restoreCodePage() {
    fflush(stdout);
    SetConsoleOutputCP(s_nOldCodePage);
}

}  // namespace

CConsoleWriter::CConsoleWriter()
    : _pStream(nullptr), _bUtf8(false), _nFlushedMs(0), _bDebugger(false) {}

void CConsoleWriter::Open(FILE* pStream, bool bUtf8) {
    _pStream = pStream;
    _bUtf8 = bUtf8;
    _nFlushedMs = GetTickCount64();
    _bDebugger = IsDebuggerPresent() != FALSE;
}

void CConsoleWriter::Write(const char* pszText) {
    if (!_pStream) {
        return;
    }
    const size_t nLength = strlen(pszText);
    if (!_bUtf8) {
        fwrite(pszText, 1, nLength, _pStream);
    } else {
        // Runs of ASCII bytes, nearly all of most texts, are copied whole; every other byte
        // becomes its character's UTF-8 form.
        char aChunk[UTF8_CHUNK_BYTES];
        size_t nChunk = 0;
        size_t i = 0;
        while (i < nLength) {
            size_t iEnd = i;
            while (iEnd < nLength && static_cast<UInt8>(pszText[iEnd]) < 0x80) {
                ++iEnd;
            }
            const size_t nRun = iEnd - i;
            if (nChunk + nRun > sizeof(aChunk)) {
                fwrite(aChunk, 1, nChunk, _pStream);
                nChunk = 0;
            }
            if (nRun > sizeof(aChunk)) {
                fwrite(pszText + i, 1, nRun, _pStream);
            } else {
                memcpy(aChunk + nChunk, pszText + i, nRun);
                nChunk += nRun;
            }
            i = iEnd;
            if (i < nLength) {
                if (nChunk + 4 > sizeof(aChunk)) {
                    fwrite(aChunk, 1, nChunk, _pStream);
                    nChunk = 0;
                }
                nChunk += encodeUtf8(cp1252ToUnicode(static_cast<UInt8>(pszText[i])),
                                     aChunk + nChunk);
                ++i;
            }
        }
        fwrite(aChunk, 1, nChunk, _pStream);
    }
    // Whether a debugger is there is asked again at each timed flush: a line costs one clock
    // read, and a debugger that comes is seen within FLUSH_MS.
    const UInt64 nNow = GetTickCount64();
    if (nNow - _nFlushedMs >= FLUSH_MS || nNow < _nFlushedMs || _bDebugger) {
        fflush(_pStream);
        _nFlushedMs = nNow;
        _bDebugger = IsDebuggerPresent() != FALSE;
    }
}

void InstallConsoleWriter() {
    bool bUtf8 = false;
    // A terminal would take each line in a write of its own, and a file or pipe a write per
    // 4 KB, the C runtime's own buffer.
    setvbuf(stdout, s_aConsoleBuffer, _IOFBF, sizeof(s_aConsoleBuffer));
    if (isConsole(STD_OUTPUT_HANDLE)) {
        const UINT nCodePage = GetConsoleOutputCP();
        if (nCodePage != CONSOLE_CODE_PAGE && SetConsoleOutputCP(CONSOLE_CODE_PAGE)) {
            s_nOldCodePage = nCodePage;
            atexit(&restoreCodePage);
        } else {
            bUtf8 = nCodePage == CP_UTF8;
        }
    }
    s_writer.Open(stdout, bUtf8);
    ConsoleLog.SetEcho(&WriteConsoleText);
}

void WriteConsoleText(const char* pszText) {
    s_writer.Write(pszText);
}
