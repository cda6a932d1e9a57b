#pragma once
// The checks of a translated text against the game's text of the same key. The errors that
// crash or garble a game are the parts that its code fills in or reads: a lost '%d', a '%s'
// swapped with a '%d', a lost '{1}', a broken tag, a blank that the layout counts on.

#include "archive/TevChar.h"
#include "core/Portable.h"
#include "core/Types.h"
#include "translation/TextParts.h"

// The families of checks, as bits; each can be switched off for games whose texts use such
// characters otherwise.
enum TextCheckFamily {
    TEXT_CHECK_PLACEHOLDERS = 1,  // printf placeholders: same conversions, same order or numbers
    TEXT_CHECK_BRACES = 2,        // brace placeholders: the same set
    TEXT_CHECK_TAGS = 4,          // markup tags: the same tags, balanced
    TEXT_CHECK_BLANKS = 8,        // a leading or trailing blank on both texts or on neither
    TEXT_CHECK_ALL = 15
};

// Reads a list of family names ("placeholders,braces,tags,blanks", any letter case, separated
// by commas) into their bits. False, with an error print naming it, on a name that is none.
bool parseTextCheckNames(const char* pszNames, unsigned* pnFamilies);

// Called after each warning about a text: prints where the text stands, such as the line
// "  at PATH:LINE" of its label.
typedef void (*TextWarningHook)(void* pContext);

// Gives the name of the label of the text being checked, for a Check without one: asked only
// when there is something to warn about, since most texts have nothing.
typedef const char* (*TextLabelNamer)(void* pContext);

class CTextChecks {
public:
    CTextChecks();
    ~CTextChecks();
    CTextChecks(const CTextChecks&) = delete;
    CTextChecks& operator=(const CTextChecks&) = delete;

    // The families that Check runs: TextCheckFamily bits, all of them at first.
    void SetFamilies(unsigned nFamilies) { _nFamilies = nFamilies; }
    unsigned GetFamilies() const { return _nFamilies; }
    // pfnHook (null for none) is called with pContext after each warning.
    void SetWarningHook(TextWarningHook pfnHook, void* pContext);
    // pfnNamer names the label when Check is given none.
    void SetLabelNamer(TextLabelNamer pfnNamer, void* pContext);

    // Checks the translation's text against the game's text of the key named pszLabel (null:
    // named by the namer) in table pszTable (each text given with its length; neither needs a
    // terminating 0). Prints one console warning per finding and returns how many there were.
    UInt32 Check(const TevChar* pGame, UInt32 nGameChars, const TevChar* pTrans,
                 UInt32 nTransChars, const char* pszTable, const char* pszLabel);

private:
    void checkPrintf();
    void checkPrintfByArgument();
    void checkBraces();
    void checkTags();
    // The tags of the translation that open without a close or close what is not open;
    // nothing when the game's text is itself unbalanced.
    void checkTagBalance();
    UInt32 findUnbalanced(const CTextParts& tags, bool bWarn);
    // Whether some tag of either text closes the tag name of part.
    bool isClosedSomewhere(const TextPart& part) const;
    void checkBlanks();
    // Marks the parts of the two texts that have a partner of the same key in the other.
    void matchParts(bool bByType);
    void warnUnmatched(const char* pszWhat);
    void warn(const char* pszFormat, ...) TEV_PRINTF_FORMAT(2, 3);
    // "pszBefore 'PART' pszAfter" with the part quoted.
    void warnPart(const char* pszBefore, const TextPart& part, const char* pszAfter);
    void warnReplaced(const TextPart& trans, const TextPart& game);

    CTextParts _gameParts;       // parts of the family being checked, game's text
    CTextParts _transParts;      // the same, translation's text
    UInt32* _aStack;             // open tags of findUnbalanced; owned, _nStackCapacity entries
    UInt32 _nStackCapacity;
    unsigned _nFamilies;         // TextCheckFamily bits that Check runs
    TextWarningHook _pfnHook;    // called after each warning, or null
    void* _pHookContext;
    TextLabelNamer _pfnNamer;    // names the label when Check has none, or null
    void* _pNamerContext;
    const TevChar* _pGame;       // the pair being checked
    UInt32 _nGameChars;
    const TevChar* _pTrans;
    UInt32 _nTransChars;
    const char* _pszTable;
    const char* _pszLabel;
    UInt32 _nFindings;           // warnings of the pair so far
};
