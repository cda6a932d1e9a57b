#pragma once
// The text encoding of sources, key lists and mission lists. They are 8-bit text in the
// Windows-1252 code page; with --utf8 they are read and written as UTF-8 instead, each
// character mapped to and from its Windows-1252 byte, so that the archive is the same as for
// the Windows-1252 twin of the text. The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code
// page leaves free, stand for the characters U+0081, U+008D, ... so every byte has a form.

#include "core/Types.h"

// The --utf8 switch: process-wide, set once by the command line before any file is read.
void setUtf8Text(bool bUtf8);
bool isUtf8Text();

// The character that a Windows-1252 byte stands for.
UInt32 cp1252ToUnicode(UInt8 nByte);
// The Windows-1252 byte of a character; false when the code page has none.
bool unicodeToCp1252(UInt32 nCode, UInt8* pnByte);

// Writes the UTF-8 form of a character (at most 4 bytes) and returns its length.
UInt32 encodeUtf8(UInt32 nCode, char* pOut);
// Reads one UTF-8 sequence of the nLeft bytes at p. Its length, with the character in *pnCode;
// 0 for a bad sequence, with the number of bytes that belong to it in *pnBad (at least 1).
UInt32 decodeUtf8(const char* p, UInt32 nLeft, UInt32* pnCode, UInt32* pnBad);

// Whether 8-bit text looks like UTF-8: it starts with the byte order mark, or it holds UTF-8
// sequences of several bytes and no bad one. *pnLine: the line of the mark or first sequence.
bool looksLikeUtf8(const char* pText, UInt32 nBytes, UInt32* pnLine);

// Converts UTF-8 text in place into Windows-1252 bytes and returns the new length; a byte
// order mark at the start is skipped. A bad sequence, and a character that the code page does
// not have, each become '?' with a warning naming pszWhat (such as "table 'M01'") and a
// location line with pszPath and the line, counted from nFirstLine.
UInt32 convertUtf8ToCp1252(char* pText, UInt32 nBytes, const char* pszWhat, const char* pszPath,
                           UInt32 nFirstLine);

// Whether text starts with a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian).
bool startsWithUtf16Bom(const char* pText, UInt32 nBytes, bool* pbBigEndian);
// Whether text without a mark looks like UTF-16: most of its first characters have one NUL
// byte, always on the same side.
bool looksLikeUtf16(const char* pText, UInt32 nBytes);

// Converts UTF-16 text that starts with its byte order mark in place into Windows-1252 bytes
// and returns the new length. A character that the code page does not have, a lone surrogate
// and an odd last byte each become '?' with a warning as for UTF-8.
UInt32 convertUtf16ToCp1252(char* pText, UInt32 nBytes, const char* pszWhat, const char* pszPath);

// A whole file's text made Windows-1252 in place: converted from UTF-16 when it starts with
// the UTF-16 byte order mark, from UTF-8 under --utf8 (pszWhat and pszPath name it in the
// conversion's warnings); otherwise taken as it stands, with the warning pszWarning and the
// line where UTF-8 shows when it looks like UTF-8. UTF-16 without a mark is left out whole
// (length 0) with one warning on how to save it, since read byte by byte it would give a
// NUL in every character. Returns the text's new length.
UInt32 prepareCp1252Text(char* pText, UInt32 nBytes, const char* pszWhat, const char* pszPath,
                         const char* pszWarning);

// 8-bit text as the console shows it: under --utf8 converted into pBuffer (nSize bytes, cut at
// a whole character) and returned, otherwise pszText itself.
const char* textForConsole(const char* pszText, char* pBuffer, UInt32 nSize);
