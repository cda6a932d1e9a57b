#pragma once
// What the PO tests share: entries given as 8-bit text, written through the PO writer, and
// random texts that reach every corner of gettext's layout.

#include "archive/TevChar.h"

#include <random>
#include <string>
#include <vector>

// Archive text of an 8-bit string as the compiler stores it: bytes widened with their sign.
std::vector<TevChar> archiveText(const std::string& sText);
// Archive text as 8-bit Windows-1252 text: the low byte of each code.
std::string narrowText(const TevChar* pText);

// One entry, its texts in Windows-1252.
struct PoTestEntry {
    std::string sContext;
    std::string sSource;
    std::string sTranslation;
    std::string sPrevious;
    std::string sComment;
    bool bFuzzy;
    bool bObsolete;
};

// Writes the entries as a PO file at sPath (table "MAIN"); the console's output in *psConsole.
void writePo(const std::string& sPath, const std::vector<PoTestEntry>& aEntries,
             const char* pszLanguage, std::string* psConsole = nullptr);

// Random text of words, blanks, punctuation, escapes and Windows-1252's accents and signs, of
// at most about nMaxChars bytes.
std::string randomText(std::mt19937& random, size_t nMaxChars);
