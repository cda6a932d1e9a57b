// Windows-1252 and UTF-8: the code page's table, UTF-8 sequences, and the conversion of a
// whole text with a warning and location for each character that does not come through.
#include "core/SourceEncoding.h"

#include "core/Log.h"
#include "core/ProblemLines.h"

#include <cstdio>
#include <cstring>

namespace {

bool s_bUtf8Text = false;

// The characters of the bytes 0x80-0x9F; the free places hold their own code.
const UInt16 s_aHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const UInt8 BOM[3] = {0xEF, 0xBB, 0xBF};

bool isContinuation(UInt8 nByte) {
    return (nByte & 0xC0) == 0x80;
}

bool startsWithBom(const char* pText, UInt32 nBytes) {
    return nBytes >= 3 && static_cast<UInt8>(pText[0]) == BOM[0] &&
           static_cast<UInt8>(pText[1]) == BOM[1] && static_cast<UInt8>(pText[2]) == BOM[2];
}

void printBadBytes(const char* p, UInt32 nBad, const char* pszWhat, const char* pszPath,
                   UInt32 nLine) {
    char szBytes[16] = "";
    int nUsed = 0;
    for (UInt32 i = 0; i < nBad && i < 4; ++i) {
        nUsed += snprintf(szBytes + nUsed, sizeof(szBytes) - nUsed, i == 0 ? "%02X" : " %02X",
                          static_cast<unsigned>(static_cast<UInt8>(p[i])));
    }
    ConsolePrint("Warning: Bytes %s in %s are no UTF-8 character, written as '?'!", szBytes,
                 pszWhat);
    PrintLocation(pszPath, nLine);
}

}  // namespace

void setUtf8Text(bool bUtf8) {
    s_bUtf8Text = bUtf8;
}

bool isUtf8Text() {
    return s_bUtf8Text;
}

UInt32 cp1252ToUnicode(UInt8 nByte) {
    if (nByte >= 0x80 && nByte <= 0x9F) {
        return s_aHighControls[nByte - 0x80];
    }
    return nByte;
}

bool unicodeToCp1252(UInt32 nCode, UInt8* pnByte) {
    if (nCode < 0x80 || (nCode >= 0xA0 && nCode <= 0xFF)) {
        *pnByte = static_cast<UInt8>(nCode);
        return true;
    }
    for (UInt32 i = 0; i < 32; ++i) {
        if (s_aHighControls[i] == nCode) {
            *pnByte = static_cast<UInt8>(0x80 + i);
            return true;
        }
    }
    return false;
}

UInt32 encodeUtf8(UInt32 nCode, char* pOut) {
    if (nCode < 0x80) {
        pOut[0] = static_cast<char>(nCode);
        return 1;
    }
    if (nCode < 0x800) {
        pOut[0] = static_cast<char>(0xC0 | (nCode >> 6));
        pOut[1] = static_cast<char>(0x80 | (nCode & 0x3F));
        return 2;
    }
    if (nCode < 0x10000) {
        pOut[0] = static_cast<char>(0xE0 | (nCode >> 12));
        pOut[1] = static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
        pOut[2] = static_cast<char>(0x80 | (nCode & 0x3F));
        return 3;
    }
    pOut[0] = static_cast<char>(0xF0 | (nCode >> 18));
    pOut[1] = static_cast<char>(0x80 | ((nCode >> 12) & 0x3F));
    pOut[2] = static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
    pOut[3] = static_cast<char>(0x80 | (nCode & 0x3F));
    return 4;
}

// A bad sequence is its lead byte and the continuation bytes that follow it, at most as many
// as the lead byte announces; a stray continuation byte is a bad sequence of its own.
UInt32 decodeUtf8(const char* p, UInt32 nLeft, UInt32* pnCode, UInt32* pnBad) {
    const UInt8 nLead = static_cast<UInt8>(p[0]);
    *pnBad = 1;
    if (nLead < 0x80) {
        *pnCode = nLead;
        return 1;
    }
    UInt32 nLength = 0;
    UInt32 nCode = 0;
    UInt32 nMinimum = 0;
    if (nLead >= 0xC2 && nLead <= 0xDF) {
        nLength = 2;
        nCode = nLead & 0x1F;
        nMinimum = 0x80;
    } else if (nLead >= 0xE0 && nLead <= 0xEF) {
        nLength = 3;
        nCode = nLead & 0x0F;
        nMinimum = 0x800;
    } else if (nLead >= 0xF0 && nLead <= 0xF4) {
        nLength = 4;
        nCode = nLead & 0x07;
        nMinimum = 0x10000;
    } else {
        return 0;
    }
    UInt32 i = 1;
    for (; i < nLength && i < nLeft && isContinuation(static_cast<UInt8>(p[i])); ++i) {
        nCode = (nCode << 6) | (static_cast<UInt8>(p[i]) & 0x3F);
    }
    if (i < nLength || nCode < nMinimum || nCode > 0x10FFFF ||
        (nCode >= 0xD800 && nCode <= 0xDFFF)) {
        *pnBad = i;
        return 0;
    }
    *pnCode = nCode;
    return nLength;
}

// ASCII runs are passed over eight bytes at a time; lines are counted only once the text has proved
// to be UTF-8, up to its first sequence.
bool looksLikeUtf8(const char* pText, UInt32 nBytes, UInt32* pnLine) {
    if (startsWithBom(pText, nBytes)) {
        *pnLine = 1;
        return true;
    }
    const UInt8* pBytes = reinterpret_cast<const UInt8*>(pText);
    UInt32 iFirst = nBytes;
    for (UInt32 i = 0;;) {
        for (UInt64 nWord = 0; i + sizeof(nWord) <= nBytes; i += sizeof(nWord)) {
            memcpy(&nWord, pBytes + i, sizeof(nWord));
            if (nWord & 0x8080808080808080ull) {
                break;
            }
        }
        while (i < nBytes && pBytes[i] < 0x80) {
            ++i;
        }
        if (i >= nBytes) {
            break;
        }
        UInt32 nCode = 0;
        UInt32 nBad = 0;
        const UInt32 nLength = decodeUtf8(pText + i, nBytes - i, &nCode, &nBad);
        if (nLength == 0) {
            return false;
        }
        iFirst = iFirst < i ? iFirst : i;
        i += nLength;
    }
    if (iFirst == nBytes) {
        return false;
    }
    UInt32 nLine = 1;
    for (UInt32 i = 0; i < iFirst; ++i) {
        nLine += pBytes[i] == '\n' ? 1 : 0;
    }
    *pnLine = nLine;
    return true;
}

// The text only shrinks: every character's byte is written where its sequence started or
// before, so the conversion needs no second buffer. Line feeds are single bytes that no
// sequence takes in, so the lines stay as they were.
UInt32 convertUtf8ToCp1252(char* pText, UInt32 nBytes, const char* pszWhat, const char* pszPath,
                           UInt32 nFirstLine) {
    UInt32 iRead = startsWithBom(pText, nBytes) ? 3 : 0;
    UInt32 iWrite = 0;
    UInt32 nLine = nFirstLine;
    while (iRead < nBytes) {
        UInt32 nCode = 0;
        UInt32 nBad = 0;
        const UInt32 nLength = decodeUtf8(pText + iRead, nBytes - iRead, &nCode, &nBad);
        UInt8 nByte = '?';
        if (nLength == 0) {
            printBadBytes(pText + iRead, nBad, pszWhat, pszPath, nLine);
            iRead += nBad;
        } else {
            if (!unicodeToCp1252(nCode, &nByte)) {
                ConsolePrint("Warning: Character U+%04X in %s has no Windows-1252 form, "
                             "written as '?'!",
                             static_cast<unsigned>(nCode), pszWhat);
                PrintLocation(pszPath, nLine);
                nByte = '?';
            }
            iRead += nLength;
        }
        if (nByte == '\n') {
            ++nLine;
        }
        pText[iWrite++] = static_cast<char>(nByte);
    }
    return iWrite;
}

bool startsWithUtf16Bom(const char* pText, UInt32 nBytes, bool* pbBigEndian) {
    if (nBytes < 2) {
        return false;
    }
    const UInt8 n0 = static_cast<UInt8>(pText[0]);
    const UInt8 n1 = static_cast<UInt8>(pText[1]);
    *pbBigEndian = n0 == 0xFE;
    return (n0 == 0xFF && n1 == 0xFE) || (n0 == 0xFE && n1 == 0xFF);
}

// Windows-1252 text holds a NUL byte only by mistake; UTF-16 of Latin text holds one in
// nearly every character. The first 64 characters decide, and a text of fewer than four
// would be too short to tell.
bool looksLikeUtf16(const char* pText, UInt32 nBytes) {
    const UInt32 nPairs = (nBytes / 2 < 64) ? nBytes / 2 : 64;
    UInt32 nLowFirst = 0;
    UInt32 nHighFirst = 0;
    for (UInt32 i = 0; i < nPairs; ++i) {
        const bool bFirstNul = pText[2 * i] == 0;
        const bool bSecondNul = pText[2 * i + 1] == 0;
        nLowFirst += (!bFirstNul && bSecondNul) ? 1 : 0;
        nHighFirst += (bFirstNul && !bSecondNul) ? 1 : 0;
    }
    return nPairs >= 4 && (nLowFirst * 4 >= nPairs * 3 || nHighFirst * 4 >= nPairs * 3);
}

// Each character of two or four bytes becomes one byte, written where it started or before,
// so the conversion needs no second buffer.
UInt32 convertUtf16ToCp1252(char* pText, UInt32 nBytes, const char* pszWhat, const char* pszPath) {
    bool bBigEndian = false;
    startsWithUtf16Bom(pText, nBytes, &bBigEndian);
    const UInt8* pBytes = reinterpret_cast<const UInt8*>(pText);
    auto unitAt = [&](UInt32 i) -> UInt32 {
        return bBigEndian ? (static_cast<UInt32>(pBytes[i]) << 8) | pBytes[i + 1]
                          : (static_cast<UInt32>(pBytes[i + 1]) << 8) | pBytes[i];
    };
    UInt32 iRead = 2;
    UInt32 iWrite = 0;
    UInt32 nLine = 1;
    while (iRead + 1 < nBytes) {
        UInt32 nCode = unitAt(iRead);
        iRead += 2;
        bool bBad = false;
        if (nCode >= 0xD800 && nCode <= 0xDBFF && iRead + 1 < nBytes &&
            unitAt(iRead) >= 0xDC00 && unitAt(iRead) <= 0xDFFF) {
            nCode = 0x10000 + ((nCode - 0xD800) << 10) + (unitAt(iRead) - 0xDC00);
            iRead += 2;
        } else if (nCode >= 0xD800 && nCode <= 0xDFFF) {
            bBad = true;
        }
        UInt8 nByte = '?';
        if (bBad) {
            ConsolePrint("Warning: Lone UTF-16 surrogate %04X in %s, written as '?'!",
                         static_cast<unsigned>(nCode), pszWhat);
            PrintLocation(pszPath, nLine);
        } else if (!unicodeToCp1252(nCode, &nByte)) {
            ConsolePrint("Warning: Character U+%04X in %s has no Windows-1252 form, "
                         "written as '?'!",
                         static_cast<unsigned>(nCode), pszWhat);
            PrintLocation(pszPath, nLine);
            nByte = '?';
        }
        if (nByte == '\n') {
            ++nLine;
        }
        pText[iWrite++] = static_cast<char>(nByte);
    }
    if (iRead < nBytes) {
        ConsolePrint("Warning: Text of %s ends in half a UTF-16 character, written as '?'!",
                     pszWhat);
        PrintLocation(pszPath, nLine);
        pText[iWrite++] = '?';
    }
    return iWrite;
}

UInt32 prepareCp1252Text(char* pText, UInt32 nBytes, const char* pszWhat, const char* pszPath,
                         const char* pszWarning) {
    bool bBigEndian = false;
    if (startsWithUtf16Bom(pText, nBytes, &bBigEndian)) {
        return convertUtf16ToCp1252(pText, nBytes, pszWhat, pszPath);
    }
    if (looksLikeUtf16(pText, nBytes)) {
        ConsolePrint("Warning: Text of %s looks like UTF-16 without a byte order mark and is left "
                     "out: save it as UTF-16 with a byte order mark, as UTF-8 (and give --utf8) or "
                     "as Windows-1252!",
                     pszWhat);
        PrintLocation(pszPath, 1);
        return 0;
    }
    if (isUtf8Text()) {
        return convertUtf8ToCp1252(pText, nBytes, pszWhat, pszPath, 1);
    }
    UInt32 nLine = 1;
    if (looksLikeUtf8(pText, nBytes, &nLine)) {
        ConsolePrint("%s", pszWarning);
        PrintLocation(pszPath, nLine);
    }
    return nBytes;
}

const char* textForConsole(const char* pszText, char* pBuffer, UInt32 nSize) {
    if (!s_bUtf8Text) {
        return pszText;
    }
    UInt32 nUsed = 0;
    for (const char* pc = pszText; *pc && nUsed + 4 < nSize; ++pc) {
        nUsed += encodeUtf8(cp1252ToUnicode(static_cast<UInt8>(*pc)), pBuffer + nUsed);
    }
    pBuffer[nUsed] = 0;
    return pBuffer;
}
