// Checking a translated text against the game's: each family finds its parts in both texts,
// pairs them, and says in one warning per finding what the translation lacks or adds.
#include "translation/TextChecks.h"

#include "platform/AsciiText.h"
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A part is quoted whole in a warning up to this many characters, then cut with "...".
const UInt32 QUOTED_CHARS = 80;

struct FamilyName {
    const char* _pszName;
    unsigned _nFamily;
};

const FamilyName s_aFamilyNames[] = {
    {"placeholders", TEXT_CHECK_PLACEHOLDERS},
    {"braces", TEXT_CHECK_BRACES},
    {"tags", TEXT_CHECK_TAGS},
    {"blanks", TEXT_CHECK_BLANKS},
};

// Whether the nLength characters at pszName spell pszFamily, without letter case.
bool equalsNoCase(const char* pszFamily, const char* pszName, size_t nLength) {
    for (size_t i = 0; i < nLength; ++i) {
        if (ToUpperAscii(pszFamily[i]) != ToUpperAscii(pszName[i])) {
            return false;
        }
    }
    return true;
}

// The characters that start a part of each family.
enum PartMark {
    MARK_PERCENT = 1,  // '%': printf placeholders
    MARK_BRACE = 2,    // '{': brace placeholders
    MARK_ANGLE = 4     // '<': tags
};

unsigned partMarks(const TevChar* pText, UInt32 nChars) {
    unsigned nMarks = 0;
    for (UInt32 i = 0; i < nChars; ++i) {
        const TevChar c = pText[i];
        nMarks |= c == '%' ? MARK_PERCENT : c == '{' ? MARK_BRACE : c == '<' ? MARK_ANGLE : 0;
    }
    return nMarks;
}

bool isBlank(TevChar c) {
    return c == ' ' || c == '\t';
}

int compareOrder(const TextPart& part1, const TextPart& part2) {
    return (part1._iOrder > part2._iOrder) - (part1._iOrder < part2._iOrder);
}

int cmpByOrder(const void* p1, const void* p2) {
    return compareOrder(*static_cast<const TextPart*>(p1), *static_cast<const TextPart*>(p2));
}

int compareText(const TextPart& part1, const TextPart& part2) {
    if (part1._nChars != part2._nChars) {
        return part1._nChars < part2._nChars ? -1 : 1;
    }
    for (UInt32 i = 0; i < part1._nChars; ++i) {
        if (part1._pText[i] != part2._pText[i]) {
            return part1._pText[i] < part2._pText[i] ? -1 : 1;
        }
    }
    return 0;
}

int compareType(const TextPart& part1, const TextPart& part2) {
    return (part1._nType > part2._nType) - (part1._nType < part2._nType);
}

// The sort orders of matchParts: by key, and among equal keys by place, so that the first
// parts of a key pair up.
int cmpByText(const void* p1, const void* p2) {
    const TextPart& part1 = *static_cast<const TextPart*>(p1);
    const TextPart& part2 = *static_cast<const TextPart*>(p2);
    const int iOrder = compareText(part1, part2);
    return iOrder != 0 ? iOrder : compareOrder(part1, part2);
}

int cmpByType(const void* p1, const void* p2) {
    const TextPart& part1 = *static_cast<const TextPart*>(p1);
    const TextPart& part2 = *static_cast<const TextPart*>(p2);
    const int iOrder = compareType(part1, part2);
    return iOrder != 0 ? iOrder : compareOrder(part1, part2);
}

int cmpByArgument(const void* p1, const void* p2) {
    const TextPart& part1 = *static_cast<const TextPart*>(p1);
    const TextPart& part2 = *static_cast<const TextPart*>(p2);
    if (part1._nArg != part2._nArg) {
        return part1._nArg < part2._nArg ? -1 : 1;
    }
    return compareOrder(part1, part2);
}

void sortParts(CTextParts& parts, int (*pfnCompare)(const void*, const void*)) {
    if (parts.GetCount() > 1) {
        qsort(&parts.GetPart(0), parts.GetCount(), sizeof(TextPart), pfnCompare);
    }
}

// The part as the warning quotes it, in the 8-bit characters of the console.
const char* quotePart(const TextPart& part, char* pszQuoted, UInt32 nSize) {
    const UInt32 nChars = part._nChars <= QUOTED_CHARS ? part._nChars : QUOTED_CHARS;
    UInt32 i = 0;
    for (; i < nChars && i + 4 < nSize; ++i) {
        pszQuoted[i] = TevCharToByte(part._pText[i]);
    }
    if (i < part._nChars) {
        memcpy(pszQuoted + i, "...", 3);
        i += 3;
    }
    pszQuoted[i] = '\0';
    return pszQuoted;
}

bool hasNumbered(const CTextParts& parts) {
    for (UInt32 i = 0; i < parts.GetCount(); ++i) {
        if (parts.GetPart(i)._bNumbered) {
            return true;
        }
    }
    return false;
}

bool sameName(const TextPart& tag1, const TextPart& tag2) {
    const TevChar* pName1 = nullptr;
    const TevChar* pName2 = nullptr;
    const UInt32 nLength = tagNameLength(tag1, &pName1);
    return tagNameLength(tag2, &pName2) == nLength &&
           memcmp(pName1, pName2, nLength * sizeof(TevChar)) == 0;
}

}  // namespace

bool parseTextCheckNames(const char* pszNames, unsigned* pnFamilies) {
    *pnFamilies = 0;
    const char* pszName = pszNames;
    for (;;) {
        const char* pszEnd = strchr(pszName, ',');
        const size_t nLength = pszEnd ? static_cast<size_t>(pszEnd - pszName) : strlen(pszName);
        bool bKnown = false;
        for (const FamilyName& family : s_aFamilyNames) {
            if (strlen(family._pszName) == nLength &&
                equalsNoCase(family._pszName, pszName, nLength)) {
                *pnFamilies |= family._nFamily;
                bKnown = true;
            }
        }
        if (!bKnown) {
            ConsoleLog.PrintError(
                "'%.*s' is no check of texts: placeholders, braces, tags or blanks!\n",
                static_cast<int>(nLength), pszName);
            *pnFamilies = 0;
            return false;
        }
        if (!pszEnd) {
            return true;
        }
        pszName = pszEnd + 1;
    }
}

CTextChecks::CTextChecks()
    : _aStack(nullptr),
      _nStackCapacity(0),
      _nFamilies(TEXT_CHECK_ALL),
      _pfnHook(nullptr),
      _pHookContext(nullptr),
      _pfnNamer(nullptr),
      _pNamerContext(nullptr),
      _pGame(nullptr),
      _nGameChars(0),
      _pTrans(nullptr),
      _nTransChars(0),
      _pszTable(""),
      _pszLabel(""),
      _nFindings(0) {}

CTextChecks::~CTextChecks() {
    delete[] _aStack;
}

void CTextChecks::SetWarningHook(TextWarningHook pfnHook, void* pContext) {
    _pfnHook = pfnHook;
    _pHookContext = pContext;
}

void CTextChecks::SetLabelNamer(TextLabelNamer pfnNamer, void* pContext) {
    _pfnNamer = pfnNamer;
    _pNamerContext = pContext;
}

UInt32 CTextChecks::Check(const TevChar* pGame, UInt32 nGameChars, const TevChar* pTrans,
                          UInt32 nTransChars, const char* pszTable, const char* pszLabel) {
    // A text left as the game has it cannot differ from it in any part.
    if (nGameChars == nTransChars &&
        (nGameChars == 0 || memcmp(pGame, pTrans, nGameChars * sizeof(TevChar)) == 0)) {
        return 0;
    }
    _pGame = pGame;
    _nGameChars = nGameChars;
    _pTrans = pTrans;
    _nTransChars = nTransChars;
    _pszTable = pszTable;
    _pszLabel = pszLabel;
    _nFindings = 0;
    // One look at both texts tells which families have anything to find.
    const unsigned nMarks = partMarks(pGame, nGameChars) | partMarks(pTrans, nTransChars);
    if ((_nFamilies & TEXT_CHECK_PLACEHOLDERS) && (nMarks & MARK_PERCENT)) {
        checkPrintf();
    }
    if ((_nFamilies & TEXT_CHECK_BRACES) && (nMarks & MARK_BRACE)) {
        checkBraces();
    }
    if ((_nFamilies & TEXT_CHECK_TAGS) && (nMarks & MARK_ANGLE)) {
        checkTags();
    }
    if (_nFamilies & TEXT_CHECK_BLANKS) {
        checkBlanks();
    }
    return _nFindings;
}

// Placeholders read by order must match one by one: the n-th placeholder of the translation
// reads the n-th argument. When the counts differ, the warnings name what is missing or extra
// rather than every place after the first difference.
void CTextChecks::checkPrintf() {
    _gameParts.FindPrintf(_pGame, _nGameChars);
    _transParts.FindPrintf(_pTrans, _nTransChars);
    if (_gameParts.IsMixed()) {
        // The game's text reads its arguments in no defined order: nothing to compare with.
        return;
    }
    if (_transParts.IsMixed()) {
        warn("mixes numbered and unnumbered placeholders!");
        return;
    }
    if (hasNumbered(_gameParts) || hasNumbered(_transParts)) {
        checkPrintfByArgument();
        return;
    }
    if (_gameParts.GetCount() == _transParts.GetCount()) {
        for (UInt32 i = 0; i < _gameParts.GetCount(); ++i) {
            const TextPart& game = _gameParts.GetPart(i);
            const TextPart& trans = _transParts.GetPart(i);
            if (game._nType != trans._nType) {
                warnReplaced(trans, game);
            }
        }
        return;
    }
    matchParts(true);
    warnUnmatched("placeholder");
}

// Numbered placeholders may stand in any order: each argument that the game's text reads must
// be read by the translation as the same type, and the translation reads no other. Both lists
// are sorted by argument and walked side by side, one argument at a time.
void CTextChecks::checkPrintfByArgument() {
    sortParts(_gameParts, cmpByArgument);
    sortParts(_transParts, cmpByArgument);
    const UInt32 nGame = _gameParts.GetCount();
    const UInt32 nTrans = _transParts.GetCount();
    UInt32 iGame = 0;
    UInt32 iTrans = 0;
    while (iGame < nGame || iTrans < nTrans) {
        const UInt32 nGameArg = iGame < nGame ? _gameParts.GetPart(iGame)._nArg : 0;
        const UInt32 nTransArg = iTrans < nTrans ? _transParts.GetPart(iTrans)._nArg : 0;
        UInt32 nArg = iGame < nGame ? nGameArg : nTransArg;
        if (iGame < nGame && iTrans < nTrans && nTransArg < nGameArg) {
            nArg = nTransArg;
        }
        const bool bInGame = iGame < nGame && nGameArg == nArg;
        const bool bInTrans = iTrans < nTrans && nTransArg == nArg;
        if (!bInGame) {
            warnPart("has the placeholder", _transParts.GetPart(iTrans), "that the game's text lacks!");
        } else if (!bInTrans) {
            warnPart("lacks the placeholder", _gameParts.GetPart(iGame), "of the game's text!");
        } else {
            // The first placeholder of the argument in the game's text gives its type.
            const TextPart& game = _gameParts.GetPart(iGame);
            for (UInt32 i = iTrans; i < nTrans && _transParts.GetPart(i)._nArg == nArg; ++i) {
                if (_transParts.GetPart(i)._nType != game._nType) {
                    warnReplaced(_transParts.GetPart(i), game);
                }
            }
        }
        while (iGame < nGame && _gameParts.GetPart(iGame)._nArg == nArg) {
            ++iGame;
        }
        while (iTrans < nTrans && _transParts.GetPart(iTrans)._nArg == nArg) {
            ++iTrans;
        }
    }
}

void CTextChecks::checkBraces() {
    _gameParts.FindBraces(_pGame, _nGameChars);
    _transParts.FindBraces(_pTrans, _nTransChars);
    if (_gameParts.GetCount() == 0 && _transParts.GetCount() == 0) {
        return;
    }
    matchParts(false);
    warnUnmatched("placeholder");
}

void CTextChecks::checkTags() {
    _gameParts.FindTags(_pGame, _nGameChars);
    _transParts.FindTags(_pTrans, _nTransChars);
    if (_gameParts.GetCount() == 0 && _transParts.GetCount() == 0) {
        return;
    }
    matchParts(false);
    warnUnmatched("tag");
    checkTagBalance();
}

void CTextChecks::checkTagBalance() {
    if (_nStackCapacity < _transParts.GetCount() || _nStackCapacity < _gameParts.GetCount()) {
        delete[] _aStack;
        _nStackCapacity = _transParts.GetCount() > _gameParts.GetCount() ? _transParts.GetCount()
                                                                         : _gameParts.GetCount();
        _aStack = new UInt32[_nStackCapacity];
    }
    if (findUnbalanced(_gameParts, false) == 0) {
        findUnbalanced(_transParts, true);
    }
}

// A tag opens a pair only when some tag of either text closes its name: <br> and <img ...>
// stand alone. A close tag closes the nearest open tag of its name; those opened after that
// one are left unclosed.
UInt32 CTextChecks::findUnbalanced(const CTextParts& tags, bool bWarn) {
    UInt32 nOpen = 0;
    UInt32 nUnbalanced = 0;
    for (UInt32 i = 0; i < tags.GetCount(); ++i) {
        const TextPart& tag = tags.GetPart(i);
        if (tag._nType == TAG_OPEN && isClosedSomewhere(tag)) {
            _aStack[nOpen++] = i;
        }
        if (tag._nType != TAG_CLOSE) {
            continue;
        }
        UInt32 iOpen = nOpen;
        while (iOpen > 0 && !sameName(tags.GetPart(_aStack[iOpen - 1]), tag)) {
            --iOpen;
        }
        if (iOpen == 0) {
            ++nUnbalanced;
            if (bWarn) {
                warnPart("closes the tag", tag, "that is not open!");
            }
            continue;
        }
        for (UInt32 iLeft = iOpen; iLeft < nOpen; ++iLeft) {
            ++nUnbalanced;
            if (bWarn) {
                warnPart("does not close the tag", tags.GetPart(_aStack[iLeft]), "!");
            }
        }
        nOpen = iOpen - 1;
    }
    for (UInt32 iLeft = 0; iLeft < nOpen; ++iLeft) {
        ++nUnbalanced;
        if (bWarn) {
            warnPart("does not close the tag", tags.GetPart(_aStack[iLeft]), "!");
        }
    }
    return nUnbalanced;
}

bool CTextChecks::isClosedSomewhere(const TextPart& part) const {
    const CTextParts* apParts[] = {&_gameParts, &_transParts};
    for (const CTextParts* pParts : apParts) {
        for (UInt32 i = 0; i < pParts->GetCount(); ++i) {
            const TextPart& tag = pParts->GetPart(i);
            if (tag._nType == TAG_CLOSE && sameName(tag, part)) {
                return true;
            }
        }
    }
    return false;
}

void CTextChecks::checkBlanks() {
    const bool bGameLeads = _nGameChars > 0 && isBlank(_pGame[0]);
    const bool bTransLeads = _nTransChars > 0 && isBlank(_pTrans[0]);
    const bool bGameTrails = _nGameChars > 0 && isBlank(_pGame[_nGameChars - 1]);
    const bool bTransTrails = _nTransChars > 0 && isBlank(_pTrans[_nTransChars - 1]);
    if (bTransLeads && !bGameLeads) {
        warn("starts with a blank that the game's text lacks!");
    } else if (bGameLeads && !bTransLeads) {
        warn("lacks the leading blank of the game's text!");
    }
    if (bTransTrails && !bGameTrails) {
        warn("ends with a blank that the game's text lacks!");
    } else if (bGameTrails && !bTransTrails) {
        warn("lacks the trailing blank of the game's text!");
    }
}

// Sorts both texts' parts by key, walks them side by side marking the pairs, and puts the
// parts back in the order of their texts for the warnings.
void CTextChecks::matchParts(bool bByType) {
    int (*pfnSort)(const void*, const void*) = bByType ? cmpByType : cmpByText;
    sortParts(_gameParts, pfnSort);
    sortParts(_transParts, pfnSort);
    UInt32 iGame = 0;
    UInt32 iTrans = 0;
    while (iGame < _gameParts.GetCount() && iTrans < _transParts.GetCount()) {
        TextPart& game = _gameParts.GetPart(iGame);
        TextPart& trans = _transParts.GetPart(iTrans);
        const int iOrder = bByType ? compareType(game, trans) : compareText(game, trans);
        if (iOrder == 0) {
            game._bMatched = true;
            trans._bMatched = true;
        }
        iGame += iOrder <= 0 ? 1 : 0;
        iTrans += iOrder >= 0 ? 1 : 0;
    }
    sortParts(_gameParts, cmpByOrder);
    sortParts(_transParts, cmpByOrder);
}

void CTextChecks::warnUnmatched(const char* pszWhat) {
    char szPart[QUOTED_CHARS + 4];
    for (UInt32 i = 0; i < _gameParts.GetCount(); ++i) {
        if (!_gameParts.GetPart(i)._bMatched) {
            warn("lacks the %s '%s' of the game's text!", pszWhat,
                 quotePart(_gameParts.GetPart(i), szPart, sizeof(szPart)));
        }
    }
    for (UInt32 i = 0; i < _transParts.GetCount(); ++i) {
        if (!_transParts.GetPart(i)._bMatched) {
            warn("has the %s '%s' that the game's text lacks!", pszWhat,
                 quotePart(_transParts.GetPart(i), szPart, sizeof(szPart)));
        }
    }
}

void CTextChecks::warnPart(const char* pszBefore, const TextPart& part, const char* pszAfter) {
    char szPart[QUOTED_CHARS + 4];
    warn("%s '%s'%s%s", pszBefore, quotePart(part, szPart, sizeof(szPart)),
         pszAfter[0] == '!' ? "" : " ", pszAfter);
}

void CTextChecks::warnReplaced(const TextPart& trans, const TextPart& game) {
    char szGame[QUOTED_CHARS + 4];
    char szTrans[QUOTED_CHARS + 4];
    warn("has the placeholder '%s' where the game's text has '%s'!",
         quotePart(trans, szTrans, sizeof(szTrans)), quotePart(game, szGame, sizeof(szGame)));
}

void CTextChecks::warn(const char* pszFormat, ...) {
    char szFinding[512];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szFinding, sizeof(szFinding), pszFormat, args);
    va_end(args);
    if (!_pszLabel) {
        _pszLabel = _pfnNamer ? _pfnNamer(_pNamerContext) : "";
    }
    ConsolePrint("Warning: Text of label '%s' in table '%s' %s\n", _pszLabel, _pszTable,
                 szFinding);
    ++_nFindings;
    if (_pfnHook) {
        _pfnHook(_pHookContext);
    }
}
