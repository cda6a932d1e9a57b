#pragma once
// Counting one byte value in a buffer: the compiler sizes a table's keys by the '[' of its
// source, the key database its entries by the line ends of a key list.

#include "core/Types.h"

// How many of the nBytes bytes at pData are c.
UInt32 CountByte(const char* pData, UInt32 nBytes, char c);
