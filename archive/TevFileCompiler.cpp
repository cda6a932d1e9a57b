// The source compiler: turns one source text file into one new table of the archive.
//
// Source text is 8-bit. '[' and ']' enclose a label, '{' and '}' a comment (comments nest and
// may stand anywhere); these four bytes are structural in every mode. The text after a label,
// less comments, line ends, leading blanks and trailing blanks and tabs, is that label's value.
#include "archive/TevFile.h"

#include "core/AsciiText.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/Report.h"
#include "core/Stack.h"
#include "names/KeyDatabase.h"

#include <cstring>

namespace {

enum eMode {
    MODE_COMMENT = 1,  // inside a comment
    MODE_LABEL = 2,    // inside a label
    MODE_TEXT = 3      // value text; the bottom of the stack
};

const int MODE_STACK_SLOTS = 16;      // holds MODE_TEXT and 14 open labels or comments
const UInt32 LABEL_SIZE = 64;         // at most 63 label characters count
const UInt32 VALUE_SIZE = 1024;       // at most 1023 value characters are kept
const UInt32 LONG_LABEL_CHARS = 8;    // labels from this length on draw a warning
const UInt32 MAX_SOURCE_BYTES = 0x7FFFFFFEu;  // keeps the value store's size within 32 bits

// Working state of one compilation.
struct SourceState {
    CStack<eMode, MODE_STACK_SLOTS> _aModes;  // open modes, MODE_TEXT at the bottom
    int _nDroppedOpeners;     // openers beyond the stack's capacity that are still open
    char _szLabel[LABEL_SIZE];  // the label being collected or the last one collected
    UInt32 _nLabelChars;      // characters in _szLabel
    char _szValue[VALUE_SIZE];  // the value being collected
    UInt32 _nValueCount;      // characters taken for the value, also past 1023
    UInt32 _nKey;             // key of the last label closed; 0 before the first
    bool _bKeyValid;          // false after a 0X label that does not fit 32 bits
    bool _bLabelSeen;         // a label has been closed
};

void resetValue(SourceState& state) {
    state._szValue[0] = 0;
    state._nValueCount = 0;
}

void startState(SourceState& state) {
    state._aModes.push(MODE_TEXT);
    state._nDroppedOpeners = 0;
    memset(state._szLabel, 0, sizeof(state._szLabel));
    state._nLabelChars = 0;
    resetValue(state);
    state._nKey = 0;
    state._bKeyValid = true;
    state._bLabelSeen = false;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

UInt32 hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<UInt32>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<UInt32>(c - 'a' + 10);
    }
    return static_cast<UInt32>(c - 'A' + 10);
}

// Reads the hexadecimal digits of pszDigits up to the first other character. False when the
// number does not fit 32 bits; leading zeros do not count against it.
bool readHexKey(const char* pszDigits, UInt32* pnKey) {
    UInt64 nValue = 0;
    for (const char* pc = pszDigits; isHexDigit(*pc); ++pc) {
        nValue = (nValue << 4) | hexDigitValue(*pc);
        if (nValue > 0xFFFFFFFFu) {
            return false;
        }
    }
    *pnKey = static_cast<UInt32>(nValue);
    return true;
}

// Derives the current key from the label just closed: "0X" and hexadecimal digits give that
// key as it stands; any other label is a name, entered into the key database and hashed.
void deriveKey(SourceState& state, KeyDatabase* pKeyDatabase) {
    state._bLabelSeen = true;
    state._bKeyValid = true;
    if (state._szLabel[0] == '0' && state._szLabel[1] == 'X') {
        if (!readHexKey(state._szLabel + 2, &state._nKey)) {
            ConsolePrint("Warning: Label '%s' does not fit a 32-bit key, its value is left out!",
                         state._szLabel);
            state._bKeyValid = false;
        }
        return;
    }
    if (state._nLabelChars >= LONG_LABEL_CHARS) {
        ConsolePrint("Warning: Label '%s' is too long!", state._szLabel);
    }
    pKeyDatabase->addKey(state._szLabel);
    state._nKey = hashKeyName(state._szLabel);
}

// A 0 byte adds nothing to the label, which is a C string.
void appendLabelChar(SourceState& state, char c) {
    const UInt32 nChars = state._nLabelChars;
    if (c != 0 && nChars < LABEL_SIZE - 1) {
        state._szLabel[nChars] = ToUpperAscii(c);
        state._szLabel[nChars + 1] = 0;
        state._nLabelChars = nChars + 1;
    }
}

void appendValueChar(SourceState& state, char c) {
    if (c == '\r' || c == '\n') {
        return;
    }
    if (c == ' ' && state._nValueCount == 0) {
        return;
    }
    ++state._nValueCount;
    if (state._nValueCount == VALUE_SIZE) {
        ConsolePrint("Warning: too long value for key '%s'!", state._szLabel);
    }
    if (state._nValueCount < VALUE_SIZE) {
        state._szValue[state._nValueCount - 1] = c;
        state._szValue[state._nValueCount] = 0;
    }
}

// Past the stack's capacity an opener ('[' or '{') is dropped with a warning: its text goes
// by the enclosing mode, and its closer only ends it.
bool stackHasRoom(const SourceState& state) {
    return state._nDroppedOpeners == 0 && state._aModes.count() + 1 < MODE_STACK_SLOTS;
}

void dropOpener(SourceState& state, char cOpener, const char* pszTable) {
    ConsolePrint("Warning: '%c' nested too deeply in table '%s' after label '%s', dropped!",
                 cOpener, pszTable, state._szLabel);
    ++state._nDroppedOpeners;
}

// A closer (']' or '}') pops whatever mode is on top. One that would pop the text mode
// itself closes nothing: it is dropped with a warning, as is its character.
bool popMode(SourceState& state, char cCloser, const char* pszTable) {
    if (state._nDroppedOpeners > 0) {
        --state._nDroppedOpeners;
        return false;
    }
    if (state._aModes.count() <= 1) {
        ConsolePrint("Warning: stray '%c' in table '%s' after label '%s', dropped!", cCloser,
                     pszTable, state._szLabel);
        return false;
    }
    state._aModes.pop();
    return true;
}

// Reads the whole source into a new buffer with a 0 behind it; *pnBytes is what was read.
// False, with the error printed, when the file could not be read whole.
bool readSource(HANDLE hFile, const char* pszTable, char** ppSource, UInt32* pnBytes) {
    DWORD nSizeHigh = 0;
    const DWORD nSize = GetFileSize(hFile, &nSizeHigh);
    bool bRead = true;
    DWORD nToRead = nSize;
    if (nSize == INVALID_FILE_SIZE || nSizeHigh != 0 || nSize > MAX_SOURCE_BYTES) {
        ConsoleLog.PrintError("Failed to read the source of table '%s': no usable file size!",
                              pszTable);
        bRead = false;
        nToRead = 0;
    }
    char* pSource = new char[nToRead + 1];
    DWORD nDone = 0;
    if (nToRead > 0 && (!ReadFile(hFile, pSource, nToRead, &nDone, nullptr) || nDone != nToRead)) {
        ConsoleLog.PrintError("Failed to read the source of table '%s' (%u of %u bytes)!",
                              pszTable, static_cast<unsigned>(nDone),
                              static_cast<unsigned>(nToRead));
        bRead = false;
        if (nDone > nToRead) {
            nDone = 0;
        }
    }
    pSource[nDone] = 0;
    *ppSource = pSource;
    *pnBytes = nDone;
    return bRead;
}

}  // namespace

// Compiles the source behind hFile into a new table named pszTable. Problems in the text are
// warnings and the table keeps what is sound. False when the arguments are missing (nothing
// is read or added) or the file could not be read whole (the table holds what was read).
bool TevFile::readTableSource(HANDLE hFile, const char* pszTable) {
    ASSERT(hFile != _INVALID_HANDLE);
    ASSERT(pszTable);
    if (hFile == _INVALID_HANDLE || !pszTable) {
        return false;
    }
    ConsolePrint("Compiling %s", pszTable);

    char* pSource = nullptr;
    UInt32 nBytes = 0;
    const bool bRead = readSource(hFile, pszTable, &pSource, &nBytes);
    const int iTable = addTable(pszTable);
    if (iTable < 0) {
        delete[] pSource;
        return bRead;
    }

    // Every stored character comes from its own byte of the file and every terminating 0
    // from its own '[' or the end of the file, so nBytes + 1 characters hold every value.
    if (_aData[iTable].allocate(nBytes + 1)) {
        _aData[iTable]._pData[nBytes] = 0;
    }
    _aKeys[iTable].Allocate(TEV_MAX_TABLE_KEYS);

    SourceState state;
    startState(state);

    // Stores the value collected so far under the current key, as far as the table has room.
    auto storeValue = [&]() {
        if (!state._bKeyValid) {
            return;
        }
        if (_aKeys[iTable]._nCount >= _aKeys[iTable]._nCapacity) {
            ConsolePrint("Warning: Table '%s' is full (%u keys), the value of label '%s' is "
                         "left out!",
                         pszTable, static_cast<unsigned>(_aKeys[iTable]._nCapacity),
                         state._szLabel);
            return;
        }
        addValue(iTable, state._nKey, state._szValue);
    };

    for (UInt32 i = 0; i < nBytes; ++i) {
        const char c = pSource[i];
        if (c == '[' || c == '{') {
            if (!stackHasRoom(state)) {
                dropOpener(state, c, pszTable);
            } else if (c == '{') {
                state._aModes.push(MODE_COMMENT);
            } else {
                if (state._nValueCount != 0) {
                    storeValue();
                    resetValue(state);
                }
                state._aModes.push(MODE_LABEL);
                state._szLabel[0] = 0;
                state._nLabelChars = 0;
            }
        } else if (c == ']' || c == '}') {
            if (popMode(state, c, pszTable) && c == ']') {
                deriveKey(state, _pKeyDatabase);
                resetValue(state);
            }
        } else {
            eMode eTop = MODE_TEXT;
            state._aModes._top(&eTop);
            if (eTop == MODE_LABEL) {
                appendLabelChar(state, c);
            } else if (eTop == MODE_TEXT) {
                appendValueChar(state, c);
            }
        }
    }
    if (state._bLabelSeen && state._szValue[0] != 0) {
        storeValue();
    }
    delete[] pSource;
    sortKeys(iTable);
    return bRead;
}

// Trims trailing blanks and tabs (the first character always stays), then appends the value,
// each byte widened with its sign (0x80-0xFF give 0xFF80-0xFFFF), its 0 and its key.
void TevFile::addValue(int iTable, UInt32 nHash, char* pszValue) {
    size_t nChars = strlen(pszValue);
    while (nChars > 1 && (pszValue[nChars - 1] == ' ' || pszValue[nChars - 1] == '\t')) {
        --nChars;
    }
    pszValue[nChars] = 0;

    CDataArray& data = _aData[iTable];
    CKeyArray& keys = _aKeys[iTable];
    ASSERT(data._nCount + nChars + 1 <= data._nCapacity);
    ASSERT(keys._nCount < keys._nCapacity);
    if (data._nCount + nChars + 1 > data._nCapacity || keys._nCount >= keys._nCapacity) {
        return;
    }
    TevChar* pValue = data._pData + data._nCount;
    for (size_t i = 0; i < nChars; ++i) {
        pValue[i] = static_cast<TevChar>(static_cast<signed char>(pszValue[i]));
    }
    pValue[nChars] = 0;
    keys._pKeys[keys._nCount]._pValue = pValue;
    keys._pKeys[keys._nCount]._nHash = nHash;
    ++keys._nCount;
    data._nCount += static_cast<UInt32>(nChars + 1);
}
