#pragma once
// printf-style formatting of the program's texts into a bounded buffer, with vsnprintf's
// result. Formats whose conversions are all a plain %s, %d, %u or %% (nearly every message
// of the program, the warnings about sources and their location lines among them) are put
// together here, without the C runtime's formatter and its setup for each call.

#include "core/Portable.h"

#include <cstdarg>
#include <cstddef>

// Writes the text into pszOut, nSize bytes (at least one): cut to nSize - 1 characters and
// ended by a NUL. Returns the characters written.
size_t FormatText(char* pszOut, size_t nSize, const char* pszFormat, va_list args)
    TEV_PRINTF_FORMAT(3, 0);
