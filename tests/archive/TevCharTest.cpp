// 16-bit archive text: the conversion table, the shared conversion buffer and the length.
#include "archive/TevChar.h"

#include "platform/Win32.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The code is first cut to 16 bits, so the tables can give codes such as 0xFFE9 as plain unsigned
// numbers.
TevChar code(UInt32 nCode) {
    return static_cast<TevChar>(static_cast<UInt16>(nCode));
}

// A 16-bit code and the byte that both TevCharToByte and TevCharToChar must give for it.
struct ByteCase {
    UInt32 nCode;
    unsigned char nByte;
};

// Every range of the table at both of its ends, and the single codes.
const ByteCase BYTE_CASES[] = {
    {0x0001, 0x01}, {0x0041, 0x41}, {0x007F, 0x7F},
    {0x0080, 0xC0}, {0x0083, 0xC3},
    {0x0084, 0xC6}, {0x0087, 0xC9}, {0x008D, 0xCF},
    {0x008E, 0xD2}, {0x0091, 0xD5},
    {0x0092, 0xD9}, {0x0095, 0xDC},
    {0x0096, 0xDF}, {0x009A, 0xE3},
    {0x009B, 0xE6}, {0x00A4, 0xEF},
    {0x00A5, 0xF2}, {0x00A8, 0xF5},
    {0x00A9, 0xF9}, {0x00AF, 0xFF}, {0x00B0, 0x00}, {0x00CC, 0x1C},
    {0x00CD, 0xD1}, {0x00CE, 0xF1}, {0x00CF, 0xBF},
    {0x00D0, '#'}, {0x00FF, '#'}, {0x1234, '#'}, {0x7FFF, '#'},
    {0x8000, 0x00}, {0x8041, 0x41}, {0xFF80, 0x80}, {0xFFE9, 0xE9}, {0xFFFF, 0xFF},
};

TEST(TevCharTest, ConversionTable) {
    for (const ByteCase& test : BYTE_CASES) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << test.nCode);
        // Both sides are compared as unsigned char, so a high byte such as 0xE9 is not read as a
        // negative char.
        EXPECT_EQ(static_cast<unsigned char>(TevCharToByte(code(test.nCode))), test.nByte);
        const TevChar aText[] = {code(test.nCode), 0};
        // The same code, run through the text conversion, must give the same byte followed by the
        // end of the text.
        const char* pszText = TevCharToChar(aText);
        EXPECT_EQ(static_cast<unsigned char>(pszText[0]), test.nByte);
        EXPECT_EQ(pszText[1], '\0');
    }
}

// The compiler stores the source bytes 0x80-0xFF as 0xFF80-0xFFFF; they convert back to
// themselves, as do the ASCII codes.
TEST(TevCharTest, SignWidenedBytesConvertBackToThemselves) {
    for (int nByte = 1; nByte < 256; ++nByte) {
        // Going through signed char widens the sign bit, so byte 0xE9 becomes -23, the 16-bit
        // pattern 0xFFE9.
        const TevChar c = static_cast<TevChar>(static_cast<signed char>(nByte));
        EXPECT_EQ(static_cast<unsigned char>(TevCharToByte(c)), nByte);
    }
}

TEST(TevCharTest, NullConvertsToTheEmptyText) {
    const TevChar aText[] = {'x', 0};
    // This first fills the shared buffer with "x", so the next check shows that null gives "" and
    // not what was left behind.
    TevCharToChar(aText);
    EXPECT_STREQ(TevCharToChar(nullptr), "");
}

TEST(TevCharTest, ConversionStopsAtZeroOrAt255Characters) {
    const TevChar aShort[] = {'H', 'i', code(0xFFE9), 0, 'x', 0};
    // Conversion ends at the first zero, so the trailing 'x' is never reached, and 0xFFE9 comes
    // out as byte 0xE9.
    EXPECT_STREQ(TevCharToChar(aShort), "Hi\xE9");

    std::vector<TevChar> aLong(300, 'a');
    // Only characters 0 to 254 are kept: 254 a's, then the 'b' at index 254, while the 'c' at
    // index 255 is cut off.
    aLong[254] = 'b';
    aLong[255] = 'c';
    aLong.push_back(0);
    const std::string sConverted = TevCharToChar(aLong.data());
    EXPECT_EQ(sConverted, std::string(254, 'a') + "b");

    // A text of exactly 255 characters is the largest that comes back whole.
    std::vector<TevChar> aExact(255, 'z');
    aExact.push_back(0);
    EXPECT_EQ(std::string(TevCharToChar(aExact.data())), std::string(255, 'z'));
}

// The buffer is shared: each conversion overwrites the one before.
TEST(TevCharTest, EachConversionOverwritesTheBuffer) {
    const TevChar aFirst[] = {'o', 'n', 'e', 0};
    const TevChar aSecond[] = {'2', 0};
    const char* pszFirst = TevCharToChar(aFirst);
    const char* pszSecond = TevCharToChar(aSecond);
    EXPECT_EQ(pszFirst, pszSecond);
    EXPECT_STREQ(pszFirst, "2");
}

TEST(TevCharTest, Strlen) {
    const TevChar aEmpty[] = {0};
    const TevChar aText[] = {'a', code(0xFFE9), code(0x8000), 0, 'b', 0};
    EXPECT_EQ(TevCharStrlen(aEmpty), 0u);
    // The length counts up to the first zero: 'a', 0xFFE9 and 0x8000 make 3, although 0x8000
    // converts to a zero byte.
    EXPECT_EQ(TevCharStrlen(aText), 3u);
}

TEST(TevCharTest, StrlenOfNullIsReported) {
    // With the report answered by continue, the function goes on and returns 0 for the null text.
    ReportRecorder recorder(IDCONTINUE);
    EXPECT_EQ(TevCharStrlen(nullptr), 0u);
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_TRUE(recorder.saw("_pszSrc"));
    EXPECT_TRUE(recorder.saw("TevCharStrlen"));
}

}  // namespace
