#pragma once
// Reads gettext PO files as gettext's own programs read them: entries of msgctxt, msgid and
// msgstr with their comments and flags, strings split over lines, C escapes, obsolete "#~"
// entries. The texts come back as archive text through the Windows-1252 mapping of --utf8.
// Every problem is a warning with "  at PATH:LINE", and the entry it spoils is skipped.

#include "archive/TevChar.h"
#include "core/Types.h"

class CPoReader {
public:
    CPoReader();
    ~CPoReader();
    CPoReader(const CPoReader&) = delete;
    CPoReader& operator=(const CPoReader&) = delete;

    // Reads the file pszPath (behind the current directory, as openFileHandle takes it). False,
    // with the error printed and no entry kept, when it cannot be read or its character set is
    // none that the archive's text can take (UTF-8, Windows-1252, ISO-8859-1).
    bool readFile(const char* pszPath);
    // The same for a file's text in memory; pszPath names it in the warnings.
    bool parse(const char* pText, UInt32 nBytes, const char* pszPath);

    // The entries kept, in the order of the file: each has a context, and no context stands
    // twice. The strings belong to the reader and live until the next read.
    UInt32 getEntryCount() const { return _nEntries; }
    const char* getContext(UInt32 iEntry) const;         // Windows-1252 text
    const TevChar* getSource(UInt32 iEntry) const;       // msgid
    const TevChar* getTranslation(UInt32 iEntry) const;  // msgstr, or msgstr[0]
    bool isFuzzy(UInt32 iEntry) const;
    UInt32 getLine(UInt32 iEntry) const;                 // the line its first keyword is on

    // Warnings printed by the last read.
    UInt32 getWarningCount() const { return _nWarnings; }

private:
    // One entry while it is read and after: its strings as offsets into the pools.
    struct Entry {
        UInt32 aiRaw[3];      // msgctxt, msgid, msgstr: start in _pRaw (file bytes)
        UInt32 anRaw[3];      // their lengths
        UInt32 anLines[3];    // the lines they start on
        UInt32 iContext;      // converted context in _pContexts
        UInt32 iSource;       // converted msgid in _pTexts
        UInt32 iTranslation;  // converted msgstr in _pTexts
        UInt32 nLine;         // line of the first keyword
        bool bHasContext;     // a msgctxt was read
        bool bFuzzy;          // "#, fuzzy"
        bool bPlural;         // msgid_plural and msgstr[N]
        bool bObsolete;       // "#~" lines
        bool bKept;           // not dropped by a later check
    };
    class Parser;  // the steps of parse

    void clear();
    void addEntry(const Entry& entry);
    bool convertEntries(const char* pszPath, int eCharset);
    UInt32 convertText(const Entry& entry, int iField, int eCharset, const char* pszPath,
                       TevChar* pOut);
    void dropDuplicates(const char* pszPath);
    void warn() { ++_nWarnings; }

    char* _pRaw;             // the strings' bytes as the file gives them, escapes resolved
    UInt32 _nRaw;            // bytes in use
    Entry* _pEntries;        // the entries read; owned
    UInt32 _nEntries;        // entries in use
    UInt32 _nEntryCapacity;  // entries _pEntries holds
    TevChar* _pTexts;        // converted msgid and msgstr texts, each ended by 0; owned
    char* _pContexts;        // converted contexts, each ended by 0; owned
    UInt32 _nWarnings;       // warnings of the last read
};
