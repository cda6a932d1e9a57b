#pragma once
// The lines that follow a warning or an error on lines of their own: where the problem stands
// in a file ("  at PATH:LINE", the form editors and build scripts jump to) and why a file
// could not be read or written (the system's reason in plain words).

#include "core/Portable.h"
#include "core/Types.h"

// "  at PATH:LINE"; without a path (a caller that has none), "  at line LINE".
void PrintLocation(const char* pszPath, UInt32 nLine);

// "  " and the plain words for a Win32 error code of a failed open, read or write.
void PrintReason(UInt32 nError);

// "  " and a reason of the caller's own, such as what is missing.
void PrintReasonText(const char* pszFormat, ...) TEV_PRINTF_FORMAT(1, 2);

// The plain words for a Win32 error code, without a line end.
const char* DescribeError(UInt32 nError);
