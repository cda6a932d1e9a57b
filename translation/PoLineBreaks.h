#pragma once
// Where gettext breaks the lines of a quoted PO string: the Unicode line breaking rules that its
// writer applies, for the characters that Windows-1252 holds, so that a PO file written here is
// one that gettext's own programs give back byte for byte.

#include "core/Types.h"

// Marks the lines of one escaped portion of a string (UTF-8 bytes, no line feed in it):
// pbBreak[i] becomes true where a new line starts before byte i. pbKeep[i] true forbids a break
// before byte i (the second byte of an escape, a character's later bytes, the final "\n").
// nWidth is the room for the string's characters on a line, nStartColumn the column where the
// first of them stands. Returns the number of breaks.
UInt32 findPoLineBreaks(const char* pPortion, const bool* pbKeep, UInt32 nBytes, int nWidth,
                        int nStartColumn, bool* pbBreak);
