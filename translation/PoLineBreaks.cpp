// gettext breaks a quoted string where the Unicode line breaking rules allow a break and the
// piece before it no longer fits the line: first the breaks that the pair table of the rules
// allows, then the ones that the width needs. Only the classes of the characters that a PO
// file of this program can hold (Windows-1252's) are told apart; any other character counts
// as a letter.
#include "translation/PoLineBreaks.h"

#include "core/SourceEncoding.h"

#include <cstring>

namespace {

// The line breaking classes that the table tells apart, then those handled before it.
enum BreakClass {
    LB_OP, LB_CL, LB_CP, LB_QU, LB_GL, LB_NS, LB_EX, LB_SY, LB_IS, LB_PR, LB_PO, LB_NU, LB_AL,
    LB_ID, LB_IN, LB_HY, LB_BA, LB_BB, LB_B2,
    LB_TABLE_SIZE,
    LB_SP = LB_TABLE_SIZE, LB_CM, LB_BK
};

enum BreakRule { DIRECT, INDIRECT, PROHIBITED };

// The pair table: may a line break between a character of the row's class and one of the
// column's (DIRECT), only where blanks stand between them (INDIRECT), or never?
const char s_aszPairs[LB_TABLE_SIZE][LB_TABLE_SIZE + 1] = {
    // OP CL CP QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2
    "PPPPPPPPPPPPPPPPPPP",  // OP
    "DPPIIPPPPIIDDDIIIDD",  // CL
    "DPPIIPPPPIIIIDIIIDD",  // CP
    "PPPIIIPPPIIIIIIIIII",  // QU
    "IPPIIIPPPIIIIIIIIII",  // GL
    "DPPIIIPPPDDDDDDIIDD",  // NS
    "DPPIIIPPPDDDDDIIIDD",  // EX
    "DPPIIIPPPDDIDDIIIDD",  // SY
    "DPPIIIPPPDDIDDIIIDD",  // IS
    "IPPIIIPPPDDIIIIIIDD",  // PR
    "IPPIIIPPPDDIIDIIIDD",  // PO
    "IPPIIIPPPIIIIDIIIDD",  // NU
    "IPPIIIPPPIIIIDIIIDD",  // AL
    "DPPIIIPPPDIDDDIIIDD",  // ID
    "DPPIIIPPPDDDDDIIIDD",  // IN
    "DPPIDIPPPDDIDDIIIDD",  // HY
    "DPPIDIPPPDDDDDIIIDD",  // BA
    "IPPIIIPPPIIIIIIIIII",  // BB
    "DPPIIIPPPDDDDDIIIDP",  // B2
};

BreakRule pairRule(int iBefore, int iAfter) {
    switch (s_aszPairs[iBefore][iAfter]) {
    case 'D':
        return DIRECT;
    case 'I':
        return INDIRECT;
    default:
        return PROHIBITED;
    }
}

int asciiClass(UInt32 nCode) {
    if (nCode == ' ') {
        return LB_SP;
    }
    if (nCode < 0x20 || nCode == 0x7F) {
        return nCode == '\t' ? LB_BA : (nCode >= 0x0A && nCode <= 0x0D) ? LB_BK : LB_CM;
    }
    if (nCode >= '0' && nCode <= '9') {
        return LB_NU;
    }
    switch (nCode) {
    case '!': case '?':
        return LB_EX;
    case '"': case '\'':
        return LB_QU;
    case '$': case '+': case '\\':
        return LB_PR;
    case '%':
        return LB_PO;
    case '(': case '[': case '{':
        return LB_OP;
    case ')': case ']':
        return LB_CP;
    case '}':
        return LB_CL;
    case ',': case '.': case ':': case ';':
        return LB_IS;
    case '-':
        return LB_HY;
    case '/':
        return LB_SY;
    case '|':
        return LB_BA;
    default:
        return LB_AL;
    }
}

// Windows-1252's characters above ASCII; ambiguous ones count as letters, as for any
// encoding that is not East Asian.
int breakClass(UInt32 nCode) {
    if (nCode < 0x80) {
        return asciiClass(nCode);
    }
    if (nCode < 0xA0) {
        return nCode == 0x85 ? LB_BK : LB_CM;
    }
    switch (nCode) {
    case 0x00A0:
        return LB_GL;
    case 0x00A1: case 0x00BF: case 0x201A: case 0x201E:
        return LB_OP;
    case 0x00A2: case 0x00B0: case 0x2030:
        return LB_PO;
    case 0x00A3: case 0x00A4: case 0x00A5: case 0x00B1: case 0x20AC:
        return LB_PR;
    case 0x00AB: case 0x00BB: case 0x2018: case 0x2019: case 0x201C: case 0x201D:
    case 0x2039: case 0x203A:
        return LB_QU;
    case 0x00AD: case 0x2013:
        return LB_BA;
    case 0x00B4:
        return LB_BB;
    case 0x2014:
        return LB_B2;
    case 0x2026:
        return LB_IN;
    case 0x2028: case 0x2029:
        return LB_BK;
    default:
        return LB_AL;
    }
}

// Columns a character takes; control characters and the soft hyphen take none.
int columnWidth(UInt32 nCode) {
    return (nCode < 0x20 || (nCode >= 0x7F && nCode < 0xA0) || nCode == 0xAD) ? 0 : 1;
}

enum BreakMark { BREAK_NONE, BREAK_POSSIBLE, BREAK_MANDATORY };

// The breaks that the rules allow, at the first byte of each character.
void findPossibleBreaks(const char* pText, UInt32 nBytes, UInt8* pMarks) {
    int iLast = LB_BK;          // class of the last character that is not a blank
    bool bSpace = false;        // blanks stand after it
    UInt32 i = 0;
    while (i < nBytes) {
        UInt32 nCode = 0;
        UInt32 nBad = 0;
        UInt32 nLength = decodeUtf8(pText + i, nBytes - i, &nCode, &nBad);
        if (nLength == 0) {
            nCode = 0xFFFD;
            nLength = nBad;
        }
        for (UInt32 j = 0; j < nLength; ++j) {
            pMarks[i + j] = BREAK_NONE;
        }
        const int iClass = breakClass(nCode);
        if (iClass == LB_BK) {
            pMarks[i] = BREAK_MANDATORY;
            iLast = LB_BK;
            bSpace = false;
        } else if (iClass == LB_SP) {
            bSpace = true;
        } else {
            if (iClass == LB_CM && iLast != LB_BK && !bSpace) {
                // A combining character belongs to the character before it.
            } else if (iClass == LB_CM) {
                // After blanks a combining character may start a line; at the start of the
                // text it may not. Either way it counts as a letter from then on.
                pMarks[i] = iLast != LB_BK ? BREAK_POSSIBLE : BREAK_NONE;
                iLast = LB_AL;
                bSpace = false;
            } else {
                if (iLast == LB_BK) {
                    pMarks[i] = BREAK_NONE;
                } else {
                    const BreakRule eRule = pairRule(iLast, iClass);
                    const bool bBreak = eRule == DIRECT || (eRule == INDIRECT && bSpace);
                    pMarks[i] = bBreak ? BREAK_POSSIBLE : BREAK_NONE;
                }
                iLast = iClass;
                bSpace = false;
            }
        }
        i += nLength;
    }
}

}  // namespace

UInt32 findPoLineBreaks(const char* pPortion, const bool* pbKeep, UInt32 nBytes, int nWidth,
                        int nStartColumn, bool* pbBreak) {
    // No character takes more than one column or less than one byte: a portion with no more
    // bytes than the line has room for fits whole.
    if (nStartColumn >= 0 && static_cast<UInt32>(nStartColumn) + nBytes <=
                                 static_cast<UInt32>(nWidth > 0 ? nWidth : 0)) {
        memset(pbBreak, 0, nBytes);
        return 0;
    }
    UInt8* pMarks = new UInt8[nBytes ? nBytes : 1];
    findPossibleBreaks(pPortion, nBytes, pMarks);
    UInt32 iLastBreak = nBytes;  // the break point before the current piece, or none
    int nColumn = nStartColumn;  // where the current piece starts
    int nPieceWidth = 0;
    UInt32 nBreaks = 0;
    UInt32 i = 0;
    while (i < nBytes) {
        UInt32 nCode = 0;
        UInt32 nBad = 0;
        UInt32 nLength = decodeUtf8(pPortion + i, nBytes - i, &nCode, &nBad);
        if (nLength == 0) {
            nCode = 0xFFFD;
            nLength = nBad;
        }
        UInt8 nMark = pbKeep[i] ? static_cast<UInt8>(BREAK_NONE) : pMarks[i];
        for (UInt32 j = 0; j < nLength; ++j) {
            pbBreak[i + j] = false;
        }
        if (nMark != BREAK_NONE && iLastBreak != nBytes && nColumn + nPieceWidth > nWidth) {
            pbBreak[iLastBreak] = true;
            ++nBreaks;
            nColumn = 0;
        }
        if (nMark == BREAK_MANDATORY) {
            iLastBreak = nBytes;
            nColumn = 0;
            nPieceWidth = 0;
        } else {
            if (nMark == BREAK_POSSIBLE) {
                iLastBreak = i;
                nColumn += nPieceWidth;
                nPieceWidth = 0;
            }
            nPieceWidth += columnWidth(nCode);
        }
        i += nLength;
    }
    if (iLastBreak != nBytes && nColumn + nPieceWidth > nWidth) {
        pbBreak[iLastBreak] = true;
        ++nBreaks;
    }
    delete[] pMarks;
    return nBreaks;
}
