#pragma once
// 16-bit archive text: the character type, its length, and its conversion to 8-bit text.

#include "core/Types.h"

// One character code of archive text, compared as a signed 16-bit value; strings end with 0.
typedef Int16 TevChar;

// Characters before the terminating 0. Asserts _pszSrc; a null string counts 0.
UInt32 TevCharStrlen(const TevChar* _pszSrc);

// The 8-bit byte that one code converts to.
char TevCharToByte(TevChar c);

// Converts up to 255 characters into the process-wide 256-byte buffer and returns it; null
// gives the empty text. Valid until the next conversion.
const char* TevCharToChar(const TevChar* pszSrc);
