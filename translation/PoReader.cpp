// The PO reader. Lines are read as gettext's lexer reads them: comments and flags in front of
// an entry, a keyword and its strings, strings that continue the last keyword, "#~" lines of
// obsolete entries (read, then left out). An entry ends where the next one begins. A syntax
// error spoils its entry, which is skipped up to the next blank line, comment or keyword that
// starts an entry. Strings are kept as the file's bytes until the header has told the
// character set; then they become archive text.
#include "translation/PoReader.h"

#include "platform/AsciiText.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/SourceEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Indexes into Entry's aiRaw, anRaw and anLines and into the field names in convertText, so only
// the first three values are stored; FIELD_IGNORED marks strings that are checked for syntax but
// never kept (msgid_plural and msgstr[N] with N above 0).
enum Field { FIELD_CONTEXT = 0, FIELD_SOURCE = 1, FIELD_TRANSLATION = 2, FIELD_IGNORED = 3 };

// Returned as an int by charsetByName and passed on as such to convertText; CHARSET_REFUSED makes
// parse give up on the whole file.
enum Charset { CHARSET_UTF8, CHARSET_CP1252, CHARSET_LATIN1, CHARSET_REFUSED };

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Value of one hexadecimal digit in either case, or -1 for any other character, which is what ends
// a \x escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The character set that a header names; ASCII is read as the UTF-8 it is part of.
int charsetByName(const char* pszName) {
    static const char* const s_apszUtf8[] = {"UTF-8", "UTF8", "ASCII", "US-ASCII"};
    static const char* const s_apszCp1252[] = {"WINDOWS-1252", "CP1252", "WINDOWS1252"};
    static const char* const s_apszLatin1[] = {"ISO-8859-1", "ISO_8859-1", "ISO8859-1",
                                               "LATIN1", "LATIN-1"};
    // The three lists are tried in order and the first match wins; a name in none of them, such as
    // "KOI8-R", is refused.
    for (const char* pszKnown : s_apszUtf8) {
        if (EqualsNoCase(pszName, pszKnown)) {
            return CHARSET_UTF8;
        }
    }
    for (const char* pszKnown : s_apszCp1252) {
        if (EqualsNoCase(pszName, pszKnown)) {
            return CHARSET_CP1252;
        }
    }
    for (const char* pszKnown : s_apszLatin1) {
        if (EqualsNoCase(pszName, pszKnown)) {
            return CHARSET_LATIN1;
        }
    }
    return CHARSET_REFUSED;
}

// The value of "charset=" in a header's text, in pszName (nSize bytes); empty when absent.
void findCharset(const char* pHeader, UInt32 nBytes, char* pszName, UInt32 nSize) {
    pszName[0] = 0;
    static const char s_szTag[] = "charset=";
    const UInt32 nTag = sizeof(s_szTag) - 1;
    // A slow scan, restarted at every byte, that finds the first "charset=" in any letter case;
    // the header is short, so its cost does not matter.
    for (UInt32 i = 0; i + nTag <= nBytes; ++i) {
        UInt32 j = 0;
        // Setting bit 0x20 folds uppercase ASCII letters to lowercase, so "CHARSET=" and
        // "Charset=" match as well.
        while (j < nTag && (pHeader[i + j] | 0x20) == s_szTag[j]) {
            ++j;
        }
        if (j < nTag) {
            continue;
        }
        // The name runs to ';', a line end or a blank, and is cut to nSize - 1 bytes. For example
        // "Content-Type: text/plain; charset=UTF-8\n" gives "UTF-8".
        UInt32 nUsed = 0;
        for (UInt32 k = i + nTag; k < nBytes && nUsed + 1 < nSize; ++k) {
            const char c = pHeader[k];
            if (c == ';' || c == '\n' || c == '\r' || isBlank(c)) {
                break;
            }
            pszName[nUsed++] = c;
        }
        pszName[nUsed] = 0;
        return;
    }
}

// An entry's context for the search of contexts that stand twice.
struct ContextRef {
    const char* pszContext;
    UInt32 iEntry;
};

// qsort comparator: it orders by context first and then by entry index. The tie-break puts equal
// contexts in file order even though qsort is not stable, so dropDuplicates keeps the earliest
// one.
int compareContexts(const void* pA, const void* pB) {
    const ContextRef* pRefA = static_cast<const ContextRef*>(pA);
    const ContextRef* pRefB = static_cast<const ContextRef*>(pB);
    const int nOrder = strcmp(pRefA->pszContext, pRefB->pszContext);
    if (nOrder != 0) {
        return nOrder;
    }
    return pRefA->iEntry < pRefB->iEntry ? -1 : (pRefA->iEntry > pRefB->iEntry ? 1 : 0);
}

}  // namespace

// The line-by-line reading of one file into entries of raw strings.
class CPoReader::Parser {
public:
    Parser(CPoReader* pReader, const char* pszPath)
        : _pReader(pReader), _pszPath(pszPath), _nLine(0), _iField(-1), _bActive(false),
          _bHasSource(false), _bHasTranslation(false), _bSkipping(false), _bFuzzyNext(false) {
        memset(&_entry, 0, sizeof(_entry));
    }

    void readLines(const char* pText, UInt32 nBytes) {
        // Skips a UTF-8 byte order mark. Lines split at '\n' and lose one trailing '\r', and a
        // last line without a line feed is read as well.
        UInt32 i = nBytes >= 3 && memcmp(pText, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        while (i < nBytes) {
            UInt32 iEnd = i;
            while (iEnd < nBytes && pText[iEnd] != '\n') {
                ++iEnd;
            }
            UInt32 iStop = iEnd;
            if (iStop > i && pText[iStop - 1] == '\r') {
                --iStop;
            }
            ++_nLine;
            readLine(pText + i, pText + iStop);
            i = iEnd + 1;
        }
        // The file's last entry has nothing after it to end it, so it is closed here; without this
        // call it would be lost.
        endEntry();
    }

private:
    // Drops the entry being read: the flags below keep readLine, readKeyword and readStrings
    // passing over lines until a blank line, a comment outside an entry, or msgctxt, msgid or
    // domain.
    void fail(const char* pszWhat) {
        ConsolePrint("Warning: PO syntax error (%s), the entry is skipped!", pszWhat);
        PrintLocation(_pszPath, _nLine);
        _pReader->warn();
        _bSkipping = true;
        _bActive = false;
        _iField = -1;
    }

    // Resets the whole Entry so that the raw offsets and the context and plural flags of the
    // previous entry do not carry over. A pending "#, fuzzy" is moved onto the new entry and then
    // cleared.
    void startEntry(bool bObsolete) {
        memset(&_entry, 0, sizeof(_entry));
        _entry.nLine = _nLine;
        _entry.bObsolete = bObsolete;
        _entry.bFuzzy = _bFuzzyNext;
        _entry.bKept = true;
        _bFuzzyNext = false;
        _bActive = true;
        _bHasSource = false;
        _bHasTranslation = false;
    }

    // The entry read so far is complete: kept when it is sound and not obsolete.
    void endEntry() {
        if (_bActive && !_bSkipping) {
            // An entry needs a msgstr to be complete. A skipped entry has already been reported
            // and is only closed here.
            if (!_bHasTranslation) {
                fail(_bHasSource ? "an entry without msgstr" : "an entry without msgid");
            } else if (!_entry.bObsolete) {
                // Obsolete entries are read fully, so that their syntax is checked, but they never
                // reach the reader's list.
                _pReader->addEntry(_entry);
            }
        }
        _bActive = false;
        _iField = -1;
    }

    void readLine(const char* p, const char* pEnd) {
        while (p < pEnd && isBlank(*p)) {
            ++p;
        }
        // A blank line ends skipping but not the entry: a msgstr can still follow it on a later
        // line.
        if (p == pEnd) {
            _bSkipping = false;
            return;
        }
        bool bObsolete = false;
        // "#~" lines are read like current ones but marked obsolete. "#~|" lines hold a previous
        // msgid and go to readComment, where the '|' means no flags are read.
        if (*p == '#' && p + 1 < pEnd && p[1] == '~') {
            bObsolete = true;
            p += 2;
            if (p < pEnd && *p == '|') {
                readComment(p, pEnd);
                return;
            }
            while (p < pEnd && isBlank(*p)) {
                ++p;
            }
            if (p == pEnd) {
                return;
            }
        } else if (*p == '#') {
            // Passing p + 1 leaves "#," starting with ',', which is how readComment recognises a
            // flags line.
            readComment(p + 1, pEnd);
            return;
        }
        // A string with no keyword on its line continues the field of the last keyword, which
        // _iField holds.
        if (*p == '"') {
            if (_bSkipping) {
                return;
            }
            if (_iField < 0) {
                fail("a string without a keyword");
                return;
            }
            if (bObsolete != _entry.bObsolete) {
                fail("obsolete and current lines in one entry");
                return;
            }
            readStrings(p, pEnd, false);
            return;
        }
        readKeyword(p, pEnd, bObsolete);
    }

    // A comment ends the entry before it; only the flags matter to the archive.
    void readComment(const char* p, const char* pEnd) {
        // A comment after a complete entry closes it. A comment inside an incomplete entry, for
        // example between msgid and msgstr, leaves the entry open.
        if (_bActive && _bHasTranslation) {
            endEntry();
        }
        if (!_bActive) {
            _bSkipping = false;
        }
        // Flags are split at blanks and commas. Only an exact "fuzzy" counts, so "#, fuzzy,
        // c-format" sets it but "#, fuzzyish" does not.
        if (p == pEnd || *p != ',') {
            return;
        }
        ++p;
        while (p < pEnd) {
            while (p < pEnd && (isBlank(*p) || *p == ',')) {
                ++p;
            }
            const char* pFlag = p;
            while (p < pEnd && !isBlank(*p) && *p != ',') {
                ++p;
            }
            if (p - pFlag == 5 && memcmp(pFlag, "fuzzy", 5) == 0) {
                _bFuzzyNext = true;
            }
        }
    }

    void readKeyword(const char* p, const char* pEnd, bool bObsolete) {
        const char* pWord = p;
        // The keyword is the run of lowercase letters and underscores, so "msgstr[0]" stops at '['
        // and readPluralIndex reads the index.
        while (p < pEnd && ((*p >= 'a' && *p <= 'z') || *p == '_')) {
            ++p;
        }
        const UInt32 nWord = static_cast<UInt32>(p - pWord);
        const bool bContext = nWord == 7 && memcmp(pWord, "msgctxt", 7) == 0;
        const bool bSource = nWord == 5 && memcmp(pWord, "msgid", 5) == 0;
        const bool bPlural = nWord == 12 && memcmp(pWord, "msgid_plural", 12) == 0;
        const bool bTranslation = nWord == 6 && memcmp(pWord, "msgstr", 6) == 0;
        const bool bDomain = nWord == 6 && memcmp(pWord, "domain", 6) == 0;
        // Only msgctxt, msgid and domain can begin something new. They close a complete entry and
        // end skipping, so recovery after an error starts at them.
        if (bContext || bSource || bDomain) {
            if (_bActive && _bHasTranslation) {
                endEntry();
            }
            if (_bSkipping) {
                _bSkipping = false;
                _bActive = false;
            }
        }
        if (_bSkipping) {
            return;
        }
        if (bDomain) {
            // gettext's domain lines name a message catalogue; one PO file is one table here.
            if (_bActive) {
                fail("a domain line inside an entry");
            }
            return;
        }
        if (!bContext && !bSource && !bPlural && !bTranslation) {
            // Such a line behind a complete entry spoils the entry that may follow, not it.
            if (_bActive && _bHasTranslation) {
                endEntry();
            }
            fail("a line that is neither a keyword, a string nor a comment");
            return;
        }
        // msgctxt or msgid with no entry open starts one. When msgid follows msgctxt, the entry
        // that msgctxt began is still active and simply continues.
        if ((bContext || bSource) && !_bActive) {
            startEntry(bObsolete);
        } else if (!_bActive) {
            fail(bPlural ? "msgid_plural without msgid" : "msgstr without msgid");
            return;
        }
        // Obsolete and current lines are checked against the entry's flag, so "#~ msgstr" cannot
        // finish a current msgid.
        if (bObsolete != _entry.bObsolete) {
            fail("obsolete and current lines in one entry");
            return;
        }
        // Unless a branch below names a stored field, the keyword's strings are parsed and then
        // thrown away by append.
        int iField = FIELD_IGNORED;
        if (bContext) {
            if (_bHasSource || _entry.bHasContext) {
                fail(_bHasSource ? "msgctxt after msgid" : "msgctxt twice in one entry");
                return;
            }
            _entry.bHasContext = true;
            iField = FIELD_CONTEXT;
        } else if (bSource) {
            if (_bHasSource) {
                fail("msgid twice in one entry");
                return;
            }
            _bHasSource = true;
            iField = FIELD_SOURCE;
        } else if (bPlural) {
            // msgid_plural must stand after msgid and before any msgstr, and only once in an
            // entry.
            if (!_bHasSource || _entry.bPlural || _bHasTranslation) {
                fail("msgid_plural out of place");
                return;
            }
            _entry.bPlural = true;
        } else {
            int iIndex = -1;
            if (!readPluralIndex(&p, pEnd, &iIndex)) {
                return;
            }
            const char* pszFault = nullptr;
            // The checks run in order. Bare msgstr is allowed only once and only in an entry
            // without a plural; msgstr[N] is allowed only after msgid_plural.
            if (!_bHasSource) {
                pszFault = "msgstr without msgid";
            } else if (iIndex >= 0 && !_entry.bPlural) {
                pszFault = "msgstr[N] without msgid_plural";
            } else if (iIndex < 0 && (_entry.bPlural || _bHasTranslation)) {
                pszFault = "msgstr out of place";
            }
            if (pszFault) {
                fail(pszFault);
                return;
            }
            // Only the first msgstr line fills the translation, and only when it is msgstr or
            // msgstr[0]. For msgid/msgid_plural/msgstr[0]/msgstr[1], the first is stored and the
            // second is ignored.
            if (iIndex <= 0 && !_bHasTranslation) {
                iField = FIELD_TRANSLATION;
            }
            _bHasTranslation = true;
        }
        // The keyword must be followed by a blank or a quote; anything else, such as "msgstr=", is
        // refused.
        if (p == pEnd || !isBlank(*p)) {
            if (p == pEnd || *p != '"') {
                fail("a keyword without its string");
                return;
            }
        }
        // The field's bytes start at the reader's current end of raw text; append then counts
        // them, so strings on later lines extend the same field.
        if (iField != FIELD_IGNORED) {
            _entry.aiRaw[iField] = _pReader->_nRaw;
            _entry.anRaw[iField] = 0;
            _entry.anLines[iField] = _nLine;
        }
        _iField = iField;
        readStrings(p, pEnd, true);
    }

    // "[N]" behind msgstr: *piIndex is N, or -1 without brackets.
    bool readPluralIndex(const char** pp, const char* pEnd, int* piIndex) {
        // The index has one to six digits and must be closed by ']'. For example "[1234567]" stops
        // after six digits at '7' and fails.
        const char* p = *pp;
        if (p == pEnd || *p != '[') {
            *piIndex = -1;
            return true;
        }
        ++p;
        int iIndex = 0;
        const char* pDigits = p;
        while (p < pEnd && *p >= '0' && *p <= '9' && p - pDigits < 6) {
            iIndex = iIndex * 10 + (*p - '0');
            ++p;
        }
        if (p == pDigits || p == pEnd || *p != ']') {
            fail("a bad index in msgstr[N]");
            return false;
        }
        *pp = p + 1;
        *piIndex = iIndex;
        return true;
    }

    // One or more quoted strings up to the end of the line, appended to the current field.
    void readStrings(const char* p, const char* pEnd, bool bAfterKeyword) {
        // Several strings on one line are joined. A line that continues a field may hold no string
        // at all, but a keyword line must hold at least one.
        UInt32 nStrings = 0;
        for (;;) {
            while (p < pEnd && isBlank(*p)) {
                ++p;
            }
            if (p == pEnd) {
                break;
            }
            if (*p != '"') {
                fail(nStrings ? "text behind a string" : "a keyword without its string");
                return;
            }
            ++p;
            while (p < pEnd && *p != '"') {
                if (*p == '\\') {
                    if (!readEscape(&p, pEnd)) {
                        return;
                    }
                } else {
                    append(*p++);
                }
            }
            if (p == pEnd) {
                fail("a string that does not end on its line");
                return;
            }
            ++p;
            ++nStrings;
        }
        if (bAfterKeyword && nStrings == 0) {
            fail("a keyword without its string");
        }
    }

    // The escapes that gettext reads: the C letters, octal and hexadecimal bytes.
    bool readEscape(const char** pp, const char* pEnd) {
        // Each escape becomes one byte through append. An unknown letter, or a backslash at the
        // end of the line, spoils the entry.
        const char* p = *pp + 1;
        if (p == pEnd) {
            fail("a backslash at the end of a line");
            return false;
        }
        const char c = *p++;
        switch (c) {
        case 'n': append('\n'); break;
        case 't': append('\t'); break;
        case 'b': append('\b'); break;
        case 'r': append('\r'); break;
        case 'f': append('\f'); break;
        case 'v': append('\v'); break;
        case 'a': append('\a'); break;
        case '\\': append('\\'); break;
        case '"': append('"'); break;
        case 'x': {
            UInt32 nValue = 0;
            const char* pDigits = p;
            // The \x escape reads every hex digit that follows and keeps the low 8 bits. For
            // example "\x41" gives 'A', and "\x141" gives 0x141 & 0xFF, which is also 'A'.
            while (p < pEnd && hexDigit(*p) >= 0) {
                nValue = (nValue << 4) | static_cast<UInt32>(hexDigit(*p++));
            }
            if (p == pDigits) {
                fail("\\x without a hexadecimal digit");
                return false;
            }
            append(static_cast<char>(nValue & 0xFF));
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                UInt32 nValue = static_cast<UInt32>(c - '0');
                // An octal escape takes at most three digits in all. For example "\101" gives 65,
                // while "\777" gives 511 & 0xFF = 0xFF.
                for (int i = 0; i < 2 && p < pEnd && *p >= '0' && *p <= '7'; ++i) {
                    nValue = (nValue << 3) | static_cast<UInt32>(*p++ - '0');
                }
                append(static_cast<char>(nValue & 0xFF));
                break;
            }
            fail("an unknown escape");
            return false;
        }
        *pp = p;
        return true;
    }

    void append(char c) {
        // Bytes of ignored strings are dropped here, after their escapes have been checked.
        if (_iField < 0 || _iField == FIELD_IGNORED) {
            return;
        }
        // No bound check is needed: parse gave _pRaw one byte per file byte, and no string byte
        // uses less than one byte of the file.
        _pReader->_pRaw[_pReader->_nRaw++] = c;
        ++_entry.anRaw[_iField];
    }

    CPoReader* _pReader;    // receives the entries and the strings' bytes
    const char* _pszPath;   // the file, for the location lines
    UInt32 _nLine;          // the line being read
    int _iField;            // the Field that strings continue, or -1
    Entry _entry;           // the entry being read
    bool _bActive;          // an entry has begun
    bool _bHasSource;       // it has its msgid
    bool _bHasTranslation;  // it has its msgstr (or msgstr[N])
    bool _bSkipping;        // a syntax error: lines are passed over up to the next entry
    bool _bFuzzyNext;       // "#, fuzzy" stands in front of the next entry
};

CPoReader::CPoReader()
    : _pRaw(nullptr), _nRaw(0), _pEntries(nullptr), _nEntries(0),
      _nEntryCapacity(0), _pTexts(nullptr), _pContexts(nullptr), _nWarnings(0) {}

CPoReader::~CPoReader() {
    clear();
}

// Frees every buffer but leaves _nWarnings alone; readFile and parse reset that count themselves.
void CPoReader::clear() {
    delete[] _pRaw;
    delete[] _pEntries;
    delete[] _pTexts;
    delete[] _pContexts;
    _pRaw = nullptr;
    _pEntries = nullptr;
    _pTexts = nullptr;
    _pContexts = nullptr;
    _nRaw = _nEntries = _nEntryCapacity = 0;
}

void CPoReader::addEntry(const Entry& entry) {
    if (_nEntries == _nEntryCapacity) {
        // The entry array starts at 64 and doubles each time it fills (64, 128, 256 and so on);
        // the old entries are copied byte for byte.
        const UInt32 nCapacity = _nEntryCapacity ? 2 * _nEntryCapacity : 64;
        Entry* pEntries = new Entry[nCapacity];
        if (_nEntries) {
            memcpy(pEntries, _pEntries, _nEntries * sizeof(Entry));
        }
        delete[] _pEntries;
        _pEntries = pEntries;
        _nEntryCapacity = nCapacity;
    }
    _pEntries[_nEntries++] = entry;
}

bool CPoReader::readFile(const char* pszPath) {
    clear();
    _nWarnings = 0;
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nOpenError = openFileHandle(&hFile, pszPath, FILE_MODE_READ);
    // An open fails if openFileHandle reports an error or if the handle it gives is invalid.
    if (nOpenError != 0 || hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszPath);
        PrintReason(nOpenError);
        return false;
    }
    DWORD nSizeHigh = 0;
    const DWORD nSize = GetFileSize(hFile, &nSizeHigh);
    // A file of 4 GiB or more (a nonzero high word) is refused, as is any error from GetFileSize.
    if (nSizeHigh != 0 || nSize == INVALID_FILE_SIZE) {
        const DWORD nError = GetLastError();
        CloseHandle(hFile);
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszPath);
        PrintReason(nError);
        return false;
    }
    char* pText = new char[nSize + 1];
    const UInt32 nDone = readFully(hFile, pText, nSize);
    const DWORD nReadError = GetLastError();
    CloseHandle(hFile);
    // A short read that leaves no error code is reported as an unexpected end of file.
    if (nDone < nSize) {
        delete[] pText;
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszPath);
        PrintReason(nReadError != 0 ? nReadError : ERROR_HANDLE_EOF);
        return false;
    }
    const bool bRead = parse(pText, nSize, pszPath);
    delete[] pText;
    return bRead;
}

bool CPoReader::parse(const char* pText, UInt32 nBytes, const char* pszPath) {
    clear();
    _nWarnings = 0;
    // Every byte of a string comes from at least one byte of the file.
    _pRaw = new char[nBytes + 1];
    // The parser fills _pRaw and the entry list through the reader, so it must run before the
    // character set is looked up.
    Parser parser(this, pszPath);
    parser.readLines(pText, nBytes);

    // With no header, or a header that names no charset, the strings are read as UTF-8.
    int eCharset = CHARSET_UTF8;
    for (UInt32 i = 0; i < _nEntries; ++i) {
        const Entry& entry = _pEntries[i];
        // The header is the first kept entry with no msgctxt and an empty msgid. Its msgstr is
        // searched for the charset, and the loop stops at it.
        if (!entry.bHasContext && entry.anRaw[FIELD_SOURCE] == 0) {
            char szCharset[64];
            findCharset(_pRaw + entry.aiRaw[FIELD_TRANSLATION], entry.anRaw[FIELD_TRANSLATION],
                        szCharset, sizeof(szCharset));
            eCharset = szCharset[0] ? charsetByName(szCharset) : CHARSET_UTF8;
            if (eCharset == CHARSET_REFUSED) {
                ConsoleLog.PrintError("PO file '%s' is written in the character set '%s'; only "
                                      "UTF-8, Windows-1252 and ISO-8859-1 can be read!\n",
                                      pszPath, szCharset);
                PrintLocation(pszPath, entry.anLines[FIELD_TRANSLATION]);
                // A refused character set leaves nothing behind, so the getters see no entries.
                clear();
                return false;
            }
            break;
        }
    }
    // Every syntax error so far has only cost its own entry, so from here the result depends on
    // convertEntries alone.
    return convertEntries(pszPath, eCharset);
}

// Turns the raw strings of every entry into archive text and leaves out the header, entries
// without a context and the second of two entries with one context.
bool CPoReader::convertEntries(const char* pszPath, int eCharset) {
    // Each character comes from at least one raw byte, and each entry adds two terminating zeros
    // (after msgid and after msgstr). Contexts need one zero per entry.
    _pTexts = new TevChar[_nRaw + 2 * _nEntries + 1];
    _pContexts = new char[_nRaw + _nEntries + 1];
    // Contexts are converted into this scratch space first, because they are stored as chars
    // rather than as TevChar.
    TevChar* pScratch = new TevChar[_nRaw + 1];
    UInt32 nTexts = 0;
    UInt32 nContexts = 0;
    bool bHeaderSeen = false;
    for (UInt32 i = 0; i < _nEntries; ++i) {
        Entry& entry = _pEntries[i];
        if (!entry.bHasContext) {
            entry.bKept = false;
            // Only the first header-like entry is passed over silently; a later one with an empty
            // msgid gets the same warning as any entry without a context.
            if (entry.anRaw[FIELD_SOURCE] == 0 && !bHeaderSeen) {
                bHeaderSeen = true;
                continue;
            }
            ConsolePrint("Warning: PO entry without msgctxt names no key, it is skipped!");
            PrintLocation(pszPath, entry.nLine);
            warn();
            continue;
        }
        const UInt32 nContext = convertText(entry, FIELD_CONTEXT, eCharset, pszPath, pScratch);
        entry.iContext = nContexts;
        for (UInt32 j = 0; j < nContext; ++j) {
            // convertText stores bytes of 0x80 and above through signed char; the mask turns them
            // back into their Windows-1252 byte.
            _pContexts[nContexts++] = static_cast<char>(pScratch[j] & 0xFF);
        }
        _pContexts[nContexts++] = 0;
        if (entry.bPlural) {
            char szName[256];
            ConsolePrint("Warning: PO entry '%s' has plural forms, which an archive does not "
                         "hold: msgstr[0] is taken!",
                         textForConsole(_pContexts + entry.iContext, szName, sizeof(szName)));
            PrintLocation(pszPath, entry.nLine);
            warn();
        }
        entry.iSource = nTexts;
        // msgid and msgstr lie next to each other in _pTexts, each ending in a zero, and are found
        // through iSource and iTranslation.
        nTexts += convertText(entry, FIELD_SOURCE, eCharset, pszPath, _pTexts + nTexts);
        _pTexts[nTexts++] = 0;
        entry.iTranslation = nTexts;
        nTexts += convertText(entry, FIELD_TRANSLATION, eCharset, pszPath, _pTexts + nTexts);
        _pTexts[nTexts++] = 0;
    }
    delete[] pScratch;
    // Duplicates can only be found once all contexts have been converted, because they are
    // compared after conversion to Windows-1252.
    dropDuplicates(pszPath);
    UInt32 nKept = 0;
    // Compaction keeps file order. After it, entry indexes in the getters count only kept entries.
    for (UInt32 i = 0; i < _nEntries; ++i) {
        if (_pEntries[i].bKept) {
            _pEntries[nKept++] = _pEntries[i];
        }
    }
    _nEntries = nKept;
    return true;
}

// One string's bytes, read in the file's character set, as archive text in pOut; the number
// of characters. What Windows-1252 lacks becomes '?' with a warning; a NUL ends the text.
UInt32 CPoReader::convertText(const Entry& entry, int iField, int eCharset, const char* pszPath,
                              TevChar* pOut) {
    const char* p = _pRaw + entry.aiRaw[iField];
    const UInt32 nBytes = entry.anRaw[iField];
    const UInt32 nLine = entry.anLines[iField];
    static const char* const s_apszFields[] = {"msgctxt", "msgid", "msgstr"};
    UInt32 nChars = 0;
    for (UInt32 i = 0; i < nBytes;) {
        UInt32 nCode = static_cast<UInt8>(p[i]);
        UInt32 nLength = 1;
        // In Windows-1252 and ISO-8859-1 each byte is its own character; only UTF-8 bytes from
        // 0x80 up are decoded as sequences. A bad sequence costs nBad bytes and gives one '?'.
        if (eCharset == CHARSET_UTF8 && nCode >= 0x80) {
            UInt32 nBad = 0;
            nLength = decodeUtf8(p + i, nBytes - i, &nCode, &nBad);
            if (nLength == 0) {
                ConsolePrint("Warning: Bytes in the %s of a PO entry are no UTF-8 character, "
                             "read as '?'!",
                             s_apszFields[iField]);
                PrintLocation(pszPath, nLine);
                warn();
                nLength = nBad;
                nCode = '?';
            }
        }
        UInt8 nByte = static_cast<UInt8>(nCode);
        // A NUL can come from an escape such as "\0" or "\x00". It ends the string there, and the
        // rest of the field is dropped.
        if (nCode == 0) {
            ConsolePrint("Warning: A NUL character ends the %s of a PO entry there!",
                         s_apszFields[iField]);
            PrintLocation(pszPath, nLine);
            warn();
            break;
        }
        // Bytes read as Windows-1252 are already archive bytes. Code points from UTF-8 or
        // ISO-8859-1 must first be mapped to a Windows-1252 byte.
        if (eCharset != CHARSET_CP1252 && !unicodeToCp1252(nCode, &nByte)) {
            ConsolePrint("Warning: Character U+%04X in the %s of a PO entry has no "
                         "Windows-1252 form, read as '?'!",
                         static_cast<unsigned>(nCode), s_apszFields[iField]);
            PrintLocation(pszPath, nLine);
            warn();
            nByte = '?';
        }
        // The byte passes through signed char, so a byte such as 0xE9 enters TevChar as -23
        // converted.
        pOut[nChars++] = static_cast<TevChar>(static_cast<signed char>(nByte));
        i += nLength;
    }
    return nChars;
}

void CPoReader::dropDuplicates(const char* pszPath) {
    // At least one element is allocated, so an empty list still gives a valid array for qsort and
    // delete[].
    ContextRef* aRefs = new ContextRef[_nEntries ? _nEntries : 1];
    UInt32 n = 0;
    for (UInt32 i = 0; i < _nEntries; ++i) {
        if (_pEntries[i].bKept) {
            aRefs[n].pszContext = _pContexts + _pEntries[i].iContext;
            aRefs[n++].iEntry = i;
        }
    }
    qsort(aRefs, n, sizeof(aRefs[0]), &compareContexts);
    UInt32 iFirst = 0;
    // After sorting, equal contexts stand together with the earliest first. iFirst stays on that
    // first one, and every later one in the run is dropped with a warning.
    for (UInt32 i = 1; i < n; ++i) {
        if (strcmp(aRefs[i].pszContext, aRefs[iFirst].pszContext) != 0) {
            iFirst = i;
            continue;
        }
        Entry& entry = _pEntries[aRefs[i].iEntry];
        char szName[256];
        ConsolePrint("Warning: Context '%s' stands twice in the PO file, the first entry "
                     "(line %u) is kept!",
                     textForConsole(aRefs[i].pszContext, szName, sizeof(szName)),
                     static_cast<unsigned>(_pEntries[aRefs[iFirst].iEntry].nLine));
        PrintLocation(pszPath, entry.nLine);
        warn();
        entry.bKept = false;
    }
    delete[] aRefs;
}

// These getters are valid after a successful readFile or parse. An out-of-range index gives an
// empty string or text, or false or 0, instead of failing.
const char* CPoReader::getContext(UInt32 iEntry) const {
    return iEntry < _nEntries ? _pContexts + _pEntries[iEntry].iContext : "";
}

const TevChar* CPoReader::getSource(UInt32 iEntry) const {
    static const TevChar s_aEmpty[1] = {0};
    return iEntry < _nEntries ? _pTexts + _pEntries[iEntry].iSource : s_aEmpty;
}

const TevChar* CPoReader::getTranslation(UInt32 iEntry) const {
    static const TevChar s_aEmpty[1] = {0};
    return iEntry < _nEntries ? _pTexts + _pEntries[iEntry].iTranslation : s_aEmpty;
}

bool CPoReader::isFuzzy(UInt32 iEntry) const {
    return iEntry < _nEntries && _pEntries[iEntry].bFuzzy;
}

UInt32 CPoReader::getLine(UInt32 iEntry) const {
    return iEntry < _nEntries ? _pEntries[iEntry].nLine : 0;
}
