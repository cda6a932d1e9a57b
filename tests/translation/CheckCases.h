#pragma once
// The table of (game's text, translation, findings) that the checks of texts are tested by,
// and the helpers that run one case: shared by the table test and the cross-check with
// gettext's msgfmt.

#include "archive/TevChar.h"

#include <string>
#include <vector>

class CTextChecks;

struct CheckCase {
    const char* _pszGame;
    const char* _pszTrans;
    const char* _pszFindings;  // each finding's words after the label and table, one a line
};

const std::vector<CheckCase>& checkCases();

// The bytes of sText as 16-bit characters, each byte taken unsigned, without a 0 behind.
std::vector<TevChar> widen(const std::string& sText);

// Runs the checks on one pair and gives the findings as the table writes them.
std::string findingsOf(CTextChecks& checks, const std::string& sGame, const std::string& sTrans);
