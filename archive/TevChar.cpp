// 16-bit archive text: its length and its conversion to the 8-bit bytes of source files.
#include "archive/TevChar.h"

#include "core/Report.h"

namespace {

const UInt32 CONVERTED_SIZE = 256;

// The shared result of TevCharToChar: at most 255 bytes and a terminating 0.
char s_szConverted[CONVERTED_SIZE];

}  // namespace

UInt32 TevCharStrlen(const TevChar* _pszSrc) {
    ASSERT(_pszSrc);
    if (!_pszSrc) {
        return 0;
    }
    UInt32 nChars = 0;
    while (_pszSrc[nChars] != 0) {
        ++nChars;
    }
    return nChars;
}

// Codes 0x0080-0x00CF stand for accented letters and map onto their 8-bit places; every
// other code from 0x00D0 up to 0x7FFF has no 8-bit form and becomes '#'. The rest, the
// ASCII codes and the codes 0x8000-0xFFFF (the compiler's sign-widened bytes 0x80-0xFF among
// them), keep their low 8 bits.
char TevCharToByte(TevChar c) {
    const int iCode = c;
    if (iCode >= 0x0080 && iCode <= 0x0083) {
        return static_cast<char>(iCode + 0x40);
    }
    if (iCode >= 0x0084 && iCode <= 0x008D) {
        return static_cast<char>(iCode + 0x42);
    }
    if (iCode >= 0x008E && iCode <= 0x0091) {
        return static_cast<char>(iCode + 0x44);
    }
    if (iCode >= 0x0092 && iCode <= 0x0095) {
        return static_cast<char>(iCode + 0x47);
    }
    if (iCode >= 0x0096 && iCode <= 0x009A) {
        return static_cast<char>(iCode + 0x49);
    }
    if (iCode >= 0x009B && iCode <= 0x00A4) {
        return static_cast<char>(iCode + 0x4B);
    }
    if (iCode >= 0x00A5 && iCode <= 0x00A8) {
        return static_cast<char>(iCode + 0x4D);
    }
    if (iCode >= 0x00A9 && iCode <= 0x00CC) {
        return static_cast<char>((iCode + 0x50) & 0xFF);
    }
    if (iCode == 0x00CD) {
        return static_cast<char>(0xD1);
    }
    if (iCode == 0x00CE) {
        return static_cast<char>(0xF1);
    }
    if (iCode == 0x00CF) {
        return static_cast<char>(0xBF);
    }
    if (iCode >= 0x00D0) {
        return '#';
    }
    return static_cast<char>(iCode & 0xFF);
}

const char* TevCharToChar(const TevChar* pszSrc) {
    UInt32 nBytes = 0;
    if (pszSrc) {
        while (nBytes < CONVERTED_SIZE - 1 && pszSrc[nBytes] != 0) {
            s_szConverted[nBytes] = TevCharToByte(pszSrc[nBytes]);
            ++nBytes;
        }
    }
    s_szConverted[nBytes] = 0;
    return s_szConverted;
}
