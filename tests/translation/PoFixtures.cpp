// The PO tests' shared fixtures.
#include "tests/translation/PoFixtures.h"

#include "core/FileAccess.h"
#include "core/FileWriter.h"
#include "translation/PoWriter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// Archive text of an 8-bit string as the compiler stores it: bytes widened with their sign.
std::vector<TevChar> archiveText(const std::string& sText) {
    std::vector<TevChar> aText;
    for (char c : sText) {
        // Casting through signed char first makes any byte of 0x80 or above negative before
        // widening, so 0xE9 is stored as -23 converted to TevChar rather than as 0xE9;
        // narrowText's low-byte mask gives 0xE9 back either way.
        aText.push_back(static_cast<TevChar>(static_cast<signed char>(c)));
    }
    // The terminating 0 stays in the vector, so data() is a NUL-ended text and the text's length
    // is size() - 1; a NUL inside sText ends the text early for anyone reading data().
    aText.push_back(0);
    return aText;
}


// Writes the entries (Windows-1252 texts) as a PO file at sPath; the warnings in *psConsole.
void writePo(const std::string& sPath, const std::vector<PoTestEntry>& aEntries,
             const char* pszLanguage, std::string* psConsole) {
    // Capturing here collects every warning the writer prints while this file is written, so
    // *psConsole holds them.
    OutputCapture output;
    HANDLE hFile = nullptr;
    // ASSERT_EQ in a void function returns at once on failure, so no file is written and
    // *psConsole is left as it was.
    ASSERT_EQ(openPathHandle(&hFile, sPath.c_str(), FILE_MODE_WRITE), 0u);
    CFileWriter out(hFile, sPath.c_str());
    CPoWriter writer;
    writer.start(&out, "MAIN");
    writer.writeHeader(pszLanguage);
    for (const PoTestEntry& test : aEntries) {
        std::vector<TevChar> aSource = archiveText(test.sSource);
        std::vector<TevChar> aTranslation = archiveText(test.sTranslation);
        std::vector<TevChar> aPrevious = archiveText(test.sPrevious);
        // Value-initialising zeroes every field that is not set below.
        PoEntry entry = {};
        // Empty comment, translation and previous texts are passed as null pointers, so an empty
        // field counts as absent and not as an empty text; the context is passed even when empty.
        entry.pszComment = test.sComment.empty() ? nullptr : test.sComment.c_str();
        entry.pszContext = test.sContext.c_str();
        entry.pszSource = aSource.data();
        entry.pszTranslation = test.sTranslation.empty() ? nullptr : aTranslation.data();
        entry.pszPrevious = test.sPrevious.empty() ? nullptr : aPrevious.data();
        entry.bFuzzy = test.bFuzzy;
        entry.bObsolete = test.bObsolete;
        // The pointers refer to this iteration's vectors and to the caller's strings, so they stay
        // valid only until this call returns.
        writer.writeEntry(entry);
    }
    // The console is read only after Close, so warnings given while the file is closed reach
    // *psConsole too.
    EXPECT_TRUE(out.Close());
    if (psConsole) {
        *psConsole = output.console();
    }
}

// Random text of words, blanks, punctuation, escapes and Windows-1252's accents and signs.
std::string randomText(std::mt19937& random, size_t nMaxChars) {
    static const char* const s_apszPieces[] = {
        "a",  "word", "Harbour", "mail", "sacks", " ",  " ",    "  ", ",",  ".",  "!",  "?",
        "-",  "--",   "/",       ":",    ";",     "(",  ")",    "[",  "]",  "{",  "}",  "\"",
        "'",  "\\",   "\n",      "\t",   "\r",    "%d", "%s",   "$",  "+",  "12", "3.5", "|",
        "\x80", "\x85", "\x91", "\x92", "\x93", "\x94", "\x96", "\x97", "\xA0", "\xA1", "\xA2",
        "\xA3", "\xAB", "\xAD", "\xB0", "\xB1", "\xB4", "\xBB", "\xBF", "\xE9", "\xFC", "\xD7",
        "\x01", "\x1B", "\x81", "\x7F", "#",    "<b>",  "</b>", "~",  "=",  "*",  "&",  "@",
        "^",  "_",    "`",       "\xA7", "\x89", "\x8B", "\x9B", "\x99", "\x95", "\xB2",
        "\a", "\b", "\f", "\v",
    };
    const size_t nPieces = sizeof(s_apszPieces) / sizeof(s_apszPieces[0]);
    std::string sText;
    // The target length is drawn first and whole pieces are added until it is reached, so the last
    // piece can overrun it: with a target of 60 and 59 bytes written, a four-byte piece makes 63
    // bytes; a target of 0 gives an empty text.
    const size_t nTarget = std::uniform_int_distribution<size_t>(0, nMaxChars)(random);
    while (sText.size() < nTarget) {
        // Each piece is equally likely, whatever its length.
        sText += s_apszPieces[std::uniform_int_distribution<size_t>(0, nPieces - 1)(random)];
    }
    return sText;
}


std::string narrowText(const TevChar* pText) {
    std::string s;
    // pText must not be null and must end with a 0; for a text made by archiveText, keeping the
    // low byte gives back the original 8-bit string.
    for (; *pText; ++pText) {
        s += static_cast<char>(*pText & 0xFF);
    }
    return s;
}
