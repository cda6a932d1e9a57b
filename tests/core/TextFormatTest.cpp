// The bounded formatter against the C runtime's vsnprintf: plain conversions put together by
// hand, every other format handed on, and both cut alike at the buffer's end.
#include "core/TextFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The text up to its first NUL, and the length that FormatText returned for it.
struct Formatted {
    std::string sText;
    size_t nLength;
};

Formatted viaFormatText(size_t nSize, const char* pszFormat, ...) {
    // Filled with 'x' so that a byte FormatText leaves unwritten does not read as the end of the
    // string.
    std::vector<char> aBuffer(nSize, 'x');
    va_list args;
    va_start(args, pszFormat);
    // The macro requires this length to equal the length of the written text, not the length the
    // whole text would need.
    const size_t nLength = FormatText(aBuffer.data(), nSize, pszFormat, args);
    va_end(args);
    return {aBuffer.data(), nLength};
}

std::string viaRuntime(size_t nSize, const char* pszFormat, ...) {
    std::vector<char> aBuffer(nSize, 'x');
    va_list args;
    va_start(args, pszFormat);
    // The return value of vsnprintf is ignored; only the bytes in the buffer are compared.
    vsnprintf(aBuffer.data(), nSize, pszFormat, args);
    va_end(args);
    return aBuffer.data();
}

// Each case formats one set of arguments through both, at every buffer size from one byte
// to more than the text needs, so that every cut is compared.
#define EXPECT_FORMATS_AS_RUNTIME(...)                                                 \
    do {                                                                               \
        const std::string sWhole = viaRuntime(4096, __VA_ARGS__);                      \
        for (size_t nSize = 1; nSize <= sWhole.size() + 2; ++nSize) {                  \
            const Formatted got = viaFormatText(nSize, __VA_ARGS__);                   \
            EXPECT_EQ(got.sText, viaRuntime(nSize, __VA_ARGS__)) << "size " << nSize;  \
            EXPECT_EQ(got.nLength, got.sText.size()) << "size " << nSize;              \
        }                                                                              \
    } while (0)

// Covers %s, %u, %d and %% at the edges: the largest unsigned value, INT_MIN, an empty argument,
// bytes above 0x7F and a null string pointer. Whatever the runtime prints for each is the expected
// text.
TEST(TextFormatTest, PlainConversionsGiveWhatTheRuntimeGives) {
    EXPECT_FORMATS_AS_RUNTIME("Warning: Label '%s' is too long!", "NORTH_EF");
    EXPECT_FORMATS_AS_RUNTIME("  at %s:%u\n", "BENCH/T0001.txt", 4294967295u);
    EXPECT_FORMATS_AS_RUNTIME("  at line %u\n", 0u);
    EXPECT_FORMATS_AS_RUNTIME("%d keys loaded", 0);
    EXPECT_FORMATS_AS_RUNTIME("%d %d %d %d", INT_MIN, INT_MAX, -1, 10);
    EXPECT_FORMATS_AS_RUNTIME("100%% of %s%s, %u%%", "", "two", 7u);
    EXPECT_FORMATS_AS_RUNTIME("no conversion at all");
    EXPECT_FORMATS_AS_RUNTIME("");
    EXPECT_FORMATS_AS_RUNTIME("%s", "\xE9t\xE9 and \x01 bytes");
    EXPECT_FORMATS_AS_RUNTIME("%s|%s", static_cast<const char*>(nullptr), "after");
}

// Widths, flags, precisions, length modifiers and hex conversions go to the runtime. The last case
// starts with a plain conversion, so the handover happens partway through the format.
TEST(TextFormatTest, OtherConversionsGoToTheRuntime) {
    EXPECT_FORMATS_AS_RUNTIME("Key for %s:0x%08X was not found!\n", "T0001", 0xBEEFu);
    EXPECT_FORMATS_AS_RUNTIME("%5d|%-4s|%.2s|%c", 42, "ab", "cdef", 'g');
    EXPECT_FORMATS_AS_RUNTIME("%lu and %zu", 123456789lu, static_cast<size_t>(77));
    EXPECT_FORMATS_AS_RUNTIME("%s then %x", "plain first", 255u);
}

// A 5000-character argument in a 4096-byte buffer: the result is cut to 4095 characters plus the
// terminator, so "]5" never appears.
TEST(TextFormatTest, LongArgumentsAreCutAtTheBuffersEnd) {
    const std::string sLong(5000, 'L');
    const Formatted got = viaFormatText(4096, "[%s]%d", sLong.c_str(), 5);
    EXPECT_EQ(got.nLength, 4095u);
    EXPECT_EQ(got.sText, viaRuntime(4096, "[%s]%d", sLong.c_str(), 5));
}

}  // namespace
