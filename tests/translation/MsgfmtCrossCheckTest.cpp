// The printf checks against gettext's own: every pair of the case table and every pair of the
// machine's message catalogues (turned back into PO text by msgunfmt) is checked by the tool
// and, marked c-format, by msgfmt --check-format. The two must agree on which pairs are
// faulty, but for the differences of definition counted and explained below.
#include "translation/TextChecks.h"

#include "tests/support/TestSupport.h"
#include "tests/translation/CheckCases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Pair {
    std::string _sGame;
    std::string _sTrans;
    std::string _sOrigin;
};

// The oracle runs through a POSIX shell; the Windows build has none to run it with.
#ifdef _WIN32
bool hasProgram(const char*) {
    return false;
}

std::string runCommand(const std::string&) {
    return std::string();
}
#else
bool hasProgram(const char* pszName) {
    const std::string sCommand = std::string("command -v ") + pszName + " >/dev/null 2>&1";
    return system(sCommand.c_str()) == 0;
}

std::string runCommand(const std::string& sCommand) {
    std::string sOutput;
    FILE* pPipe = popen(sCommand.c_str(), "r");
    if (!pPipe) {
        return sOutput;
    }
    char aBuffer[65536];
    size_t nRead = 0;
    while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pPipe)) > 0) {
        sOutput.append(aBuffer, nRead);
    }
    pclose(pPipe);
    return sOutput;
}
#endif

// A PO string's content between its quotes, escapes resolved.
std::string unquote(const std::string& sLine, size_t iQuote) {
    std::string sText;
    for (size_t i = iQuote + 1; i < sLine.size() && sLine[i] != '"'; ++i) {
        if (sLine[i] != '\\' || i + 1 >= sLine.size()) {
            sText += sLine[i];
            continue;
        }
        const char c = sLine[++i];
        const char* pszFrom = "ntr\\\"abfv";
        const char* pszTo = "\n\t\r\\\"\a\b\f\v";
        const char* pszAt = strchr(pszFrom, c);
        if (pszAt && c != '\0') {
            sText += pszTo[pszAt - pszFrom];
        } else if (c >= '0' && c <= '7') {
            int nCode = 0;
            for (int n = 0; n < 3 && i < sLine.size() && sLine[i] >= '0' && sLine[i] <= '7';
                 ++n, ++i) {
                nCode = nCode * 8 + (sLine[i] - '0');
            }
            --i;
            sText += static_cast<char>(nCode);
        } else {
            sText += c;
        }
    }
    return sText;
}

// The singular entries of PO text whose source text holds a '%' and that are translated.
void readPairs(const std::string& sPo, const std::string& sOrigin, std::vector<Pair>* pPairs) {
    std::string sField;
    std::map<std::string, std::string> fields;
    auto finish = [&]() {
        const std::string& sId = fields["msgid"];
        if (!sId.empty() && fields.count("msgid_plural") == 0 && !fields["msgstr"].empty() &&
            sId.find('%') != std::string::npos) {
            pPairs->push_back({sId, fields["msgstr"], sOrigin});
        }
        fields.clear();
    };
    size_t iLine = 0;
    while (iLine < sPo.size()) {
        size_t iEnd = sPo.find('\n', iLine);
        iEnd = iEnd == std::string::npos ? sPo.size() : iEnd;
        const std::string sLine = sPo.substr(iLine, iEnd - iLine);
        iLine = iEnd + 1;
        const size_t iQuote = sLine.find('"');
        if (sLine.empty() || sLine[0] == '#' || iQuote == std::string::npos) {
            continue;
        }
        if (iQuote > 0) {
            const std::string sKeyword = sLine.substr(0, sLine.find(' '));
            if ((sKeyword == "msgid" || sKeyword == "msgctxt") && fields.count("msgstr")) {
                finish();
            }
            sField = sKeyword.compare(0, 7, "msgstr[") == 0 ? "msgid_plural" : sKeyword;
        }
        fields[sField] += unquote(sLine, iQuote);
    }
    finish();
}

std::string quote(const std::string& sText) {
    std::string sQuoted = "\"";
    for (unsigned char c : sText) {
        if (c == '\\' || c == '"') {
            sQuoted += '\\';
            sQuoted += static_cast<char>(c);
        } else if (c == '\n') {
            sQuoted += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char szOctal[8];
            snprintf(szOctal, sizeof(szOctal), "\\%03o", c);
            sQuoted += szOctal;
        } else {
            sQuoted += static_cast<char>(c);
        }
    }
    return sQuoted + "\"";
}

// The pairs that msgfmt --check-format finds faulty in its format strings, each with its
// message; pairs are written as (msgid, msgstr) and numbered by msgctxt.
std::map<size_t, std::string> msgfmtFindings(const ScratchDir& scratch,
                                             const std::vector<std::pair<std::string, std::string>>& aPairs) {
    std::string sPo = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    std::map<size_t, size_t> lineToPair;
    size_t nLine = 4;
    for (size_t i = 0; i < aPairs.size(); ++i) {
        sPo += "#, c-format\nmsgctxt \"" + std::to_string(i) + "\"\nmsgid " +
               quote(aPairs[i].first) + "\nmsgstr " + quote(aPairs[i].second) + "\n\n";
        lineToPair[nLine + 4] = i;
        nLine += 5;
    }
    const std::string sFile = scratch.file("pairs.po");
    writeWholeFile(sFile, sPo);
    const std::string sOutput = runCommand("LC_ALL=C msgfmt --check-format -o /dev/null '" +
                                           sFile + "' 2>&1");
    std::map<size_t, std::string> findings;
    size_t iLine = 0;
    while (iLine < sOutput.size()) {
        size_t iEnd = sOutput.find('\n', iLine);
        iEnd = iEnd == std::string::npos ? sOutput.size() : iEnd;
        const std::string sLine = sOutput.substr(iLine, iEnd - iLine);
        iLine = iEnd + 1;
        if (sLine.compare(0, sFile.size() + 1, sFile + ":") != 0) {
            continue;
        }
        const size_t nAt = strtoul(sLine.c_str() + sFile.size() + 1, nullptr, 10);
        // The rule on line ends at both texts' ends is gettext's own, not a format check.
        if (sLine.find("with '\\n'") != std::string::npos || lineToPair.count(nAt) == 0) {
            continue;
        }
        findings[lineToPair[nAt]] = sLine.substr(sLine.find(": ", sFile.size()) + 2);
    }
    return findings;
}

// Catalogues rich in C format strings, in languages of different scripts and word orders.
const char* const s_apszDomains[] = {"coreutils", "tar", "wget", "glib20"};
const char* const s_apszLanguages[] = {"de", "fr", "ja", "pl"};

TEST(MsgfmtCrossCheckTest, PrintfFindingsAgreeWithMsgfmt) {
    if (!hasProgram("msgfmt") || !hasProgram("msgunfmt") || !hasProgram("msgconv")) {
        GTEST_SKIP() << "msgfmt, msgunfmt and msgconv of GNU gettext are missing: "
                        "tools/install-deps.sh installs them";
    }
    std::vector<Pair> aPairs;
    for (const CheckCase& testCase : checkCases()) {
        aPairs.push_back({testCase._pszGame, testCase._pszTrans, "the case table"});
    }
    const size_t nTablePairs = aPairs.size();
    for (const char* pszDomain : s_apszDomains) {
        for (const char* pszLanguage : s_apszLanguages) {
            const std::string sMo = std::string("/usr/share/locale/") + pszLanguage +
                                    "/LC_MESSAGES/" + pszDomain + ".mo";
            if (fileExists(sMo)) {
                readPairs(runCommand("msgunfmt '" + sMo + "' 2>/dev/null | msgconv -t UTF-8"),
                          sMo, &aPairs);
            }
        }
    }

    ScratchDir scratch;
    std::vector<std::pair<std::string, std::string>> aAsGiven;
    std::vector<std::pair<std::string, std::string>> aGameAlone;
    for (const Pair& pair : aPairs) {
        aAsGiven.push_back({pair._sGame, pair._sTrans});
        // The game's text as a translation of a text without placeholders (with the same line
        // ends, which msgfmt compares first): msgfmt calls it invalid exactly when it is no
        // valid C format string, as msgfmt sees one.
        const std::string& sGame = pair._sGame;
        const std::string sLead = !sGame.empty() && sGame[0] == '\n' ? "\n" : "";
        const std::string sTrail = !sGame.empty() && sGame.back() == '\n' ? "\n" : "";
        aGameAlone.push_back({sLead + "x" + sTrail, sGame});
    }
    const std::map<size_t, std::string> gettextFindings = msgfmtFindings(scratch, aAsGiven);
    const std::map<size_t, std::string> gameInvalid = msgfmtFindings(scratch, aGameAlone);

    CTextChecks checks;
    checks.SetFamilies(TEXT_CHECK_PLACEHOLDERS);
    size_t nAgreed = 0;
    size_t nBothFaulty = 0;
    size_t nStrayPercent = 0;
    size_t nGameNoFormat = 0;
    std::vector<std::string> aUnexplained;
    for (size_t i = 0; i < aPairs.size(); ++i) {
        const std::vector<TevChar> game = widen(aPairs[i]._sGame);
        const std::vector<TevChar> trans = widen(aPairs[i]._sTrans);
        bool bOurs = false;
        {
            OutputCapture quiet;
            bOurs = checks.Check(game.data(), game.size(), trans.data(), trans.size(), "T", "L") > 0;
        }
        const auto itTheirs = gettextFindings.find(i);
        const bool bTheirs = itTheirs != gettextFindings.end();
        const bool bGameInvalid = gameInvalid.find(i) != gameInvalid.end() &&
                                  gameInvalid.at(i).find("not a valid C format") != std::string::npos;
        if (bOurs == bTheirs) {
            ++nAgreed;
            nBothFaulty += bOurs ? 1 : 0;
        } else if (bTheirs && itTheirs->second.find("'msgstr' is not a valid C format string") !=
                                  std::string::npos) {
            // A '%' that starts no conversion ("zu 100%") is text to the tool and an invalid
            // directive to msgfmt; the arguments that both read agree.
            ++nStrayPercent;
        } else if (bOurs && bGameInvalid) {
            // msgfmt checks nothing against a source text that is itself no valid C format
            // (a '%' at its end, "100%!"); the tool compares the placeholders that it has.
            ++nGameNoFormat;
        } else {
            aUnexplained.push_back(aPairs[i]._sOrigin + ": msgid " + quote(aPairs[i]._sGame) +
                                   " msgstr " + quote(aPairs[i]._sTrans) + ": tool " +
                                   (bOurs ? "faulty" : "sound") + ", msgfmt " +
                                   (bTheirs ? itTheirs->second : std::string("sound")));
        }
    }
    printf("%zu pairs (%zu of the case table, %zu of the catalogues): %zu agreed (%zu faulty to "
           "both); %zu with a stray '%%' that only msgfmt faults; %zu whose source text msgfmt "
           "takes for no format; %zu unexplained\n",
           aPairs.size(), nTablePairs, aPairs.size() - nTablePairs, nAgreed, nBothFaulty,
           nStrayPercent, nGameNoFormat, aUnexplained.size());
    for (size_t i = 0; i < aUnexplained.size() && i < 40; ++i) {
        printf("  %s\n", aUnexplained[i].c_str());
    }
    EXPECT_GT(nBothFaulty, 0u);
    EXPECT_TRUE(aUnexplained.empty());
}

}  // namespace
