#pragma once
// Fixed-width integer names used throughout the program.

#include <cstdint>

typedef uint8_t UInt8;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef uint64_t UInt64;
typedef int16_t Int16;
typedef int32_t Int32;
