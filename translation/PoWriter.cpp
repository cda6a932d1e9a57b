// The PO writer. A string is written as gettext writes it: cut after each "\n" into portions,
// each portion escaped and broken into lines of at most 79 columns where the Unicode line
// breaking rules allow; a string that takes more than one line starts with an empty "" line.
#include "translation/PoWriter.h"

#include "archive/Version.h"
#include "core/FileWriter.h"
#include "core/Log.h"
#include "core/SourceEncoding.h"
#include "translation/PoLineBreaks.h"

#include <cstdio>
#include <cstring>

namespace {

const int PAGE_WIDTH = 79;       // gettext's default line width
const UInt32 MAX_UTF8_BYTES = 3; // Windows-1252's characters take at most 3 bytes of UTF-8

// The letter of gettext's escape for a control character, or 0 when it has none.
char escapeLetter(char c) {
    switch (c) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
    }
}

// The code that an import makes of the byte that a code is written as.
TevChar importedCode(char cByte) {
    return static_cast<TevChar>(static_cast<signed char>(cByte));
}

}  // namespace

CPoWriter::CPoWriter()
    : _pOut(nullptr), _pszTable(""), _bFirst(true), _nChanged(0), _pText(nullptr),
      _pPortion(nullptr), _pbKeep(nullptr), _pbBreak(nullptr), _nCapacity(0) {}

CPoWriter::~CPoWriter() {
    delete[] _pText;
    delete[] _pPortion;
    delete[] _pbKeep;
    delete[] _pbBreak;
}

void CPoWriter::start(CFileWriter* pOut, const char* pszTable) {
    _pOut = pOut;
    _pszTable = pszTable ? pszTable : "";
    _bFirst = true;
    _nChanged = 0;
}

// An escaped portion is at most twice as long as the text: the buffers are made for that.
void CPoWriter::reserve(UInt32 nBytes) {
    if (nBytes <= _nCapacity) {
        return;
    }
    UInt32 nCapacity = _nCapacity ? _nCapacity : 256;
    while (nCapacity < nBytes) {
        nCapacity *= 2;
    }
    char* pText = new char[nCapacity];
    if (_nCapacity) {
        memcpy(pText, _pText, _nCapacity);
    }
    delete[] _pText;
    delete[] _pPortion;
    delete[] _pbKeep;
    delete[] _pbBreak;
    _pText = pText;
    _pPortion = new char[2 * nCapacity];
    _pbKeep = new bool[2 * nCapacity];
    _pbBreak = new bool[2 * nCapacity];
    _nCapacity = nCapacity;
}

void CPoWriter::writeHeader(const char* pszLanguage) {
    char szHeader[512];
    char szLanguage[64] = "";
    UInt32 nUsed = 0;
    for (const char* pc = pszLanguage ? pszLanguage : ""; *pc && nUsed + 1 < sizeof(szLanguage);
         ++pc) {
        if (static_cast<UInt8>(*pc) >= 0x20) {
            szLanguage[nUsed++] = *pc;
        }
    }
    szLanguage[nUsed] = 0;
    int nLength = snprintf(szHeader, sizeof(szHeader),
                           "%s%s%sMIME-Version: 1.0\n"
                           "Content-Type: text/plain; charset=UTF-8\n"
                           "Content-Transfer-Encoding: 8bit\n"
                           "X-Generator: %s\n",
                           nUsed ? "Language: " : "", szLanguage, nUsed ? "\n" : "",
                           TEV_VERSION_TEXT);
    reserve(sizeof(szHeader));
    if (_bFirst) {
        _bFirst = false;
    } else {
        _pOut->WriteByte('\n');
    }
    writeString("", "msgid", "", 0);
    writeString("", "msgstr", szHeader, static_cast<UInt32>(nLength));
}

void CPoWriter::writeEntry(const PoEntry& entry) {
    // gettext drops an obsolete entry without a text; it could give nothing back anyway.
    if (entry.bObsolete && (!entry.pszSource || entry.pszSource[0] == 0)) {
        return;
    }
    if (_bFirst) {
        _bFirst = false;
    } else {
        _pOut->WriteByte('\n');
    }
    const char* pszContext = entry.pszContext ? entry.pszContext : "";
    const char* pszPrefix = entry.bObsolete ? "#~ " : "";
    if (!entry.bObsolete) {
        writeComment(entry.pszComment);
        // gettext keeps the flag only on an entry that has a translation.
        if (entry.bFuzzy && entry.pszTranslation && entry.pszTranslation[0] != 0) {
            _pOut->WriteText("#, fuzzy\n");
        }
        if (entry.pszPrevious) {
            writeArchiveText("#| ", "msgid", entry.pszPrevious, pszContext);
        }
    }
    const UInt32 nContext = cp1252ToUtf8(pszContext);
    writeString(pszPrefix, "msgctxt", _pText, nContext);
    writeArchiveText(pszPrefix, "msgid", entry.pszSource, pszContext);
    static const TevChar s_aEmpty[1] = {0};
    writeArchiveText(pszPrefix, "msgstr", entry.pszTranslation ? entry.pszTranslation : s_aEmpty,
                     pszContext);
}

// gettext writes each line of an extracted comment as "#. LINE" ("#." for an empty one).
void CPoWriter::writeComment(const char* pszComment) {
    if (!pszComment) {
        return;
    }
    UInt32 nBytes = cp1252ToUtf8(pszComment);
    UInt32 iLine = 0;
    for (UInt32 i = 0; i <= nBytes; ++i) {
        if (i == nBytes || _pText[i] == '\n') {
            _pOut->WriteText(i > iLine ? "#. " : "#.");
            _pOut->Write(_pText + iLine, i - iLine);
            _pOut->WriteByte('\n');
            iLine = i + 1;
        }
    }
}

void CPoWriter::writeArchiveText(const char* pszPrefix, const char* pszName,
                                 const TevChar* pszText, const char* pszContext) {
    UInt32 nBytes = archiveTextToUtf8(pszText, pszContext);
    writeString(pszPrefix, pszName, _pText, nBytes);
}

UInt32 CPoWriter::cp1252ToUtf8(const char* pszText) {
    const UInt32 nChars = static_cast<UInt32>(strlen(pszText));
    reserve(nChars * MAX_UTF8_BYTES + 1);
    UInt32 nBytes = 0;
    for (UInt32 i = 0; i < nChars; ++i) {
        nBytes += encodeUtf8(cp1252ToUnicode(static_cast<UInt8>(pszText[i])), _pText + nBytes);
    }
    return nBytes;
}

// Each code goes through the byte that a decompiled source holds and that byte's
// Windows-1252 character, exactly as a source under --utf8; the import takes the way back.
// A code that does not come back unchanged is said once per text, with the first of them.
UInt32 CPoWriter::archiveTextToUtf8(const TevChar* pszText, const char* pszContext) {
    const UInt32 nChars = TevCharStrlen(pszText);
    reserve(nChars * MAX_UTF8_BYTES + 1);
    UInt32 nBytes = 0;
    UInt32 nChanged = 0;
    TevChar cFirst = 0;
    for (UInt32 i = 0; i < nChars; ++i) {
        const char cByte = TevCharToByte(pszText[i]);
        if (importedCode(cByte) != pszText[i]) {
            cFirst = nChanged ? cFirst : pszText[i];
            ++nChanged;
        }
        nBytes += encodeUtf8(cp1252ToUnicode(static_cast<UInt8>(cByte)), _pText + nBytes);
    }
    if (nChanged) {
        char szName[256];
        ConsolePrint("Warning: %u character(s) of key '%s' in table '%s' cannot be given back "
                     "unchanged by a PO file (the first: code 0x%04X written as U+%04X)!",
                     static_cast<unsigned>(nChanged),
                     textForConsole(pszContext, szName, sizeof(szName)), _pszTable,
                     static_cast<unsigned>(static_cast<UInt16>(cFirst)),
                     static_cast<unsigned>(cp1252ToUnicode(
                         static_cast<UInt8>(TevCharToByte(cFirst)))));
        _nChanged += nChanged;
    }
    return nBytes;
}

// Escapes one portion into _pPortion, with the places where no line may break.
UInt32 CPoWriter::escapePortion(const char* pText, UInt32 nBytes) {
    UInt32 n = 0;
    for (UInt32 i = 0; i < nBytes; ++i) {
        const char c = pText[i];
        const char cLetter = escapeLetter(c);
        if (cLetter || c == '\\' || c == '"') {
            _pPortion[n] = '\\';
            _pbKeep[n++] = false;
            _pPortion[n] = cLetter ? cLetter : c;
            _pbKeep[n++] = true;
        } else {
            _pPortion[n] = c;
            _pbKeep[n++] = (static_cast<UInt8>(c) & 0xC0) == 0x80;
        }
    }
    if (nBytes && pText[nBytes - 1] == '\n') {
        _pbKeep[n - 2] = true;
    }
    return n;
}

// pszPrefix is put in front of every line ("#~ " for obsolete entries, "#| " for previous
// texts); lines after the first take no keyword, so their room starts behind the quote.
void CPoWriter::writeString(const char* pszPrefix, const char* pszName, const char* pText,
                            UInt32 nBytes) {
    const int nPrefix = static_cast<int>(strlen(pszPrefix));
    const int nName = static_cast<int>(strlen(pszName));
    const int nStartAfterBreak = nPrefix + 1;
    const int nWidth = PAGE_WIDTH - 1 - nStartAfterBreak;
    bool bFirstLine = true;
    UInt32 iStart = 0;
    do {
        UInt32 iEnd = iStart;
        while (iEnd < nBytes) {
            if (pText[iEnd++] == '\n') {
                break;
            }
        }
        const UInt32 nPortion = escapePortion(pText + iStart, iEnd - iStart);
        UInt32 nBreaks = 0;
        for (;;) {
            const int nStart = nPrefix + (bFirstLine ? nName + 1 : 0) + 1 - nStartAfterBreak;
            nBreaks = findPoLineBreaks(_pPortion, _pbKeep, nPortion, nWidth, nStart, _pbBreak);
            if (bFirstLine && nPortion > 0 && (iEnd < nBytes || nStart > nWidth || nBreaks > 0)) {
                _pOut->WriteText(pszPrefix);
                _pOut->WriteText(pszName);
                _pOut->WriteText(" \"\"\n");
                bFirstLine = false;
                continue;
            }
            break;
        }
        _pOut->WriteText(pszPrefix);
        if (bFirstLine) {
            _pOut->WriteText(pszName);
            _pOut->WriteByte(' ');
            bFirstLine = false;
        }
        _pOut->WriteByte('"');
        for (UInt32 i = 0; i < nPortion; ++i) {
            if (_pbBreak[i]) {
                _pOut->WriteText("\"\n");
                _pOut->WriteText(pszPrefix);
                _pOut->WriteByte('"');
            }
            _pOut->WriteByte(static_cast<UInt8>(_pPortion[i]));
        }
        _pOut->WriteText("\"\n");
        iStart = iEnd;
    } while (iStart < nBytes);
}
