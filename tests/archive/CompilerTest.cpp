// Source compiler: the text format's rules, its warnings, and the capacities that it checks.
#include "archive/TevFile.h"

#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "platform/TestHooks.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>


namespace {

// One value of a compiled table with the key that points at it.
struct Entry {
    // The key the table stores: the hash of a label name, or a number given directly for
    // hexadecimal labels and for text before the first label.
    UInt32 nKey;
    // The value's characters without its terminating zero, so two entries compare equal only if
    // their texts have the same length and characters.
    std::vector<TevChar> aValue;

    // Comparing the key as well as the text means an EXPECT_EQ on two vectors of entries checks
    // the order of the values, their texts and the key of each value together.
    bool operator==(const Entry& other) const {
        return nKey == other.nKey && aValue == other.aValue;
    }
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    char szKey[16];
    snprintf(szKey, sizeof(szKey), "0x%08X", entry.nKey);
    out << "{" << szKey << ", \"";
    for (TevChar c : entry.aValue) {
        if (c >= 0x20 && c < 0x7F) {
            out << static_cast<char>(c);
        } else {
            char szCode[16];
            snprintf(szCode, sizeof(szCode), "\\u%04X", static_cast<UInt16>(c));
            out << szCode;
        }
    }
    return out << "\"}";
}

// The source bytes as the compiler stores them: each byte widened with its sign.
std::vector<TevChar> widen(const std::string& sText) {
    std::vector<TevChar> aChars;
    for (char c : sText) {
        // The cast through signed char makes byte 0xE9 become -23 and then 0xFFE9 as a TevChar,
        // whatever the signedness of plain char. Without it, a platform with unsigned char would
        // give 0x00E9 and miss the compiler's values.
        aChars.push_back(static_cast<TevChar>(static_cast<signed char>(c)));
    }
    return aChars;
}

// Hashes the label with hashKeyName, which gives the compiler's key. The label must be passed as
// the compiler stores it, so source label [a] is expected as entry("A", ...).
Entry entry(const char* pszLabel, const std::string& sValue) {
    return Entry{hashKeyName(pszLabel), widen(sValue)};
}

// For keys that are not hashed from a name: hexadecimal labels such as [0x1234ABCD] and key 0 for
// text before the first label.
Entry keyEntry(UInt32 nKey, const std::string& sValue) {
    return Entry{nKey, widen(sValue)};
}

// The table's values in the order of its value store, each with the keys that point at it.
// Every key must point at the start of a value.
std::vector<Entry> tableEntries(const TevFile& file, int iTable) {
    std::vector<Entry> aEntries;
    const CDataArray* pData = file.getData(iTable);
    const CKeyArray* pKeys = file.getKeys(iTable);
    // The failure is recorded, but an empty list is still returned so that the caller's comparison
    // also fails instead of reading a null table.
    if (!pData || !pKeys) {
        ADD_FAILURE() << "no table " << iTable;
        return aEntries;
    }
    // The store's count of used characters may never exceed the capacity the compiler sized it
    // with.
    EXPECT_LE(pData->_nCount, pData->_nCapacity);
    UInt32 nKeysSeen = 0;
    UInt32 iPos = 0;
    // The store is read as zero-terminated values packed one after another, and each value's start
    // is where the previous terminator ends.
    while (iPos < pData->_nCount) {
        const TevChar* pValue = pData->_pData + iPos;
        UInt32 nChars = 0;
        while (pValue[nChars] != 0) {
            ++nChars;
        }
        // A key is matched by pointer identity, not by text, so two values with the same
        // characters still go to their own keys. Keys of one value come out in key-array order.
        for (UInt32 i = 0; i < pKeys->_nCount; ++i) {
            if (pKeys->_pKeys[i]._pValue == pValue) {
                aEntries.push_back(
                    Entry{pKeys->_pKeys[i]._nHash, std::vector<TevChar>(pValue, pValue + nChars)});
                ++nKeysSeen;
            }
        }
        // Steps over the text and its terminator. For example, with a store of "ab\0c\0" the
        // position goes 0, 3, 5.
        iPos += nChars + 1;
    }
    // The walk ends exactly at the count only if the last stored character is a value's
    // terminator.
    EXPECT_EQ(iPos, pData->_nCount);
    // Each key is counted once at most, when its pointer equals a value start. A key pointing into
    // the middle of a value, or outside the store, leaves this count short.
    EXPECT_EQ(nKeysSeen, pKeys->_nCount);
    // The key array must be sorted ascending by hash. Equal neighbours are allowed because a
    // repeated label gives several keys with one hash.
    for (UInt32 i = 1; i < pKeys->_nCount; ++i) {
        EXPECT_LE(pKeys->_pKeys[i - 1]._nHash, pKeys->_pKeys[i]._nHash) << "keys not sorted";
    }
    return aEntries;
}

// Counts overlapping matches, because each search resumes one character after the last hit. For
// example, "aaa" holds "aa" twice.
size_t countOf(const std::string& sText, const std::string& sPart) {
    size_t nCount = 0;
    for (size_t i = sText.find(sPart); i != std::string::npos; i = sText.find(sPart, i + 1)) {
        ++nCount;
    }
    return nCount;
}

// Each test compiles inside its own scratch folder, with the console captured.
class CompilerTest : public ::testing::Test {
protected:

    // Compiles sSource as a new table of _file; the result of readTableSource.
    bool compile(const std::string& sSource, const char* pszTable = "MAIN") {
        // Every compile overwrites the same source.txt in the scratch folder, and the location
        // lines in warnings then quote that name.
        writeWholeFile("source.txt", sSource);
        HANDLE hFile = _INVALID_HANDLE;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. If the open fails, readTableSource receives _INVALID_HANDLE, which the
        // null-handle test shows is reported and returns false.
        EXPECT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        // The path is set before reading, since the "  at source.txt:N" lines the tests look for
        // are printed during the read.
        _file.setSourcePath("source.txt");
        const bool bResult = _file.readTableSource(hFile, pszTable);
        CloseHandle(hFile);
        return bResult;
    }

    // Returns the captured console text, which grows over all compiles of one test unless the
    // capture is cleared.
    const std::string& console() const { return _capture.console(); }

    // Members are constructed in declaration order and destroyed in reverse, so the scratch folder
    // comes before the capture and the file and outlives them.
    ScratchWorkDir _scratch;
    OutputCapture _capture;
    // Each compile adds a new table to this one file, so a test that compiles twice sees tables 0
    // and 1.
    TevFile _file;
};

// A warning that a source must draw (its text, or the start of it), and the lines that the
// location lines right after it must name.
struct Warn {
    // Matched anywhere in the console, so it may be just a unique prefix of the full warning line.
    std::string sText;
    // The location lines expected directly below the warning, in order. A repeated label gives
    // two: the line of its first use and the line of the repeat.
    std::vector<UInt32> aLines;
};

// One source, the values it must give in file order, and the warnings it must print (each
// text once, and no other warning). The sort may report a hash collision more than once.
struct CompileCase {
    const char* pszName;
    std::string sSource;
    std::vector<Entry> aExpected;
    std::vector<Warn> aWarnings;
    // Set when the source repeats a label. The key sort then prints collision warnings, which are
    // left out of the warning count and are not matched against aWarnings.
    bool bCollision = false;
};

// Checks that sWarning stands once in sConsole and that its line is followed by one
// "  at source.txt:LINE" line for each of aLines.
void expectWarningAt(const std::string& sConsole, const Warn& warning) {
    // Exactly one occurrence is required, so a prefix shared by two different warnings would fail.
    // That is why each case's warning texts differ within the text they give.
    EXPECT_EQ(countOf(sConsole, warning.sText), 1u) << warning.sText << "\n" << sConsole;
    size_t nPos = sConsole.find(warning.sText);
    if (nPos == std::string::npos) {
        return;
    }
    // Moves to the newline that ends the warning line. Each expected location string begins with
    // that newline, so the comparison starts there.
    nPos = sConsole.find('\n', nPos);
    for (UInt32 nLine : warning.aLines) {
        const std::string sLocation = "\n  at source.txt:" + std::to_string(nLine) + "\n";
        EXPECT_EQ(sConsole.compare(nPos, sLocation.size(), sLocation), 0)
            << warning.sText << " at " << nLine << "\n" << sConsole;
        // Moves onto the newline that closes this location line, so the next location is compared
        // right after it. For example, "\n  at source.txt:3\n" is 19 characters and the position
        // advances 18.
        nPos += sLocation.size() - 1;
    }
}

// The UTF-16 bytes of a text, with or without its byte order mark.
std::string utf16(const std::u16string& sText, bool bBigEndian, bool bMark = true) {
    std::string sBytes;
    // The byte order mark U+FEFF is put in front when bMark is set, which is what the compiler's
    // UTF-16 detection is tested with.
    std::u16string sAll = bMark ? u"\uFEFF" + sText : sText;
    for (char16_t c : sAll) {
        const char cLow = static_cast<char>(c & 0xFF);
        const char cHigh = static_cast<char>(c >> 8);
        // Big-endian writes the high byte first. For example, U+00E9 becomes bytes E9 00 in
        // little-endian and 00 E9 in big-endian.
        sBytes += bBigEndian ? cHigh : cLow;
        sBytes += bBigEndian ? cLow : cHigh;
    }
    return sBytes;
}

// The warning about two lines glued into the word sWord in the text of label pszLabel.
std::string joined(const char* pszLabel, const std::string& sWord) {
    // Only the fixed start of the warning is built. The advice that follows the quoted word is not
    // matched, so one helper serves every join warning.
    return std::string("Warning: Two lines of the text of label '") + pszLabel +
           "' in table 'MAIN' join into the word '" + sWord + "'";
}

// The common prefix of every collision warning. It is used to count these warnings and to step
// over them when locating other warnings.
const char* const COLLISION_WARNING = "Warning: hash collision found for 0x";

// Seventy characters, longer than the 63 the compiler keeps of a label.
const std::string LONG_70 = std::string(70, 'L');

// Every warning line is followed by its location line; hash collision warnings, which the key
// sort prints, by the lines of the colliding keys once the sort is done.
void expectEveryWarningLocated(const std::string& sConsole) {
    // The location prefix that must start the line following every warning.
    const std::string sAt = "  at source.txt:";
    // Also visits the "Warning" inside each collision line. That line then skips the collision
    // lines that follow it, so it too must end at a location line.
    for (size_t nPos = sConsole.find("Warning"); nPos != std::string::npos;
         nPos = sConsole.find("Warning", nPos + 1)) {
        size_t nNext = sConsole.find('\n', nPos) + 1;
        // Collision warnings stand in a block, and the location lines of the colliding keys follow
        // the whole block. So the check skips to the first line that is not a collision warning.
        while (sConsole.compare(nNext, strlen(COLLISION_WARNING), COLLISION_WARNING) == 0) {
            nNext = sConsole.find('\n', nNext) + 1;
        }
        EXPECT_EQ(sConsole.compare(nNext, sAt.size(), sAt), 0)
            << "no location after " << sConsole.substr(nPos, 60) << "\n" << sConsole;
    }
}

std::vector<CompileCase> compileCases() {
    return {
        {"label and value", "[A]hello", {entry("A", "hello")}, {}},
        {"lines join with nothing between", "[A]\r\nline one\r\nline two\r\n",
         {entry("A", "line oneline two")}, {{joined("A", "oneline"), {2}}}},
        {"CR and LF dropped anywhere", "[A]a\rb\nc\r\n", {entry("A", "abc")},
         {{joined("A", "abc"), {1}}}},
        {"leading blanks dropped, a tab kept", "[A]   \t x", {entry("A", "\t x")}, {}},
        {"trailing blanks and tabs trimmed", "[A]x y \t \t\r\n[B]z  ",
         {entry("A", "x y"), entry("B", "z")}, {}},
        {"a lone tab stays", "[A]\t\t ", {entry("A", "\t")}, {}},
        {"value keeps its case", "[A]MiXeD case", {entry("A", "MiXeD case")}, {}},
        {"comments nest and leave their surroundings joined", "[A]ab {c{d}e} fg",
         {entry("A", "ab  fg")}, {}},
        {"comments between values and before the first label",
         "{ header { nested } }\r\n[A]x{note}\r\n[B]y\r\n{ trailer }",
         {entry("A", "x"), entry("B", "y")}, {}},
        {"comment inside a label", "[A{ comment }B]v", {entry("AB", "v")}, {}},
        {"label inside a comment acts as a label", "[A]x\r\n{\r\n[B]}y",
         {entry("A", "x"), entry("B", "y")},
         {{"Warning: Label 'B' in table 'MAIN' stands inside a comment, the text after it is "
           "stored under it!",
           {3}}}},
        {"label inside a comment without text is part of the comment",
         "{ tevtool [16-bit] build }\r\n[A]x", {entry("A", "x")}, {}},
        {"label directly followed by a label gives no key", "[A]\r\n[B]y", {entry("B", "y")},
         {{"Warning: Label 'A' in table 'MAIN' has no text, no key is stored for it!", {1}}}},
        {"label with only blanks and a comment as text", "[A]x\n[B]  {none}  \n[C]z",
         {entry("A", "x"), entry("C", "z")},
         {{"Warning: Label 'B' in table 'MAIN' has no text", {2}}}},
        {"last label without text", "[A]x\n\n[B]\n", {entry("A", "x")},
         {{"Warning: Label 'B' in table 'MAIN' has no text", {3}}}},
        {"file ending inside a label", "[A]x\n[B", {entry("A", "x")},
         {{"Warning: Label 'B' in table 'MAIN' is not closed at the end of the file, it gives "
           "no key!",
           {2}}}},
        {"comment open at the end of the file", "[A]x\r\n{ note\r\n[B]y\r\nz",
         {entry("A", "x")},
         {{"Warning: Comment in table 'MAIN' is not closed, it takes in the rest of the file "
           "(3 lines, 15 bytes)!",
           {2}}}},
        {"text before the first label goes under key 0", "pre\ntext[A]x",
         {keyEntry(0, "pretext"), entry("A", "x")},
         {{"Warning: Text before the first label of table 'MAIN' is stored under the key "
           "0x00000000!",
           {1}},
          {joined("", "pretext"), {1}}}},
        {"byte order mark before the first label", "\xEF\xBB\xBF[A]x",
         {keyEntry(0, "\xEF\xBB\xBF"), entry("A", "x")},
         {{"Warning: Source of table 'MAIN' looks like UTF-8 text, but sources are read as "
           "Windows-1252: give --utf8 to read it as UTF-8!",
           {1}},
          {"Warning: Text before the first label of table 'MAIN'", {1}}}},
        {"UTF-8 accents without --utf8", "[A]plain\n[B]caf\xC3\xA9",
         {entry("A", "plain"), entry("B", "caf\xC3\xA9")},
         {{"Warning: Source of table 'MAIN' looks like UTF-8 text", {2}}}},
        {"Windows-1252 accents draw no warning", "[A]caf\xE9 \x80 \xC3", 
         {entry("A", "caf\xE9 \x80 \xC3")}, {}},
        {"text without any label is dropped", "\n  just some text", {},
         {{"Warning: Text in table 'MAIN' stands before any label and is left out!", {2}}}},
        {"comment-only file", "{ only { a } comment }", {}, {}},
        {"label upper-cased, blanks and high bytes kept", "[a b\xE9]v",
         {Entry{hashKeyName("A B\xE9"), widen("v")}}, {}},
        {"bytes 0x80-0xFF widened with their sign", "[A]\xE9\x80\xFF",
         {Entry{hashKeyName("A"), {static_cast<TevChar>(0xFFE9), static_cast<TevChar>(0xFF80),
                                   static_cast<TevChar>(0xFFFF)}}},
         {}},
        // Found by the source fuzz target: the empty value had a key, which a decompilation
        // wrote as a label that compiled back into nothing.
        {"a NUL byte first leaves the value empty, without a key",
         std::string("\0\xFF\n[A]\0x\n[B]e\n[C]\0", 18), {entry("B", "e")},
         {{"Warning: NUL byte in the text of label '' in table 'MAIN' ends the text there!", {1}},
          {"Warning: NUL byte in the text of label 'A' in table 'MAIN' ends the text there!", {2}},
          {"Warning: NUL byte in the text of label 'C' in table 'MAIN' ends the text there!",
           {4}}}},
        {"a NUL byte ends the value", std::string("[A]ab\n\0cd[B]e", 13),
         {entry("A", "ab"), entry("B", "e")},
         {{"Warning: NUL byte in the text of label 'A' in table 'MAIN' ends the text there!",
           {2}},
          {"Warning: Label 'B' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label 'A'!",
           {2}}}},
        {"a NUL byte in a label is passed over", std::string("[AB\0CDEFG]v", 11),
         {entry("ABCDEFG", "v")}, {}},
        {"hexadecimal label", "[0x1234ABCD]v[0xab]w[0X00000000]z",
         {keyEntry(0x1234ABCD, "v"), keyEntry(0xAB, "w"), keyEntry(0, "z")},
         {{"Warning: Label '0xab' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label '0X1234ABCD'!",
           {1}},
          {"Warning: Label '0X00000000' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label '0XAB'!",
           {1}}}},
        {"hexadecimal label read up to its first other character", "[0x12ZZ]v",
         {keyEntry(0x12, "v")}, {}},
        {"leading zeros of a hexadecimal label", "[0x0000000012345678]v",
         {keyEntry(0x12345678, "v")}, {}},
        {"hexadecimal label beyond 32 bits is left out", "[A]a\n[0x123456789]v[B]w",
         {entry("A", "a"), entry("B", "w")},
         {{"Warning: Label '0X123456789' does not fit a 32-bit key", {2}},
          {"Warning: Label 'B' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label '0X123456789'!",
           {2}}}},
        {"empty label", "[]v[B]w", {Entry{0xFFFFFFFFu, widen("v")}, entry("B", "w")},
         {{"Warning: Label 'B' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label ''!",
           {1}}}},
        {"text of an empty label that ends the file is not stored", "[B]w\n[]v",
         {entry("B", "w")},
         {{"Warning: The text of the empty label '[]' at the end of table 'MAIN' is not "
           "stored!",
           {2}}}},
        {"a label of 7 characters draws no warning", "[ABCDEFG]v", {entry("ABCDEFG", "v")}, {}},
        {"a label of 8 characters draws the warning", "\n[ABCDEFGH]v",
         {entry("ABCDEFGH", "v")}, {{"Warning: Label 'ABCDEFGH' is too long!", {2}}}},
        {"a label of 70 characters counts with its first 63", "[" + LONG_70 + "]v",
         {entry(std::string(63, 'L').c_str(), "v")},
         {{"Warning: Label '" + std::string(63, 'L') + "' is too long!", {1}}}},
        {"the same label twice gives both values", "[A]one\n[B]two\n[a]three",
         {entry("A", "one"), entry("B", "two"), entry("A", "three")},
         {{"Warning: Label 'A' stands twice in table 'MAIN', both texts are stored under one "
           "key!",
           {1, 3}}},
         true},
        {"value of 1023 characters stored whole", "[A]" + std::string(1023, 'v'),
         {entry("A", std::string(1023, 'v'))}, {}},
        {"value of 1024 characters cut to 1023 with one warning",
         "[A]\n" + std::string(1024, 'v') + "[B]w",
         {entry("A", std::string(1023, 'v')), entry("B", "w")},
         {{"Warning: too long value for key 'A'!", {2}},
          {"Warning: Label 'B' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label 'A'!",
           {2}}}},
        {"much longer value warns once", "[A]" + std::string(3000, 'v'),
         {entry("A", std::string(1023, 'v'))}, {{"Warning: too long value for key 'A'!", {1}}}},
        {"blanks before a long value do not count", "[A]" + std::string(5, ' ') +
             std::string(1023, 'v'),
         {entry("A", std::string(1023, 'v'))}, {}},
        {"a value reaching its limit after a line end", "[A]x\r\n" + std::string(1030, 'v'),
         {entry("A", "x" + std::string(1022, 'v'))},
         {{"Warning: too long value for key 'A'!", {1}},
          {joined("A", "x" + std::string(39, 'v')), {1}}}},
        {"a long value after blank lines starts at its first character",
         "[A]\n  \n  " + std::string(1024, 'v') + "[B]w",
         {entry("A", std::string(1023, 'v')), entry("B", "w")},
         {{"Warning: too long value for key 'A'!", {3}},
          {"Warning: Label 'B' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label 'A'!",
           {3}}}},
        {"a NUL as the 1023rd character, then one more",
         "[A]" + std::string(1022, 'v') + std::string("\0w", 2),
         {entry("A", std::string(1022, 'v'))},
         {{"Warning: NUL byte in the text of label 'A' in table 'MAIN' ends the text there!", {1}},
          {"Warning: too long value for key 'A'!", {1}}}},
        {"a NUL past the 1023rd character draws no NUL warning",
         "[A]" + std::string(1023, 'v') + std::string("\0", 1),
         {entry("A", std::string(1023, 'v'))}, {{"Warning: too long value for key 'A'!", {1}}}},
        {"line ends inside a comment and a label count their lines", "{a\nb\r\n}[A\nB]v\n[C]",
         {entry("A\nB", "v")},
         {{"Warning: Label 'C' in table 'MAIN' has no text, no key is stored for it!", {5}},
          {"Warning: Label 'A\\nB' in table 'MAIN' holds a line break: is its ']' missing?",
           {3}}}},
        {"stray ']' in value text is dropped", "[A]a\nb]", {entry("A", "ab")},
         {{"Warning: stray ']' in table 'MAIN' after label 'A', dropped!", {2}},
          {joined("A", "ab"), {1}}}},
        {"stray '}' in value text is dropped", "}[A]a\n}b[B]c",
         {entry("A", "ab"), entry("B", "c")},
         {{"Warning: stray '}' in table 'MAIN' after label '', dropped!", {1}},
          {"Warning: stray '}' in table 'MAIN' after label 'A', dropped!", {2}},
          {"Warning: Label 'B' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label 'A'!",
           {2}}}},
        {"14 nested comments fit", std::string(14, '{') + "x" + std::string(14, '}') + "[A]v",
         {entry("A", "v")}, {}},
        {"the 15th nested opener is dropped", std::string(15, '{') + "x" +
             std::string(15, '}') + "[A]v",
         {entry("A", "v")},
         {{"Warning: '{' nested too deeply in table 'MAIN' after label ''", {1}}}},
        // The mistakes a translator makes: each is warned about at the line where it stands.
        {"a missing ']' is warned about at the line of its '['",
         "[A]\r\nalpha\r\n\r\n[B\r\nbeta\r\n\r\n[C]gamma\r\n[D]delta\r\n",
         {entry("A", "alpha")},
         {{"Warning: Label 'B\\nbeta\\n\\n' in table 'MAIN' holds a line break: is its ']' "
           "missing? The text up to the next ']' is lost!",
           {4}},
          {"Warning: Label 'B\\nbeta\\n\\n' in table 'MAIN' is not closed at the end of the "
           "file, it gives no key!",
           {4}}}},
        {"a label that holds a line break is quoted with at most 40 characters",
         "[A\n" + std::string(50, 'x') + "]v",
         {Entry{hashKeyName(("A\n" + std::string(50, 'X')).substr(0, 63).c_str()), widen("v")}},
         {{"Warning: Label 'A\\n" + std::string(38, 'x') + "...' in table 'MAIN' holds a line "
           "break",
           {1}}}},
        {"a label still open at the next '['", "[A]x\n[B y [C]z\n]w",
         {entry("A", "x"), entry("CZ\n", "w")},
         {{"Warning: Label 'B y ' in table 'MAIN' is still open at the next '[': is its ']' "
           "missing?",
           {2}}}},
        {"a label inside a line of text splits it", "[PRIX]Prix [promo] 5 euros\r\n",
         {entry("PRIX", "Prix"), entry("PROMO", "5 euros")},
         {{"Warning: Label 'promo' in table 'MAIN' does not start a line: it splits the text, "
           "the part before it stays with label 'PRIX'!",
           {1}}}},
        {"blanks and comments before a label are no text", "[A]x\n \t{ note }  [B]y\n[C]{c}[D]z",
         {entry("A", "x"), entry("B", "y"), entry("D", "z")},
         {{"Warning: Label 'C' in table 'MAIN' has no text", {3}}}},
        {"two lines glued into one word", "[T]un\r\navant\r\nque\r\n[U]avant \r\nque",
         {entry("T", "unavantque"), entry("U", "avant que")},
         {{"Warning: Two lines of the text of label 'T' in table 'MAIN' join into the word "
           "'unavant': end the first line with a blank if these are two words!",
           {1}},
          {"Warning: Two lines of the text of label 'T' in table 'MAIN' join into the word "
           "'unavantque'",
           {2}}}},
        {"a join across a blank line warns once, a join at a digit not at all",
         "[T]caf\xE9\n\n\xE9t\xE9\n[U]page\n2",
         {entry("T", "caf\xE9\xE9t\xE9"), entry("U", "page2")},
         {{"Warning: Two lines of the text of label 'T' in table 'MAIN' join into the word "
           "'caf\xE9\xE9t\xE9'",
           {1}}}},
        {"UTF-16 little-endian with its mark reads as its Windows-1252 twin",
         utf16(u"[A]caf\u00E9\r\n[B]\u20AC 5\r\n", false),
         {entry("A", "caf\xE9"), entry("B", "\x80 5")}, {}},
        {"UTF-16 big-endian with its mark reads as its Windows-1252 twin",
         utf16(u"[A]caf\u00E9\r\n[B]\u20AC 5\r\n", true),
         {entry("A", "caf\xE9"), entry("B", "\x80 5")}, {}},
        {"a UTF-16 character without a Windows-1252 form",
         utf16(u"[A]x\r\n[B]\u4E2D\r\n", false), {entry("A", "x"), entry("B", "?")},
         {{"Warning: Character U+4E2D in table 'MAIN' has no Windows-1252 form", {2}}}},
        {"UTF-16 without its mark draws one warning and is left out",
         utf16(u"[A]caf\u00E9\r\n[B]x\r\n", false, false), {},
         {{"Warning: Text of table 'MAIN' looks like UTF-16 without a byte order mark and is "
           "left out: save it as UTF-16 with a byte order mark, as UTF-8 (and give --utf8) or "
           "as Windows-1252!",
           {1}}}},
        {"a label nested too deeply is dropped with its text",
         "[A]v" + std::string(14, '{') + "\n[B]" + std::string(14, '}') + "w",
         {entry("A", "vw")},
         {{"Warning: '[' nested too deeply in table 'MAIN' after label 'A'", {2}}}},
    };
}

// Runs every case through the same checks: one table; the expected values; each listed warning,
// once and located; a location line after every warning; collisions only where flagged; no
// unlisted warning; and a console starting with the Compiling line.
TEST_F(CompilerTest, SourceRules) {
    for (const CompileCase& test : compileCases()) {
        SCOPED_TRACE(test.pszName);
        // The capture is shared by all cases in the loop, so it is cleared to keep one case's
        // warnings out of the next.
        _capture.clear();
        // A local file, not the fixture's, so each case starts with no tables and its table is
        // index 0.
        TevFile file;
        writeWholeFile("source.txt", test.sSource);
        HANDLE hFile = _INVALID_HANDLE;
        // A failed ASSERT here ends the whole test, not only this case.
        ASSERT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        file.setSourcePath("source.txt");
        EXPECT_TRUE(file.readTableSource(hFile, "MAIN"));
        CloseHandle(hFile);
        // The source always yields one table, even when it holds no values.
        ASSERT_EQ(file.getTableCount(), 1);
        EXPECT_EQ(tableEntries(file, 0), test.aExpected);
        for (const Warn& warning : test.aWarnings) {
            expectWarningAt(console(), warning);
        }
        expectEveryWarningLocated(console());
        // Each collision line holds "Warning" once, in its prefix. Subtracting these leaves
        // exactly the other warnings, which must number as many as the case lists, so any unlisted
        // warning fails.
        const size_t nCollisions = countOf(console(), COLLISION_WARNING);
        EXPECT_EQ(nCollisions > 0, test.bCollision) << console();
        EXPECT_EQ(countOf(console(), "Warning") - nCollisions, test.aWarnings.size())
            << console();
        // rfind with start position 0 only tests whether the console begins with this text.
        EXPECT_EQ(console().rfind("Compiling MAIN\n", 0), 0u) << console();
    }
}

// Each repetition of a label is named with the line of its first use and its own.
TEST_F(CompilerTest, ALabelThriceDrawsTheDuplicateWarningTwice) {
    EXPECT_TRUE(compile("[A]1\n[B]2\n[a]3\n{ again }\n[A]4\n"));
    const std::string sWarning =
        "Warning: Label 'A' stands twice in table 'MAIN', both texts are stored under one key!\n";
    EXPECT_EQ(countOf(console(), sWarning), 2u) << console();
    // Each repeat gives its own warning block, naming first the line of the first use (1) and then
    // its own line (3, then 5), in source order.
    EXPECT_NE(console().find(sWarning + "  at source.txt:1\n  at source.txt:3\n" + sWarning +
                             "  at source.txt:1\n  at source.txt:5\n"),
              std::string::npos)
        << console();
    // All three values under A are kept, in source order, each pointed at by its own key.
    EXPECT_EQ(tableEntries(_file, 0),
              (std::vector<Entry>{entry("A", "1"), entry("B", "2"), entry("A", "3"),
                                  entry("A", "4")}));
}

TEST_F(CompilerTest, EmptyFileGivesNamedTableWithoutKeys) {
    EXPECT_TRUE(compile(""));
    EXPECT_EQ(console(),
              "Compiling MAIN\nWarning: Source of table 'MAIN' is empty!\n  at source.txt:1\n");
    ASSERT_EQ(_file.getTableCount(), 1);
    EXPECT_STREQ(_file.getTable(0)->_szName, "MAIN");
    // A table without values still gets a name, offset 0 and empty key and value arrays.
    EXPECT_EQ(_file.getTable(0)->_nOffset, 0u);
    EXPECT_EQ(_file.getKeys(0)->_nCount, 0u);
    EXPECT_EQ(_file.getData(0)->_nCount, 0u);
    // No label was read, so the key database stays empty.
    EXPECT_EQ(_file.getKeyDatabase()->getKeyCount(), 0u);
}

TEST_F(CompilerTest, LabelsEnterTheKeyDatabaseButHexLabelsDoNot) {
    // The database records label names even where no key results: [first] has no text, [Third]
    // sits inside a comment, and the final [] ends the file. The repeated [first] is counted once,
    // and [0x1234] adds no name, which gives four names.
    EXPECT_TRUE(compile("[first][Second]value{[Third]}[0x1234]x[first]again[]"));
    KeyDatabase* pKeys = _file.getKeyDatabase();
    EXPECT_EQ(pKeys->getKeyCount(), 4u);
    EXPECT_STREQ(pKeys->getKeyName(hashKeyName("FIRST")), "FIRST");
    EXPECT_STREQ(pKeys->getKeyName(hashKeyName("SECOND")), "SECOND");
    EXPECT_STREQ(pKeys->getKeyName(hashKeyName("THIRD")), "THIRD");
    // The empty label's key is 0xFFFFFFFF, and its recorded name is the empty string.
    EXPECT_STREQ(pKeys->getKeyName(0xFFFFFFFFu), "");
    // A hexadecimal label is a key number, not a name, so the database has no entry for it.
    EXPECT_EQ(pKeys->getKeyName(0x1234), nullptr);
}

TEST_F(CompilerTest, TableNamesAreKeptAsGivenAndNeverMerged) {
    // Two tables named MAIN stay separate, and the seven-character name is kept in lower case,
    // unlike labels, which are upper-cased.
    EXPECT_TRUE(compile("[A]1", "MAIN"));
    EXPECT_TRUE(compile("[A]2", "abcdefg"));
    EXPECT_TRUE(compile("[A]3", "MAIN"));
    ASSERT_EQ(_file.getTableCount(), 3);
    EXPECT_STREQ(_file.getTable(0)->_szName, "MAIN");
    EXPECT_STREQ(_file.getTable(1)->_szName, "abcdefg");
    EXPECT_STREQ(_file.getTable(2)->_szName, "MAIN");
    // The third table holds only the value compiled into it, not those of the earlier MAIN.
    EXPECT_EQ(tableEntries(_file, 2), std::vector<Entry>{entry("A", "3")});
}

TEST_F(CompilerTest, TooLongTableNameIsLeftOut) {
    // An eight-character table name is refused, yet readTableSource still returns true; no table
    // is added.
    EXPECT_TRUE(compile("[A]1", "ABCDEFGH"));
    EXPECT_EQ(_file.getTableCount(), 0);
    EXPECT_NE(console().find("ABCDEFGH"), std::string::npos) << console();
    EXPECT_NE(console().find("Warning"), std::string::npos) << console();
    EXPECT_NE(console().find("left out!\n  at source.txt:1\n"), std::string::npos) << console();
}

TEST_F(CompilerTest, TheTwoHundredFirstTableIsLeftOut) {
    // The source is written once and reopened for each of the 201 compiles, named T0 to T200.
    writeWholeFile("source.txt", "[A]v");
    for (int i = 0; i < 201; ++i) {
        const std::string sName = "T" + std::to_string(i);
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
        // Returns true for every compile, including the one whose table is refused.
        EXPECT_TRUE(_file.readTableSource(hFile, sName.c_str()));
        CloseHandle(hFile);
    }
    // These checks hold together only with a limit of 200 tables: T0 to T199 fit, and T200 draws
    // the one warning, which quotes its name.
    EXPECT_EQ(_file.getTableCount(), TEV_MAX_TABLES);
    EXPECT_EQ(countOf(console(), "Warning"), 1u);
    EXPECT_NE(console().find("'T200'"), std::string::npos) << console();
}

// The key array holds 20000 keys; the values of further labels are left out, one warning each.
TEST_F(CompilerTest, KeysBeyondTheTableCapacityAreLeftOut) {
    std::string sSource;
    for (int i = 0; i < TEV_MAX_TABLE_KEYS + 2; ++i) {
        // The decimal digits of i are read as hexadecimal after "0x", so every label gives a
        // different key. For example, i = 20000 gives key 0x20000, quoted as '0X20000' once
        // upper-cased.
        sSource += "[0x" + std::to_string(i) + "]v\r\n";
    }
    EXPECT_TRUE(compile(sSource));
    const CKeyArray* pKeys = _file.getKeys(0);
    ASSERT_NE(pKeys, nullptr);
    // Labels 0 to 20001 make 20002 keys. The first 20000 fill the key array, and the last two are
    // refused.
    EXPECT_EQ(pKeys->_nCount, static_cast<UInt32>(TEV_MAX_TABLE_KEYS));
    // Only the two refused labels warn. The output on failure is cut to 2000 characters because
    // the source is long.
    EXPECT_EQ(countOf(console(), "Warning"), 2u) << console().substr(0, 2000);
    EXPECT_NE(console().find("Warning: Table 'MAIN' is full (20000 keys), the value of label "
                             "'0X20000' is left out!"),
              std::string::npos);
    EXPECT_NE(console().find("label '0X20001' is left out!"), std::string::npos);
}

TEST_F(CompilerTest, ExactlyTwentyThousandKeysFitWithoutWarning) {
    std::string sSource;
    // Labels K0 to K19999, each holding its own number as text, fill the key array exactly.
    for (int i = 0; i < TEV_MAX_TABLE_KEYS; ++i) {
        sSource += "[K" + std::to_string(i) + "]" + std::to_string(i) + "\r\n";
    }
    EXPECT_TRUE(compile(sSource));
    EXPECT_EQ(_file.getKeys(0)->_nCount, static_cast<UInt32>(TEV_MAX_TABLE_KEYS));
    EXPECT_EQ(console().find("Warning"), std::string::npos);
    bool bFound = false;
    // Looks the last label up by name in the sorted key array. Its value must start with the five
    // characters "19999".
    const KeyEntry* pKey = _file.getKeys(0)->Search("K19999", &bFound);
    ASSERT_TRUE(bFound);
    EXPECT_EQ(std::vector<TevChar>(pKey->_pValue, pKey->_pValue + 5), widen("19999"));
}

// The densest sources that the value store has to hold: every byte a value character or the
// '[' of a label. The store is sized from the file and must never run over.
TEST_F(CompilerTest, ValueStoreHoldsTheDensestSources) {
    // Sources in which every byte is a value character or a '['. For example, "x" needs 2
    // characters (x and its terminator), and the capacity of size + 1 gives exactly 2.
    const std::string aSources[] = {"x", "xy[]z", "a[]b[]c[]d[]e", "x[", "[][][]x"};
    for (const std::string& sSource : aSources) {
        SCOPED_TRACE(sSource);
        TevFile file;
        writeWholeFile("dense.txt", sSource);
        HANDLE hFile = _INVALID_HANDLE;
        ASSERT_EQ(openFileHandle(&hFile, "dense.txt", FILE_MODE_READ), 0u);
        EXPECT_TRUE(file.readTableSource(hFile, "MAIN"));
        CloseHandle(hFile);
        const CDataArray* pData = file.getData(0);
        // The capacity follows only from the file size, never from its content.
        EXPECT_EQ(pData->_nCapacity, sSource.size() + 1);
        EXPECT_LE(pData->_nCount, pData->_nCapacity);
    }
}

TEST_F(CompilerTest, NullHandleIsReportedAndNothingIsRead) {
    // Records the reports raised during the call. Exactly one is expected, naming the failed
    // condition and the method.
    ReportRecorder recorder(IDCONTINUE);
    // A null handle gives false and adds no table.
    EXPECT_FALSE(_file.readTableSource(_INVALID_HANDLE, "MAIN"));
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_TRUE(recorder.saw("hFile != _INVALID_HANDLE"));
    EXPECT_TRUE(recorder.saw("TevFile::readTableSource"));
    EXPECT_EQ(_file.getTableCount(), 0);
}

TEST_F(CompilerTest, NullTableNameIsReported) {
    ReportRecorder recorder(IDCONTINUE);
    writeWholeFile("source.txt", "[A]v");
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
    // A null table name is refused the same way: false, one report naming the argument, and no
    // table.
    EXPECT_FALSE(_file.readTableSource(hFile, nullptr));
    CloseHandle(hFile);
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_TRUE(recorder.saw("pszTable"));
    EXPECT_EQ(_file.getTableCount(), 0);
}

// Fault hook: every read fails with ERROR_READ_FAULT, and every other operation is given 0.
DWORD failReads(PlatformOp eOp) {
    return eOp == PLATFORM_OP_READ ? ERROR_READ_FAULT : 0;
}

TEST_F(CompilerTest, FailedReadIsAnErrorAndTheTableStaysEmpty) {
    SKIP_WITHOUT_FAULT_HOOK();
    writeWholeFile("source.txt", "[A]v");
    HANDLE hFile = _INVALID_HANDLE;
    ASSERT_EQ(openFileHandle(&hFile, "source.txt", FILE_MODE_READ), 0u);
    // Installed after the open succeeds, so only the read fails. It is reset right after the call
    // because g_PlatformHooks is global and would otherwise affect later tests.
    g_PlatformHooks.pfnFault = &failReads;
    EXPECT_FALSE(_file.readTableSource(hFile, "MAIN"));
    g_PlatformHooks.pfnFault = nullptr;
    CloseHandle(hFile);
    // The source "[A]v" is 4 bytes, and none of them was read.
    EXPECT_NE(console().find(" Error: Failed to read the source of table 'MAIN' (0 of 4 bytes)!"),
              std::string::npos)
        << console();
    // The table is still added, but it holds no keys.
    ASSERT_EQ(_file.getTableCount(), 1);
    EXPECT_EQ(_file.getKeys(0)->_nCount, 0u);
}

}  // namespace

namespace {

// The line of each value's label, kept when asked for, is found from the value after the
// compilation; a value without a label (text before the first one) gives its text's line.
TEST_F(CompilerTest, KeptLinesNameEachValuesLabel) {
    // Line tracking must be switched on before compiling, or getSourceLine finds nothing, as the
    // next test shows.
    _file.keepSourceLines();
    ASSERT_TRUE(compile("lead\r\n{ note\r\n}\r\n[A]x\r\n\r\n[B]\r\ny\r\n[C][D]z"));
    ASSERT_TRUE(compile("[E]w", "OTHER"));
    const struct {
        int iTable;
        const char* pszLabel;
        UInt32 nLine;
    } aExpected[] = {{0, "A", 4}, {0, "B", 6}, {0, "D", 8}, {1, "E", 1}};
    for (const auto& expected : aExpected) {
        bool bFound = false;
        const KeyEntry* pKey = _file.getKeys(expected.iTable)->Search(expected.pszLabel, &bFound);
        ASSERT_NE(pKey, nullptr) << expected.pszLabel;
        const char* pszPath = nullptr;
        UInt32 nLine = 0;
        EXPECT_TRUE(_file.getSourceLine(pKey->_pValue, &pszPath, &nLine)) << expected.pszLabel;
        EXPECT_EQ(nLine, expected.nLine) << expected.pszLabel;
        EXPECT_STREQ(pszPath, "source.txt");
    }
    const KeyEntry* pLead = nullptr;
    // Finds the key with hash 0, which holds the text before the first label; the loop keeps the
    // last such key.
    for (UInt32 i = 0; i < _file.getKeys(0)->_nCount; ++i) {
        pLead = _file.getKeys(0)->_pKeys[i]._nHash == 0 ? &_file.getKeys(0)->_pKeys[i] : pLead;
    }
    const char* pszPath = nullptr;
    UInt32 nLine = 0;
    ASSERT_NE(pLead, nullptr);
    EXPECT_TRUE(_file.getSourceLine(pLead->_pValue, &pszPath, &nLine));
    EXPECT_EQ(nLine, 1u);
    // A value that is not in any table's store has no kept line.
    const TevChar aElsewhere[] = {'x', 0};
    EXPECT_FALSE(_file.getSourceLine(aElsewhere, &pszPath, &nLine));
    // The previous call set the path to "source.txt", so this check shows that a failed lookup
    // sets it back to null.
    EXPECT_EQ(pszPath, nullptr);
}

TEST_F(CompilerTest, NoLinesAreKeptUnlessAsked) {
    ASSERT_TRUE(compile("[A]x"));
    bool bFound = false;
    const KeyEntry* pKey = _file.getKeys(0)->Search("A", &bFound);
    ASSERT_NE(pKey, nullptr);
    const char* pszPath = nullptr;
    UInt32 nLine = 0;
    // Without keepSourceLines, even a value compiled from the file has no line.
    EXPECT_FALSE(_file.getSourceLine(pKey->_pValue, &pszPath, &nLine));
}

}  // namespace
