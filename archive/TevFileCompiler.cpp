// The source compiler: turns one source text file into one new table of the archive.
//
// Source text is 8-bit. '[' and ']' enclose a label, '{' and '}' a comment (comments nest and
// may stand anywhere); these four bytes are structural in every mode. The text after a label,
// less comments, line ends, leading blanks and trailing blanks and tabs, is that label's value.
#include "archive/TevFile.h"

#include "archive/LabelPlaces.h"
#include "archive/SourceLines.h"

#include "core/ByteCount.h"
#include "core/SourceEncoding.h"
#include "platform/AsciiText.h"
#include "core/FileAccess.h"
#include "core/Log.h"
#include "core/ProblemLines.h"
#include "core/Report.h"
#include "core/Stack.h"
#include "names/KeyDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum eMode {
    MODE_COMMENT = 1,  // inside a comment
    MODE_LABEL = 2,    // inside a label
    MODE_TEXT = 3      // value text; the bottom of the stack
};

// The stack holds one item less than its slots: MODE_TEXT and the open labels or comments.
const int MODE_STACK_SLOTS = TEV_MAX_OPEN_MODES + 2;
const UInt32 LABEL_SIZE = 64;         // at most 63 label characters count
const UInt32 VALUE_SIZE = TEV_MAX_VALUE_CHARS + 1;  // the value characters kept and a 0
const UInt32 LONG_LABEL_CHARS = 8;    // labels from this length on draw a warning
const UInt32 MAX_SOURCE_BYTES = 0x7FFFFFFEu;  // keeps the value store's size within 32 bits
const UInt32 SHOWN_CHARS = 40;        // characters of the source that a warning quotes

// Where a stored key came from, for the duplicate-label and collision warnings.
struct KeyOrigin {
    UInt32 _nHash;          // the key
    UInt32 _nOrder;         // its place among the table's stored keys, in file order
    UInt32 _nLine;          // line of its label, or of its text when it has no label
    UInt32 _nLabelStart;    // offset of its label's '[' in the source; NO_LABEL for none
    UInt32 _nValueOffset;   // where its value starts in the table's characters
    UInt32 _nDuplicateOf;   // order of the first key of the same label; NO_LABEL for none
    bool _bSharesKey;       // another stored key of the table has the same key
};

const UInt32 NO_LABEL = 0xFFFFFFFFu;

// What a byte does to the scan: the runs of bytes that leave the mode as it is go through the
// fast paths below, which stop at any byte that needs more.
enum eByteClass : UInt8 {
    BYTE_PLAIN,       // any other byte
    BYTE_STRUCTURAL,  // '[', ']', '{', '}'
    BYTE_CR,
    BYTE_LF,
    BYTE_NUL
};

struct ByteClasses {
    UInt8 _aClasses[256];  // eByteClass of each byte value
};

constexpr ByteClasses makeByteClasses() {
    ByteClasses classes{};
    classes._aClasses[static_cast<UInt8>('[')] = BYTE_STRUCTURAL;
    classes._aClasses[static_cast<UInt8>(']')] = BYTE_STRUCTURAL;
    classes._aClasses[static_cast<UInt8>('{')] = BYTE_STRUCTURAL;
    classes._aClasses[static_cast<UInt8>('}')] = BYTE_STRUCTURAL;
    classes._aClasses[static_cast<UInt8>('\r')] = BYTE_CR;
    classes._aClasses[static_cast<UInt8>('\n')] = BYTE_LF;
    classes._aClasses[0] = BYTE_NUL;
    return classes;
}

constexpr ByteClasses s_byteClasses = makeByteClasses();

// The letters of Windows-1252: where two lines of a text join between two of them, a blank is
// most likely missing.
struct Letters {
    bool _abLetter[256];
};

constexpr Letters makeLetters() {
    Letters letters{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        letters._abLetter[c] = true;
        letters._abLetter[c + 'a' - 'A'] = true;
    }
    for (int c = 0xC0; c <= 0xFF; ++c) {
        letters._abLetter[c] = c != 0xD7 && c != 0xF7;
    }
    const UInt8 aOthers[] = {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA};
    for (UInt8 c : aOthers) {
        letters._abLetter[c] = true;
    }
    return letters;
}

constexpr Letters s_letters = makeLetters();

bool isLetter(char c) {
    return s_letters._abLetter[static_cast<UInt8>(c)];
}

UInt8 byteClass(char c) {
    return s_byteClasses._aClasses[static_cast<UInt8>(c)];
}

// Names wait here a few labels' time before they enter the key database, while the index slot
// of each loads: the database's name search would otherwise wait for memory at every label.
// They enter in source order, before the key sort, which names keys from the database, and
// before any warning of the scan unless the database has room for them all already (so that
// whatever the database reports when it grows keeps its place among the warnings).
const UInt32 KEYS_IN_FLIGHT = 8;

struct PendingKeys {
    char _aszNames[KEYS_IN_FLIGHT][LABEL_SIZE];  // a ring of names, upper-cased
    UInt32 _aHashes[KEYS_IN_FLIGHT];              // the key hash of each
    UInt32 _anBytes[KEYS_IN_FLIGHT];              // the bytes of each, its NUL included
    UInt32 _iFirst;                               // the oldest
    UInt32 _nCount;                               // names waiting
    UInt32 _nBytes;                               // their bytes in all
};

// Working state of one compilation.
struct SourceState {
    CStack<eMode, MODE_STACK_SLOTS> _aModes;  // open modes, MODE_TEXT at the bottom
    int _nDroppedOpeners;     // openers beyond the stack's capacity that are still open
    char _szLabel[LABEL_SIZE];  // the label being collected or the last one collected
    UInt32 _nLabelChars;      // characters in _szLabel
    char _szValue[VALUE_SIZE];  // the value being collected
    UInt32 _nValueCount;      // characters taken for the value, also past 1023
    UInt32 _nNulAt;           // where the value's first NUL stands, once _bNulSeen
    UInt32 _nKey;             // key of the last label closed; 0 before the first
    bool _bKeyValid;          // false after a 0X label that does not fit 32 bits
    bool _bLabelSeen;         // a label has been closed
    bool _bLabelPending;      // the last label closed has not yet got its text stored
    bool _bLabelInComment;    // the label being or last collected was opened inside a comment
    bool _bNulSeen;           // the value being collected holds a NUL byte
    const char* _pszTable;    // the table, for the warnings
    const char* _pszPath;     // the source as opened, for the location lines; may be null
    UInt32 _nLine;            // line of the byte being scanned, from 1
    UInt32 _nLabelLine;       // line of the '[' of the label being or last collected
    UInt32 _nLabelStart;      // offset of that '['
    UInt32 _nOuterLabelLine;  // line of the '[' of the outermost open label
    UInt32 _nOuterLabelStart; // offset of that '['
    bool _bBreakReported;     // the outermost open label's line break has been warned about
    bool _bLabelBroken;       // the label being or last collected holds a line break
    UInt32 _nValueLine;       // line of the first character of the value being collected
    int _nCommentDepth;       // comments open
    UInt32 _nCommentLine;     // line of the '{' of the outermost open comment
    UInt32 _nCommentStart;    // offset of that '{'
    char _szShown[4 * LABEL_SIZE];  // the label as the console shows it, under --utf8
    char _szWritten[2 * SHOWN_CHARS + 4];  // a label as the source has it, for a warning
    KeyDatabase* _pKeyDatabase;  // where the names of the labels go
    PendingKeys _pending;        // names on their way into _pKeyDatabase
};

void resetValue(SourceState& state) {
    state._szValue[0] = 0;
    state._nValueCount = 0;
    state._nNulAt = 0;
    state._bNulSeen = false;
}

// Characters of the value that are stored: those before its first NUL, at most 1023.
UInt32 valueChars(const SourceState& state) {
    if (state._bNulSeen) {
        return state._nNulAt;
    }
    return state._nValueCount < VALUE_SIZE - 1 ? state._nValueCount : VALUE_SIZE - 1;
}

void startState(SourceState& state, const char* pszTable, const char* pszPath,
                KeyDatabase* pKeyDatabase) {
    state._aModes.push(MODE_TEXT);
    state._nDroppedOpeners = 0;
    memset(state._szLabel, 0, sizeof(state._szLabel));
    state._nLabelChars = 0;
    resetValue(state);
    state._nKey = 0;
    state._bKeyValid = true;
    state._bLabelSeen = false;
    state._bLabelPending = false;
    state._bLabelInComment = false;
    state._pszTable = pszTable;
    state._pszPath = pszPath;
    state._nLine = 1;
    state._nLabelLine = 1;
    state._nLabelStart = NO_LABEL;
    state._nOuterLabelLine = 1;
    state._nOuterLabelStart = 0;
    state._bBreakReported = false;
    state._bLabelBroken = false;
    state._nValueLine = 1;
    state._nCommentDepth = 0;
    state._nCommentLine = 1;
    state._nCommentStart = 0;
    state._pKeyDatabase = pKeyDatabase;
    state._pending._iFirst = 0;
    state._pending._nCount = 0;
    state._pending._nBytes = 0;
}

void enterOldestKey(SourceState& state) {
    PendingKeys& pending = state._pending;
    state._pKeyDatabase->addKey(pending._aszNames[pending._iFirst],
                                pending._aHashes[pending._iFirst]);
    pending._nBytes -= pending._anBytes[pending._iFirst];
    pending._iFirst = (pending._iFirst + 1) % KEYS_IN_FLIGHT;
    --pending._nCount;
}

// Every name still waiting enters the key database.
void enterPendingKeys(SourceState& state) {
    while (state._pending._nCount > 0) {
        enterOldestKey(state);
    }
}

// Before a warning of the scan.
void enterKeysBeforeWarning(SourceState& state) {
    if (!state._pKeyDatabase->hasRoomFor(state._pending._nCount, state._pending._nBytes)) {
        enterPendingKeys(state);
    }
}

// The label just closed, with its hash, joins the names on their way into the database.
void queueKey(SourceState& state, UInt32 nHash) {
    PendingKeys& pending = state._pending;
    if (pending._nCount == KEYS_IN_FLIGHT) {
        enterOldestKey(state);
    }
    state._pKeyDatabase->prefetchSlot(nHash);
    const UInt32 iSlot = (pending._iFirst + pending._nCount) % KEYS_IN_FLIGHT;
    // Byte by byte: the label's bytes were just stored one by one, and a wider load of them
    // would wait for those stores to finish.
    char* pszName = pending._aszNames[iSlot];
    for (UInt32 i = 0; i <= state._nLabelChars; ++i) {
        pszName[i] = state._szLabel[i];
    }
    pending._aHashes[iSlot] = nHash;
    pending._anBytes[iSlot] = state._nLabelChars + 1;
    pending._nBytes += state._nLabelChars + 1;
    ++pending._nCount;
}

// The label for a warning: under --utf8 in UTF-8, as the user wrote it, otherwise as it is.
const char* shownLabel(SourceState& state) {
    return textForConsole(state._szLabel, state._szShown, sizeof(state._szShown));
}

void printLocation(const SourceState& state, UInt32 nLine) {
    PrintLocation(state._pszPath, nLine);
}

// The label that opens at the '[' at nStart as the source has it, for a warning: its bytes up
// to its ']' or the next '[', line breaks shown as \n, at most SHOWN_CHARS characters, under
// --utf8 in UTF-8.
const char* writtenLabel(SourceState& state, const char* pSource, UInt32 nBytes, UInt32 nStart) {
    // The text outlives this call (it is an argument of the warning), so it is the state's.
    char* szWritten = state._szWritten;
    UInt32 nUsed = 0;
    UInt32 nChars = 0;
    UInt32 i = nStart + 1;
    for (; i < nBytes && nChars < SHOWN_CHARS; ++i) {
        const char c = pSource[i];
        if (c == ']' || c == '[') {
            break;
        }
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            szWritten[nUsed++] = '\\';
            szWritten[nUsed++] = 'n';
        } else if (c != 0) {
            szWritten[nUsed++] = c;
        }
        ++nChars;
    }
    if (i < nBytes && nChars == SHOWN_CHARS && pSource[i] != ']' && pSource[i] != '[') {
        memcpy(szWritten + nUsed, "...", 3);
        nUsed += 3;
    }
    szWritten[nUsed] = 0;
    return textForConsole(szWritten, state._szShown, sizeof(state._szShown));
}

// A line break or a '[' inside a label: its ']' is almost always missing, and the text up to
// the next ']' went into the label. Warned once per outermost label, at the line of its '['.
void reportLabelBreak(SourceState& state, const char* pSource, UInt32 nBytes, char c) {
    if (state._bBreakReported) {
        return;
    }
    state._bBreakReported = true;
    enterKeysBeforeWarning(state);
    ConsolePrint(c == '[' ? "Warning: Label '%s' in table '%s' is still open at the next '[': "
                            "is its ']' missing? The text up to the next ']' is lost!"
                          : "Warning: Label '%s' in table '%s' holds a line break: is its ']' "
                            "missing? The text up to the next ']' is lost!",
                 writtenLabel(state, pSource, nBytes, state._nOuterLabelStart), state._pszTable);
    printLocation(state, state._nOuterLabelLine);
}

// Whether the line of the '[' at nStart holds text before it, outside comments and after the
// ']' of a label on that line.
bool textBeforeOnLine(const char* pSource, UInt32 nStart) {
    int nDepth = 0;
    for (UInt32 i = nStart; i > 0; --i) {
        const char c = pSource[i - 1];
        if (c == '\n' || (c == ']' && nDepth == 0)) {
            return false;
        }
        if (c == '}') {
            ++nDepth;
        } else if (c == '{') {
            nDepth -= nDepth > 0 ? 1 : 0;
        } else if (nDepth == 0 && c != ' ' && c != '\t' && c != '\r') {
            return true;
        }
    }
    return false;
}

// A label after text on its line splits that text: the part before it stays with the label
// before, the rest goes to this one.
void reportLabelInLine(SourceState& state, const char* pSource, UInt32 nBytes, UInt32 nStart) {
    enterKeysBeforeWarning(state);
    char szBefore[4 * LABEL_SIZE];
    ConsolePrint("Warning: Label '%s' in table '%s' does not start a line: it splits the text, "
                 "the part before it stays with label '%s'!",
                 writtenLabel(state, pSource, nBytes, nStart), state._pszTable,
                 textForConsole(state._szLabel, szBefore, sizeof(szBefore)));
    printLocation(state, state._nLine);
}

// Two lines of a text join with nothing between them; between two letters that makes one
// word of two. pValue holds the nCount characters before the line break, pNext the nLeft
// bytes after it.
void reportJoinedLines(SourceState& state, const char* pValue, UInt32 nCount, const char* pNext,
                       UInt32 nLeft, UInt32 nLine) {
    UInt32 iStart = nCount - 1;
    while (iStart > 0 && nCount - iStart < SHOWN_CHARS / 2 && isLetter(pValue[iStart - 1])) {
        --iStart;
    }
    char szWord[SHOWN_CHARS + 2];
    UInt32 nUsed = nCount - iStart;
    memcpy(szWord, pValue + iStart, nUsed);
    for (UInt32 i = 0; i < nLeft && nUsed < SHOWN_CHARS && isLetter(pNext[i]); ++i) {
        szWord[nUsed++] = pNext[i];
    }
    szWord[nUsed] = 0;
    enterKeysBeforeWarning(state);
    char szShownWord[4 * sizeof(szWord)];
    ConsolePrint("Warning: Two lines of the text of label '%s' in table '%s' join into the word "
                 "'%s': end the first line with a blank if these are two words!",
                 shownLabel(state), state._pszTable,
                 textForConsole(szWord, szShownWord, sizeof(szShownWord)));
    printLocation(state, nLine);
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
// key as it stands; any other label is a name, hashed and queued for the key database.
void deriveKey(SourceState& state) {
    state._bLabelSeen = true;
    state._bLabelPending = true;
    state._bKeyValid = true;
    // The two bytes are read one at a time (the count between keeps the compiler from joining
    // them): a two-byte load of bytes just stored one by one waits for those stores.
    if (state._szLabel[0] == '0' && state._nLabelChars >= 2 && state._szLabel[1] == 'X') {
        if (!readHexKey(state._szLabel + 2, &state._nKey)) {
            enterKeysBeforeWarning(state);
            ConsolePrint("Warning: Label '%s' does not fit a 32-bit key, its value is left out!",
                         shownLabel(state));
            printLocation(state, state._nLabelLine);
            state._bKeyValid = false;
        }
        return;
    }
    // A label with a line break has been warned about already, as written.
    if (state._nLabelChars >= LONG_LABEL_CHARS && !state._bLabelBroken) {
        enterKeysBeforeWarning(state);
        ConsolePrint("Warning: Label '%s' is too long!", shownLabel(state));
        printLocation(state, state._nLabelLine);
    }
    state._nKey = hashKeyName(state._szLabel);
    queueKey(state, state._nKey);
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
    if (state._nValueCount == 0) {
        state._nValueLine = state._nLine;
    }
    if (c == 0 && !state._bNulSeen && state._nValueCount < VALUE_SIZE - 1) {
        state._bNulSeen = true;
        state._nNulAt = state._nValueCount;
        enterKeysBeforeWarning(state);
        ConsolePrint("Warning: NUL byte in the text of label '%s' in table '%s' ends the text "
                     "there!",
                     shownLabel(state), state._pszTable);
        printLocation(state, state._nLine);
    }
    ++state._nValueCount;
    if (state._nValueCount == VALUE_SIZE) {
        enterKeysBeforeWarning(state);
        ConsolePrint("Warning: too long value for key '%s'!", shownLabel(state));
        printLocation(state, state._nValueLine);
    }
    if (state._nValueCount < VALUE_SIZE) {
        state._szValue[state._nValueCount - 1] = c;
        state._szValue[state._nValueCount] = 0;
    }
}

// The fast path of value text: takes the bytes from i on as appendValueChar would, as long as
// they draw no warning, and returns where it stopped: at a structural byte, a NUL or the byte
// that would pass the 1023 characters, which the byte-by-byte scan then takes. A run of
// ordinary bytes is copied whole, which also lets the value be read back in wide loads.
UInt32 takeValueRun(SourceState& state, const char* pSource, UInt32 i, UInt32 nBytes) {
    char* pValue = state._szValue;
    UInt32 nCount = state._nValueCount;
    UInt32 nLine = state._nLine;
    while (i < nBytes) {
        const char c = pSource[i];
        const UInt8 nClass = byteClass(c);
        if (nClass == BYTE_LF && nCount > 0 && nCount < VALUE_SIZE &&
            isLetter(pValue[nCount - 1])) {
            // The line breaks before the next line's text are taken here, so that a text
            // joined across a blank line draws one warning.
            const UInt32 nBreakLine = nLine;
            UInt32 iNext = i;
            for (; iNext < nBytes && (pSource[iNext] == '\n' || pSource[iNext] == '\r'); ++iNext) {
                nLine += pSource[iNext] == '\n' ? 1 : 0;
            }
            if (iNext < nBytes && isLetter(pSource[iNext])) {
                state._nValueCount = nCount;
                reportJoinedLines(state, pValue, nCount, pSource + iNext, nBytes - iNext,
                                  nBreakLine);
            }
            i = iNext;
            continue;
        }
        if (nClass == BYTE_LF || nClass == BYTE_CR) {
            nLine += nClass == BYTE_LF ? 1 : 0;
            ++i;
            continue;
        }
        if (nClass != BYTE_PLAIN || nCount >= VALUE_SIZE - 1) {
            break;
        }
        if (nCount == 0) {
            if (c == ' ') {
                ++i;
                continue;
            }
            state._nValueLine = nLine;
        }
        const UInt32 nRoom = VALUE_SIZE - 1 - nCount;
        const UInt32 nEnd = nBytes - i < nRoom ? nBytes : i + nRoom;
        // BYTE_PLAIN is 0: four bytes are ordinary when the or of their classes is 0.
        UInt32 iEnd = i + 1;
        while (nEnd - iEnd >= 4 &&
               (byteClass(pSource[iEnd]) | byteClass(pSource[iEnd + 1]) |
                byteClass(pSource[iEnd + 2]) | byteClass(pSource[iEnd + 3])) == BYTE_PLAIN) {
            iEnd += 4;
        }
        while (iEnd < nEnd && byteClass(pSource[iEnd]) == BYTE_PLAIN) {
            ++iEnd;
        }
        memcpy(pValue + nCount, pSource + i, iEnd - i);
        nCount += iEnd - i;
        i = iEnd;
    }
    if (nCount < VALUE_SIZE) {
        pValue[nCount] = 0;
    }
    state._nValueCount = nCount;
    state._nLine = nLine;
    return i;
}

// The fast path of a label: every byte up to the next structural one or line feed is a label
// character. A line feed in a label goes through the byte-by-byte scan, which warns about it.
UInt32 takeLabelRun(SourceState& state, const char* pSource, UInt32 i, UInt32 nBytes) {
    for (; i < nBytes; ++i) {
        const char c = pSource[i];
        const UInt8 nClass = byteClass(c);
        if (nClass == BYTE_STRUCTURAL || nClass == BYTE_LF) {
            break;
        }
        appendLabelChar(state, c);
    }
    return i;
}

// The fast path of a comment: its bytes up to the next structural one count only their lines.
UInt32 skipCommentRun(SourceState& state, const char* pSource, UInt32 i, UInt32 nBytes) {
    UInt32 nLine = state._nLine;
    for (; i < nBytes; ++i) {
        const UInt8 nClass = byteClass(pSource[i]);
        if (nClass == BYTE_STRUCTURAL) {
            break;
        }
        nLine += nClass == BYTE_LF ? 1 : 0;
    }
    state._nLine = nLine;
    return i;
}

// Past the stack's capacity an opener ('[' or '{') is dropped with a warning: its text goes
// by the enclosing mode, and its closer only ends it.
bool stackHasRoom(const SourceState& state) {
    return state._nDroppedOpeners == 0 && state._aModes.count() + 1 < MODE_STACK_SLOTS;
}

void dropOpener(SourceState& state, char cOpener) {
    enterKeysBeforeWarning(state);
    ConsolePrint("Warning: '%c' nested too deeply in table '%s' after label '%s', dropped!",
                 cOpener, state._pszTable, shownLabel(state));
    printLocation(state, state._nLine);
    ++state._nDroppedOpeners;
}

// A closer (']' or '}') pops whatever mode is on top, given back in *peMode. One that would
// pop the text mode itself closes nothing: it is dropped with a warning, as is its character.
bool popMode(SourceState& state, char cCloser, eMode* peMode) {
    if (state._nDroppedOpeners > 0) {
        --state._nDroppedOpeners;
        return false;
    }
    if (state._aModes.count() <= 1) {
        enterKeysBeforeWarning(state);
        ConsolePrint("Warning: stray '%c' in table '%s' after label '%s', dropped!", cCloser,
                     state._pszTable, shownLabel(state));
        printLocation(state, state._nLine);
        return false;
    }
    state._aModes.pop(peMode);
    if (*peMode == MODE_COMMENT) {
        --state._nCommentDepth;
    }
    return true;
}

// The warnings of a value that ends without being stored: a label without text, or text
// that no label precedes. A label inside a comment without text is taken as part of the
// comment (the decompiler's own header holds one), so it draws none.
void reportUnstoredText(SourceState& state, bool bAtEnd) {
    if (state._bLabelPending && state._nValueCount == 0 && state._bKeyValid &&
        !state._bLabelInComment) {
        enterKeysBeforeWarning(state);
        ConsolePrint("Warning: Label '%s' in table '%s' has no text, no key is stored for it!",
                     shownLabel(state), state._pszTable);
        printLocation(state, state._nLabelLine);
    } else if (!state._bLabelSeen && state._szValue[0] != 0) {
        enterKeysBeforeWarning(state);
        if (bAtEnd) {
            ConsolePrint("Warning: Text in table '%s' stands before any label and is left out!",
                         state._pszTable);
        } else {
            ConsolePrint("Warning: Text before the first label of table '%s' is stored under "
                         "the key 0x00000000!",
                         state._pszTable);
        }
        printLocation(state, state._nValueLine);
    }
}

// What the end of the file leaves open: a comment (with how much it took in: the lines that
// hold its text, a line end that closes the file opening no further line), a label. True when
// a label is open, whose state then says nothing more worth a warning.
bool reportOpenAtEnd(SourceState& state, const char* pSource, UInt32 nBytes) {
    if (state._nCommentDepth > 0) {
        const UInt32 nLastLine = state._nLine - (pSource[nBytes - 1] == '\n' ? 1 : 0);
        ConsolePrint("Warning: Comment in table '%s' is not closed, it takes in the rest of "
                     "the file (%u lines, %u bytes)!",
                     state._pszTable, static_cast<unsigned>(nLastLine - state._nCommentLine + 1),
                     static_cast<unsigned>(nBytes - state._nCommentStart));
        printLocation(state, state._nCommentLine);
    }
    eMode eTop = MODE_TEXT;
    state._aModes._top(&eTop);
    if (eTop == MODE_LABEL) {
        ConsolePrint("Warning: Label '%s' in table '%s' is not closed at the end of the file, "
                     "it gives no key!",
                     writtenLabel(state, pSource, nBytes, state._nOuterLabelStart),
                     state._pszTable);
        printLocation(state, state._nOuterLabelLine);
        return true;
    }
    return false;
}

// The label that starts at the '[' at nStart, collected as the scan collects it: upper-cased,
// comments left out, at most 63 characters.
void labelAt(const char* pSource, UInt32 nBytes, UInt32 nStart, char* pszLabel) {
    UInt32 nChars = 0;
    int nDepth = 0;
    for (UInt32 i = nStart + 1; i < nBytes; ++i) {
        const char c = pSource[i];
        if (c == '{') {
            ++nDepth;
        } else if (c == '}') {
            nDepth -= nDepth > 0 ? 1 : 0;
        } else if (c == ']' || c == '[') {
            if (nDepth == 0) {
                break;
            }
        } else if (nDepth == 0 && nChars < LABEL_SIZE - 1) {
            pszLabel[nChars++] = ToUpperAscii(c);
        }
    }
    pszLabel[nChars] = 0;
}

// The origin of the key whose value starts at nValueOffset: values are stored in file order,
// so the origins are ordered by their values' offsets.
KeyOrigin* findOrigin(KeyOrigin* aOrigins, UInt32 nOrigins, UInt32 nValueOffset) {
    UInt32 nLow = 0;
    UInt32 nHigh = nOrigins;
    while (nLow < nHigh) {
        const UInt32 nMiddle = nLow + (nHigh - nLow) / 2;
        if (aOrigins[nMiddle]._nValueOffset < nValueOffset) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle;
        }
    }
    return (nLow < nOrigins && aOrigins[nLow]._nValueOffset == nValueOffset) ? &aOrigins[nLow]
                                                                              : nullptr;
}

// A key of a group of equal keys, with its label as the scan collected it.
struct GroupMember {
    KeyOrigin* _pOrigin;
    char _szLabel[LABEL_SIZE];
};

int cmpMembers(const void* p1, const void* p2) {
    const GroupMember* pMember1 = static_cast<const GroupMember*>(p1);
    const GroupMember* pMember2 = static_cast<const GroupMember*>(p2);
    const int nOrder = strcmp(pMember1->_szLabel, pMember2->_szLabel);
    if (nOrder != 0) {
        return nOrder;
    }
    return pMember1->_pOrigin->_nOrder < pMember2->_pOrigin->_nOrder ? -1 : 1;
}

// Within one group of equal keys: each key whose label an earlier key of the group has gets
// the first of those as _nDuplicateOf. Sorting by label and order keeps this n log n even
// for a label that stands thousands of times.
void markDuplicates(GroupMember* aMembers, UInt32 nMembers, const char* pSource, UInt32 nBytes) {
    for (UInt32 i = 0; i < nMembers; ++i) {
        labelAt(pSource, nBytes, aMembers[i]._pOrigin->_nLabelStart, aMembers[i]._szLabel);
    }
    qsort(aMembers, nMembers, sizeof(GroupMember), cmpMembers);
    for (UInt32 i = 1, iFirst = 0; i < nMembers; ++i) {
        if (strcmp(aMembers[i]._szLabel, aMembers[iFirst]._szLabel) != 0) {
            iFirst = i;
        } else {
            aMembers[i]._pOrigin->_nDuplicateOf = aMembers[iFirst]._pOrigin->_nOrder;
        }
    }
}

// Marks, in a table whose keys are sorted, the keys that share their key with another
// (_bSharesKey), and among them those of the same label as an earlier one (_nDuplicateOf).
void markSharedKeys(const CKeyArray& keys, const CDataArray& data, KeyOrigin* aOrigins,
                    UInt32 nOrigins, const char* pSource, UInt32 nBytes) {
    for (UInt32 iGroup = 0; iGroup < keys._nCount;) {
        UInt32 iEnd = iGroup + 1;
        while (iEnd < keys._nCount && keys._pKeys[iEnd]._nHash == keys._pKeys[iGroup]._nHash) {
            ++iEnd;
        }
        if (iEnd - iGroup > 1) {
            GroupMember* aMembers = new GroupMember[iEnd - iGroup];
            UInt32 nMembers = 0;
            for (UInt32 j = iGroup; j < iEnd; ++j) {
                KeyOrigin* pOrigin = findOrigin(
                    aOrigins, nOrigins, static_cast<UInt32>(keys._pKeys[j]._pValue - data._pData));
                if (pOrigin) {
                    pOrigin->_bSharesKey = true;
                }
                if (pOrigin && pOrigin->_nLabelStart != NO_LABEL) {
                    aMembers[nMembers++]._pOrigin = pOrigin;
                }
            }
            markDuplicates(aMembers, nMembers, pSource, nBytes);
            delete[] aMembers;
        }
        iGroup = iEnd;
    }
}

// Sources hold at most one stored key per '[' and one for the text before the first label.
UInt32 countOriginSlots(const char* pSource, UInt32 nBytes) {
    const UInt32 nOpeners = CountByte(pSource, nBytes, '[');
    return nOpeners < TEV_MAX_TABLE_KEYS - 1 ? nOpeners + 1 : TEV_MAX_TABLE_KEYS;
}

// Reads the whole source into the upper half of a new character block of the file's size
// plus one, with a 0 behind it: *ppSource is where it starts, *pnBytes what was read. The
// compiler stores the values as bytes in the lower half, which they never outgrow (each comes
// from bytes of the source before it), and widens them in place once the source is no longer
// read, so a table needs one block of two bytes per byte of its source, not a copy of the
// source beside it. False, with the error and its reason printed, when the file could not be
// read whole.
bool readSource(HANDLE hFile, const char* pszTable, CDataArray* pBlock, char** ppSource,
                UInt32* pnBytes) {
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
    pBlock->allocate(nToRead + 1);
    char* pSource = reinterpret_cast<char*>(pBlock->_pData) + (nToRead + 1);
    DWORD nDone = 0;
    if (nToRead > 0 && (!ReadFile(hFile, pSource, nToRead, &nDone, nullptr) || nDone != nToRead)) {
        const DWORD nError = GetLastError();
        ConsoleLog.PrintError("Failed to read the source of table '%s' (%u of %u bytes)!",
                              pszTable, static_cast<unsigned>(nDone),
                              static_cast<unsigned>(nToRead));
        PrintReason(nError != 0 ? nError : ERROR_HANDLE_EOF);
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

// Turns the block's values, stored as bytes in its first _nCount bytes, into characters, each
// byte widened with its sign (0x80-0xFF give 0xFF80-0xFFFF). The walk goes from the end, so
// that character k, written over bytes 2k and 2k + 1, only covers bytes already widened; the
// blocks of a fixed size, read whole before they are written, become vector code.
void widenValues(CDataArray& data) {
    const char* pBytes = reinterpret_cast<const char*>(data._pData);
    const UInt32 BLOCK_CHARS = 16;
    UInt32 nLeft = data._nCount;
    for (; nLeft % BLOCK_CHARS != 0; --nLeft) {
        data._pData[nLeft - 1] = static_cast<TevChar>(static_cast<signed char>(pBytes[nLeft - 1]));
    }
    for (; nLeft > 0; nLeft -= BLOCK_CHARS) {
        signed char aBytes[BLOCK_CHARS];
        memcpy(aBytes, pBytes + nLeft - BLOCK_CHARS, BLOCK_CHARS);
        TevChar aChars[BLOCK_CHARS];
        for (UInt32 k = 0; k < BLOCK_CHARS; ++k) {
            aChars[k] = static_cast<TevChar>(aBytes[k]);
        }
        memcpy(data._pData + nLeft - BLOCK_CHARS, aChars, sizeof(aChars));
    }
    if (data._nCount < data._nCapacity) {
        data._pData[data._nCapacity - 1] = 0;
    }
}

// Sources are Windows-1252 text; with --utf8 they are turned into it first. A source that
// looks like UTF-8 without --utf8 draws one warning, since its accents would come out wrong.
UInt32 prepareText(char* pSource, UInt32 nBytes, const char* pszTable, const char* pszPath) {
    char szWhat[64];
    snprintf(szWhat, sizeof(szWhat), "table '%s'", pszTable);
    char szWarning[256];
    snprintf(szWarning, sizeof(szWarning),
             "Warning: Source of table '%s' looks like UTF-8 text, but sources are read as "
             "Windows-1252: give --utf8 to read it as UTF-8!",
             pszTable);
    nBytes = prepareCp1252Text(pSource, nBytes, szWhat, pszPath, szWarning);
    pSource[nBytes] = 0;
    return nBytes;
}

// The offset in the file as read of the '[' that stands at nStart of the text as compiled. The
// text differs from the file only where --utf8 turned a sequence of bytes into one, and every
// '[' is a byte of its own in both, so the n-th '[' of the one is the n-th of the other. The
// places are asked for in ascending order: *piText and *piFile carry the walk from one to the
// next.
UInt32 fileOffsetOfLabel(const char* pText, UInt32 nStart, const char* pFile, UInt32 nFileBytes,
                         UInt32* piText, UInt32* piFile) {
    for (; *piText < nStart; ++*piText) {
        if (pText[*piText] == '[') {
            while (*piFile < nFileBytes && pFile[*piFile] != '[') {
                ++*piFile;
            }
            ++*piFile;
        }
    }
    while (*piFile < nFileBytes && pFile[*piFile] != '[') {
        ++*piFile;
    }
    return *piFile;
}

// Gives the places of the labels of the stored keys, in file order. pFile: the file's bytes
// as read when the text was converted from them, else null (the offsets are then the same).
void giveLabelPlaces(CLabelPlaces* pPlaces, const KeyOrigin* aOrigins, UInt32 nOrigins,
                     const char* pText, const char* pFile, UInt32 nFileBytes) {
    pPlaces->Reset(nOrigins);
    UInt32 iText = 0;
    UInt32 iFile = 0;
    for (UInt32 i = 0; i < nOrigins; ++i) {
        const KeyOrigin& origin = aOrigins[i];
        if (origin._nLabelStart == NO_LABEL) {
            continue;
        }
        LabelPlace place;
        place._nHash = origin._nHash;
        place._nValueOffset = origin._nValueOffset;
        place._nStart = pFile ? fileOffsetOfLabel(pText, origin._nLabelStart, pFile, nFileBytes,
                                                  &iText, &iFile)
                              : origin._nLabelStart;
        place._nLine = origin._nLine;
        pPlaces->Add(place);
    }
}

}  // namespace

void TevFile::setSourcePath(const char* pszPath) {
    snprintf(_szSourcePath, sizeof(_szSourcePath), "%s", pszPath ? pszPath : "");
}

void TevFile::keepSourceLines() {
    if (!_pSourceLines) {
        _pSourceLines = new CSourceLines[TEV_MAX_TABLES];
    }
}

// Tables may be reordered after they are compiled, so the lines are found by the block that
// holds the value rather than by the table's id.
bool TevFile::getSourceLine(const TevChar* pValue, const char** ppszPath, UInt32* pnLine) const {
    *ppszPath = nullptr;
    *pnLine = 0;
    for (int i = 0; _pSourceLines && i < TEV_MAX_TABLES; ++i) {
        if (_pSourceLines[i].Holds(pValue)) {
            *ppszPath = _pSourceLines[i].GetPath();
            *pnLine = _pSourceLines[i].FindLine(pValue);
            return *pnLine != 0;
        }
    }
    return false;
}

// Compiles the source behind hFile into a new table named pszTable. Problems in the text are
// warnings, each followed by its location in the source path set before (which this call
// uses up, so a later source without one is never named after this one), and the table keeps
// what is sound. False when the arguments are missing (nothing is read or added) or the file
// could not be read whole (the table holds what was read).
bool TevFile::readTableSource(HANDLE hFile, const char* pszTable) {
    ASSERT(hFile != _INVALID_HANDLE);
    ASSERT(pszTable);
    if (hFile == _INVALID_HANDLE || !pszTable) {
        return false;
    }
    ConsolePrint("Compiling %s", pszTable);
    CLabelPlaces* pPlaces = _pLabelPlaces;
    _pLabelPlaces = nullptr;
    if (pPlaces) {
        pPlaces->Reset(0);
    }
    const char* pszPath = _szSourcePath[0] != 0 ? _szSourcePath : nullptr;

    CDataArray block;
    char* pSource = nullptr;
    UInt32 nBytes = 0;
    const bool bRead = readSource(hFile, pszTable, &block, &pSource, &nBytes);
    const int iTable = addTable(pszTable);
    if (iTable < 0) {
        PrintLocation(pszPath, 1);
        _szSourcePath[0] = 0;
        return bRead;
    }
    _aData[iTable].exchange(&block);
    if (bRead && nBytes == 0) {
        ConsolePrint("Warning: Source of table '%s' is empty!", pszTable);
        PrintLocation(pszPath, 1);
    }
    // Label places are offsets in the file as read: keep its bytes when conversion moves them.
    char* pFileBytes = nullptr;
    const UInt32 nFileBytes = nBytes;
    if (pPlaces && isUtf8Text()) {
        pFileBytes = new char[nBytes + 1];
        memcpy(pFileBytes, pSource, nBytes + 1);
    }
    nBytes = prepareText(pSource, nBytes, pszTable, pszPath);

    // Every stored key has its own '[' (or is the one behind the last), so a table needs no
    // more entries than that, up to the limit of a table.
    const UInt32 nOriginSlots = countOriginSlots(pSource, nBytes);
    _aKeys[iTable].Allocate(nOriginSlots);
    KeyOrigin* aOrigins = new KeyOrigin[nOriginSlots];
    UInt32 nOrigins = 0;

    SourceState state;
    startState(state, pszTable, pszPath, _pKeyDatabase);

    // Stores the value collected so far under the current key, as far as the table has room.
    // A label inside a comment takes the text behind the comment, which was meant for the
    // label before it. A value that a NUL byte ends before its first character is empty and
    // yields no key.
    auto storeValue = [&]() {
        if (state._bLabelPending && state._bLabelInComment) {
            enterKeysBeforeWarning(state);
            ConsolePrint("Warning: Label '%s' in table '%s' stands inside a comment, the text "
                         "after it is stored under it!",
                         shownLabel(state), pszTable);
            printLocation(state, state._nLabelLine);
        }
        state._bLabelPending = false;
        if (!state._bKeyValid || state._szValue[0] == 0) {
            return;
        }
        if (_aKeys[iTable]._nCount >= _aKeys[iTable]._nCapacity) {
            enterKeysBeforeWarning(state);
            ConsolePrint("Warning: Table '%s' is full (%u keys), the value of label '%s' is "
                         "left out!",
                         pszTable, static_cast<unsigned>(_aKeys[iTable]._nCapacity),
                         shownLabel(state));
            printLocation(state, state._bLabelSeen ? state._nLabelLine : state._nValueLine);
            return;
        }
        const UInt32 nKeysBefore = _aKeys[iTable]._nCount;
        addValue(iTable, state._nKey, state._szValue, valueChars(state));
        if (_aKeys[iTable]._nCount > nKeysBefore && nOrigins < nOriginSlots) {
            KeyOrigin& origin = aOrigins[nOrigins];
            origin._nHash = state._nKey;
            origin._nOrder = nOrigins;
            origin._nLine = state._bLabelSeen ? state._nLabelLine : state._nValueLine;
            origin._nLabelStart = state._bLabelSeen ? state._nLabelStart : NO_LABEL;
            origin._nDuplicateOf = NO_LABEL;
            origin._nValueOffset = static_cast<UInt32>(_aKeys[iTable]._pKeys[nKeysBefore]._pValue -
                                                       _aData[iTable]._pData);
            origin._bSharesKey = false;
            ++nOrigins;
        }
    };

    UInt32 i = 0;
    while (i < nBytes) {
        // A run of bytes that changes no mode goes through its mode's fast path; the byte that
        // stops it goes through the byte-by-byte scan.
        eMode eTop = MODE_TEXT;
        state._aModes._top(&eTop);
        if (eTop == MODE_TEXT) {
            i = takeValueRun(state, pSource, i, nBytes);
        } else if (eTop == MODE_LABEL) {
            i = takeLabelRun(state, pSource, i, nBytes);
        } else {
            i = skipCommentRun(state, pSource, i, nBytes);
        }
        if (i >= nBytes) {
            break;
        }
        const char c = pSource[i];
        if (c == '[' || c == '{') {
            if (!stackHasRoom(state)) {
                dropOpener(state, c);
            } else if (c == '{') {
                if (state._nCommentDepth++ == 0) {
                    state._nCommentLine = state._nLine;
                    state._nCommentStart = i;
                }
                state._aModes.push(MODE_COMMENT);
            } else {
                if (eTop == MODE_TEXT && state._bLabelSeen && state._nValueCount != 0 &&
                    textBeforeOnLine(pSource, i)) {
                    reportLabelInLine(state, pSource, nBytes, i);
                }
                if (eTop == MODE_LABEL) {
                    reportLabelBreak(state, pSource, nBytes, c);
                } else {
                    reportUnstoredText(state, false);
                }
                if (state._nValueCount != 0) {
                    storeValue();
                    resetValue(state);
                }
                state._bLabelPending = false;
                state._bLabelInComment = eTop == MODE_COMMENT;
                state._aModes.push(MODE_LABEL);
                state._szLabel[0] = 0;
                state._nLabelLine = state._nLine;
                state._nLabelStart = i;
                state._nLabelChars = 0;
                state._bLabelBroken = false;
                if (eTop != MODE_LABEL) {
                    state._nOuterLabelLine = state._nLine;
                    state._nOuterLabelStart = i;
                    state._bBreakReported = false;
                }
            }
        } else if (c == ']' || c == '}') {
            eMode ePopped = MODE_TEXT;
            if (popMode(state, c, &ePopped) && c == ']') {
                deriveKey(state);
                resetValue(state);
            }
        } else if (eTop == MODE_LABEL) {
            if (c == '\n') {
                state._bLabelBroken = true;
                reportLabelBreak(state, pSource, nBytes, c);
            }
            appendLabelChar(state, c);
        } else if (eTop == MODE_TEXT) {
            appendValueChar(state, c);
        }
        if (c == '\n') {
            ++state._nLine;
        }
        ++i;
    }
    enterPendingKeys(state);
    // The last label's text is stored as every other; the text of an empty label '[]' that
    // ends the file is not, since its label is empty.
    if (!reportOpenAtEnd(state, pSource, nBytes)) {
        reportUnstoredText(state, true);
    }
    if (state._bLabelPending && state._szValue[0] != 0) {
        if (state._szLabel[0] != 0) {
            storeValue();
        } else {
            ConsolePrint("Warning: The text of the empty label '[]' at the end of table '%s' is "
                         "not stored!",
                         pszTable);
            printLocation(state, state._nLabelLine);
        }
    }

    // The sort's collision warnings name the key; the lines of the keys follow them, and then
    // the warning for each label that stands twice, with both lines.
    sortKeys(iTable);
    markSharedKeys(_aKeys[iTable], _aData[iTable], aOrigins, nOrigins, pSource, nBytes);
    for (UInt32 iOrigin = 0; iOrigin < nOrigins; ++iOrigin) {
        if (aOrigins[iOrigin]._bSharesKey) {
            printLocation(state, aOrigins[iOrigin]._nLine);
        }
    }
    for (UInt32 iOrigin = 0; iOrigin < nOrigins; ++iOrigin) {
        const KeyOrigin& origin = aOrigins[iOrigin];
        if (origin._nDuplicateOf != NO_LABEL) {
            char szLabel[LABEL_SIZE];
            labelAt(pSource, nBytes, origin._nLabelStart, szLabel);
            ConsolePrint("Warning: Label '%s' stands twice in table '%s', both texts are "
                         "stored under one key!",
                         textForConsole(szLabel, state._szShown, sizeof(state._szShown)),
                         pszTable);
            printLocation(state, aOrigins[origin._nDuplicateOf]._nLine);
            printLocation(state, origin._nLine);
        }
    }
    if (_pSourceLines) {
        _pSourceLines[iTable].Start(_aData[iTable]._pData, pszPath);
        for (UInt32 iOrigin = 0; iOrigin < nOrigins; ++iOrigin) {
            _pSourceLines[iTable].Add(aOrigins[iOrigin]._nValueOffset, aOrigins[iOrigin]._nLine);
        }
    }
    if (pPlaces) {
        giveLabelPlaces(pPlaces, aOrigins, nOrigins, pSource,
                        pFileBytes && nFileBytes != nBytes ? pFileBytes : nullptr, nFileBytes);
    }
    widenValues(_aData[iTable]);
    delete[] pFileBytes;
    delete[] aOrigins;
    _szSourcePath[0] = 0;
    return bRead;
}

// Trims trailing blanks and tabs from the nChars characters at pValue (the first character
// always stays), then appends the value as bytes, its 0 and its key: every stored character
// comes from its own byte of the source and every terminating 0 from its own '[' or the end
// of the file, so the bytes never reach the source in the block's upper half, and
// widenValues makes them characters when the table is compiled.
void TevFile::addValue(int iTable, UInt32 nHash, const char* pValue, UInt32 nChars) {
    while (nChars > 1 && (pValue[nChars - 1] == ' ' || pValue[nChars - 1] == '\t')) {
        --nChars;
    }

    CDataArray& data = _aData[iTable];
    CKeyArray& keys = _aKeys[iTable];
    ASSERT(data._nCount + nChars + 1 <= data._nCapacity);
    ASSERT(keys._nCount < keys._nCapacity);
    if (data._nCount + nChars + 1 > data._nCapacity || keys._nCount >= keys._nCapacity) {
        return;
    }
    char* pStored = reinterpret_cast<char*>(data._pData) + data._nCount;
    memcpy(pStored, pValue, nChars);
    pStored[nChars] = 0;
    keys._pKeys[keys._nCount]._pValue = data._pData + data._nCount;
    keys._pKeys[keys._nCount]._nHash = nHash;
    ++keys._nCount;
    data._nCount += nChars + 1;
}
