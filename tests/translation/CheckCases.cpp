// The cases of the checks of texts: sound pairs first, then one or more per finding.
#include "tests/translation/CheckCases.h"

#include "tests/support/TestSupport.h"
#include "translation/TextChecks.h"

#include <string>
#include <vector>

// The table is built once, on the first call, and shared by every later caller.
const std::vector<CheckCase>& checkCases() {
    // An empty findings string means the pair is sound. Several findings are joined in the order
    // the checks print them, each ending in "\n", as findingsOf returns them. For example,
    // "{name}" against "{Name}" expects the lacks line before the has line.
    static const std::vector<CheckCase> s_aCases = {
        // Sound: nothing the game reads has changed.
        {"Done: 100%", "Fertig: 100%", ""},
        {"100%% done", "100%% fertig", ""},
        {"Done: 100%!", "Fertig: 100%!", ""},
        {"%d of %s", "%d von %s", ""},
        {"%5.2f km", "%.1f km", ""},
        {"%d", "%i", ""},
        {"%x", "%u", ""},
        {"%lu", "%lx", ""},
        {"%f", "%lf", ""},
        {"%s", "%-20s", ""},
        {"%*d", "%*i", ""},
        {"%1$s has %2$d", "%2$d fuer %1$s", ""},
        {"%s has %d", "%2$d fuer %1$s", ""},
        {"%1$s, %1$s!", "%1$s!", ""},
        {"{0} and {name}", "{name} und {0}", ""},
        {"{{literal}}", "{{woertlich}}", ""},
        {"{0:N2} m", "{0:N2} m", ""},
        {"<b>A</b> <i>B</i>", "<i>B</i> <b>A</b>", ""},
        {"Line<br>next<br/>", "Zeile<br>naechste<br/>", ""},
        {"<color=red>Hot</color>", "<color=red>Heiss</color>", ""},
        {"a < b", "a<b", ""},
        {" Name: ", " Name: ", ""},
        {"\tName", " Name", ""},
        {"", "", ""},
        // printf placeholders.
        {"%d items", "Gegenstaende", "lacks the placeholder '%d' of the game's text!\n"},
        {"Items", "%s Gegenstaende", "has the placeholder '%s' that the game's text lacks!\n"},
        {"%s has %d", "%d hat %s",
         "has the placeholder '%d' where the game's text has '%s'!\n"
         "has the placeholder '%s' where the game's text has '%d'!\n"},
        {"%d", "%ld", "has the placeholder '%ld' where the game's text has '%d'!\n"},
        {"%d", "%u", "has the placeholder '%u' where the game's text has '%d'!\n"},
        {"%d", "%c", "has the placeholder '%c' where the game's text has '%d'!\n"},
        {"%f", "%Lf", "has the placeholder '%Lf' where the game's text has '%f'!\n"},
        {"%s", "%ls", "has the placeholder '%ls' where the game's text has '%s'!\n"},
        {"%d %s %d", "%s %d", "lacks the placeholder '%d' of the game's text!\n"},
        {"%*d", "%d", "lacks the placeholder '%*d' of the game's text!\n"},
        {"%1$s %2$d", "%1$s", "lacks the placeholder '%2$d' of the game's text!\n"},
        {"%1$s", "%1$s %2$s", "has the placeholder '%2$s' that the game's text lacks!\n"},
        {"%1$s %2$d", "%2$s %1$s", "has the placeholder '%2$s' where the game's text has '%2$d'!\n"},
        {"%s %d", "%2$d", "lacks the placeholder '%s' of the game's text!\n"},
        {"%s %d", "%1$s %d", "mixes numbered and unnumbered placeholders!\n"},
        {"Done: 100%", "Fertig zu 100% des Ganzen",
         "has the placeholder '% d' that the game's text lacks!\n"},
        {"%d%%", "%d%", ""},
        {"% 1% of memory", "% 1% des Speichers", ""},
        {"%d", "%Id", ""},
        // Brace placeholders.
        {"{0} and {1}", "{0} und", "lacks the placeholder '{1}' of the game's text!\n"},
        {"{name}", "{Name}",
         "lacks the placeholder '{name}' of the game's text!\n"
         "has the placeholder '{Name}' that the game's text lacks!\n"},
        {"{0:N2} m", "{0} m",
         "lacks the placeholder '{0:N2}' of the game's text!\n"
         "has the placeholder '{0}' that the game's text lacks!\n"},
        {"{{0}}", "{0}", "has the placeholder '{0}' that the game's text lacks!\n"},
        // Markup tags.
        {"<b>Bold</b>", "<b>Fett",
         "lacks the tag '</b>' of the game's text!\n"
         "does not close the tag '<b>'!\n"},
        {"<b>A</b>", "</b>A<b>",
         "closes the tag '</b>' that is not open!\n"
         "does not close the tag '<b>'!\n"},
        {"<b><i>A</i></b>", "<b><i>A</b></i>",
         "does not close the tag '<i>'!\n"
         "closes the tag '</i>' that is not open!\n"},
        {"Hello", "Hallo<br/>", "has the tag '<br/>' that the game's text lacks!\n"},
        {"<b>A</b>", "<B>A</B>",
         "lacks the tag '<b>' of the game's text!\n"
         "lacks the tag '</b>' of the game's text!\n"
         "has the tag '<B>' that the game's text lacks!\n"
         "has the tag '</B>' that the game's text lacks!\n"},
        // A game's text that opens a tag that another text closes: only the tags are compared.
        {"<b>Title", "<b>Titel", ""},
        {"<b>Title", "Titel<b>", ""},
        // Leading and trailing blanks.
        {" Name", "Name", "lacks the leading blank of the game's text!\n"},
        {"Name", " Name", "starts with a blank that the game's text lacks!\n"},
        {"Name:", "Name: ", "ends with a blank that the game's text lacks!\n"},
        {"Name ", "Name", "lacks the trailing blank of the game's text!\n"},
        {"Name ", "Name\t", ""},
    };
    // The cross-check with msgfmt numbers pairs by their index in this vector.
    return s_aCases;
}

// Each byte is taken unsigned, so 0xE4 becomes 0x00E4 rather than a negative value. No terminator
// is added, and callers pass the size.
std::vector<TevChar> widen(const std::string& sText) {
    std::vector<TevChar> aChars;
    aChars.reserve(sText.size());
    for (unsigned char c : sText) {
        aChars.push_back(static_cast<TevChar>(c));
    }
    return aChars;
}

// The caller's CTextChecks is used as given, so the check families it set apply.
std::string findingsOf(CTextChecks& checks, const std::string& sGame, const std::string& sTrans) {
    const std::vector<TevChar> game = widen(sGame);
    const std::vector<TevChar> trans = widen(sTrans);
    // The capture lives only for this call, so the console text holds just this pair's warnings.
    OutputCapture output;
    // The table "T" and label "L" make the prefix stripped below.
    checks.Check(game.data(), game.size(), trans.data(), trans.size(), "T", "L");
    const std::string sPrefix = "Warning: Text of label 'L' in table 'T' ";
    std::string sFindings;
    size_t iLine = 0;
    const std::string& sConsole = output.console();
    // Splits the console into lines, drops the prefix where a line has it and keeps other lines
    // whole. For example, "Warning: Text of label 'L' in table 'T' lacks the leading blank of the
    // game's text!\n" becomes "lacks the leading blank of the game's text!\n". An empty console
    // gives "", as the sound cases expect.
    while (iLine < sConsole.size()) {
        const size_t iEnd = sConsole.find('\n', iLine);
        std::string sLine = sConsole.substr(iLine, iEnd - iLine);
        if (sLine.compare(0, sPrefix.size(), sPrefix) == 0) {
            sLine = sLine.substr(sPrefix.size());
        }
        // A last line without a newline still gets one here.
        sFindings += sLine + "\n";
        // With no newline left, the loop ends at the text's end.
        iLine = iEnd == std::string::npos ? sConsole.size() : iEnd + 1;
    }
    return sFindings;
}
