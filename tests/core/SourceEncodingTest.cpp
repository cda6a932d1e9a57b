// Windows-1252 and UTF-8: the code page's characters, UTF-8 sequences good and bad, the
// detection of UTF-8 text and its conversion with warnings and locations.
#include "core/SourceEncoding.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each of the 256 bytes must round-trip. A byte without a character of its own, such as 0x81, maps
// to the code point of the same number, so the round trip still holds.
TEST(SourceEncodingTest, EveryByteHasACharacterThatMapsBackToIt) {
    for (UInt32 nByte = 0; nByte < 256; ++nByte) {
        UInt8 nBack = 0;
        ASSERT_TRUE(unicodeToCp1252(cp1252ToUnicode(static_cast<UInt8>(nByte)), &nBack)) << nByte;
        EXPECT_EQ(nBack, nByte);
    }
    EXPECT_EQ(cp1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(cp1252ToUnicode(0x9F), 0x0178u);
    EXPECT_EQ(cp1252ToUnicode(0x81), 0x0081u);
    EXPECT_EQ(cp1252ToUnicode(0xE9), 0x00E9u);
    UInt8 nByte = 0;
    // None of these code points has a byte. U+0080 has none because byte 0x80 already stands for
    // U+20AC, as checked above.
    for (UInt32 nCode : {0x0080u, 0x0082u, 0x009Fu, 0x0100u, 0xFFFDu, 0x1F600u}) {
        EXPECT_FALSE(unicodeToCp1252(nCode, &nByte)) << nCode;
    }
}

struct SequenceCase {
    const char* pszName;
    std::string sBytes;
    // The number of bytes a good sequence takes; 0 marks a bad one.
    UInt32 nLength;  // 0: a bad sequence
    UInt32 nCode;    // the character, or for a bad sequence the bytes that belong to it
};

// For a bad sequence, nCode counts the bytes that make up the bad unit. A lead byte before ASCII
// counts 1, so the ASCII byte is read next. A cut three-byte sequence counts its 2 bytes. An
// overlong sequence, a surrogate and a sequence past the highest character count all their bytes.
const SequenceCase SEQUENCE_CASES[] = {
    {"ASCII", "A", 1, 0x41},
    {"two bytes", "\xC3\xA9", 2, 0xE9},
    {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
    {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
    {"highest character", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    {"lone continuation byte", "\x80", 0, 1},
    {"lead byte at the end", "\xC3", 0, 1},
    {"lead byte before ASCII", "\xC3" "A", 0, 1},
    {"cut three-byte sequence", "\xE2\x82" "A", 0, 2},
    {"overlong two bytes", "\xC0\xAF", 0, 1},
    {"overlong three bytes", "\xE0\x80\xAF", 0, 3},
    {"surrogate", "\xED\xA0\x80", 0, 3},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 4},
    {"no lead byte", "\xFF", 0, 1},
};

TEST(SourceEncodingTest, DecodesGoodSequencesAndMeasuresBadOnes) {
    for (const SequenceCase& test : SEQUENCE_CASES) {
        SCOPED_TRACE(test.pszName);
        UInt32 nCode = 0;
        UInt32 nBad = 0;
        // decodeUtf8 returns the length of a good sequence and sets nCode, or returns 0 and sets
        // nBad.
        const UInt32 nLength = decodeUtf8(test.sBytes.data(),
                                          static_cast<UInt32>(test.sBytes.size()), &nCode, &nBad);
        EXPECT_EQ(nLength, test.nLength);
        EXPECT_EQ(nLength != 0 ? nCode : nBad, test.nCode);
        // A good sequence must encode back to exactly its bytes, and encodeUtf8 returns how many
        // of the 4 bytes it wrote.
        if (nLength != 0) {
            char aOut[4];
            EXPECT_EQ(std::string(aOut, encodeUtf8(nCode, aOut)), test.sBytes);
        }
    }
}

TEST(SourceEncodingTest, LooksLikeUtf8OnlyWithAMarkOrGoodAccentsAndNothingBad) {
    const struct {
        std::string sText;
        bool bUtf8;
        UInt32 nLine;
    } aCases[] = {
        {"\xEF\xBB\xBF[A]x", true, 1},
        {"[A]x\n[B]caf\xC3\xA9\n[C]\xC3\xA9", true, 2},
        {"[A]plain ASCII\n", false, 0},
        {"[A]caf\xE9", false, 0},
        {"[A]caf\xC3\xA9 and caf\xE9", false, 0},
    };
    for (const auto& c : aCases) {
        UInt32 nLine = 0;
        EXPECT_EQ(looksLikeUtf8(c.sText.data(), static_cast<UInt32>(c.sText.size()), &nLine),
                  c.bUtf8)
            << c.sText;
        if (c.bUtf8) {
            EXPECT_EQ(nLine, c.nLine) << c.sText;
        }
    }
}

// UTF-16 without a mark shows by a NUL on the same side of nearly every character; a stray
// NUL in 8-bit text, or a text too short to tell, does not.
TEST(SourceEncodingTest, LooksLikeUtf16ByItsNulBytes) {
    // Two cases have NULs on one side of every character, once after and once before. Six bytes
    // are too few to tell, and NULs that fall between lines rather than on every character do not
    // count.
    const struct {
        std::string sText;
        bool bUtf16;
    } aCases[] = {
        {std::string("[\0A\0]\0x\0", 8), true},
        {std::string("\0[\0A\0]\0x", 8), true},
        {std::string("[\0A\0]\0", 6), false},
        {std::string("[A]x\0[B]y\0[C]z", 14), false},
        {"[A]caf\xE9\r\n[B]x\r\n", false},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(looksLikeUtf16(c.sText.data(), static_cast<UInt32>(c.sText.size())), c.bUtf16)
            << c.sText.size();
    }
}

// A UTF-16 surrogate pair is one character, which Windows-1252 does not have; a lone one and
// an odd last byte are no character.
TEST(SourceEncodingTest, Utf16ConversionWarnsForWhatDoesNotComeThrough) {
    OutputCapture capture;
    // The text has the little-endian mark FF FE, then "a" and a newline, a surrogate pair, a lone
    // low surrogate, U+20AC, and an odd last byte.
    std::string sText("\xFF\xFE" "a\0\n\0" "\x3D\xD8\x00\xDE" "\x00\xDC" "\xAC\x20" "b", 15);
    const UInt32 nBytes = convertUtf16ToCp1252(&sText[0], static_cast<UInt32>(sText.size()),
                                               "table 'X'", "x.txt");
    EXPECT_EQ(sText.substr(0, nBytes), "a\n??\x80?");
    EXPECT_EQ(capture.console(),
              "Warning: Character U+1F600 in table 'X' has no Windows-1252 form, written as '?'!\n"
              "  at x.txt:2\n"
              "Warning: Lone UTF-16 surrogate DC00 in table 'X', written as '?'!\n"
              "  at x.txt:2\n"
              "Warning: Text of table 'X' ends in half a UTF-16 character, written as '?'!\n"
              "  at x.txt:2\n");
}

TEST(SourceEncodingTest, ConversionWarnsWithTheLineOfEachCharacterThatDoesNotComeThrough) {
    OutputCapture capture;
    // The mark is dropped and "\xC3\xA9" becomes 0xE9. U+0100 and the byte FF each become '?', and
    // U+20AC becomes 0x80.
    std::string sText = "\xEF\xBB\xBF[A]caf\xC3\xA9\r\n[B]\xC4\x80\xFF\n\xE2\x82\xAC";
    // The last argument numbers the text's first line: with 10, the second line is reported as
    // x.txt:11.
    const UInt32 nBytes = convertUtf8ToCp1252(&sText[0], static_cast<UInt32>(sText.size()),
                                              "table 'X'", "x.txt", 10);
    EXPECT_EQ(sText.substr(0, nBytes), "[A]caf\xE9\r\n[B]??\n\x80");
    EXPECT_EQ(capture.console(),
              "Warning: Character U+0100 in table 'X' has no Windows-1252 form, written as '?'!\n"
              "  at x.txt:11\n"
              "Warning: Bytes FF in table 'X' are no UTF-8 character, written as '?'!\n"
              "  at x.txt:11\n");
}

}  // namespace
