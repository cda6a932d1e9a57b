#pragma once
// Writes gettext PO files: the header and one entry per text, its strings escaped and their
// lines broken exactly as gettext's own programs write them, so that `msgcat` gives a file
// written here back unchanged. Archive text reaches the file as UTF-8 through the
// Windows-1252 mapping of --utf8.

#include "archive/TevChar.h"
#include "core/Types.h"

class CFileWriter;

// One entry as the writer takes it. Label names and comments are 8-bit Windows-1252 text;
// the strings are archive text, ended by 0.
struct PoEntry {
    const char* pszComment;          // the "#." line, or null
    const char* pszContext;          // msgctxt: the key's label name or 0x%08X
    const TevChar* pszSource;        // msgid: the game's text
    const TevChar* pszTranslation;   // msgstr, or null for an empty one
    const TevChar* pszPrevious;      // the "#| msgid" of a fuzzy entry, or null
    bool bFuzzy;                     // "#, fuzzy": the game's text changed
    bool bObsolete;                  // written behind "#~ ": a key the game no longer has
};

class CPoWriter {
public:
    CPoWriter();
    ~CPoWriter();
    CPoWriter(const CPoWriter&) = delete;
    CPoWriter& operator=(const CPoWriter&) = delete;

    // Starts a file on pOut (kept by the caller). pszTable names the table in the warnings
    // about characters that a PO file cannot carry.
    void start(CFileWriter* pOut, const char* pszTable);
    // The header entry; pszLanguage null or empty leaves the "Language:" line out.
    void writeHeader(const char* pszLanguage);
    // One entry. Obsolete entries go after all others, as gettext keeps them; one without a
    // text is left out, as gettext leaves it.
    void writeEntry(const PoEntry& entry);
    // Characters written since start() that an import would not give back unchanged.
    UInt32 getChangedCount() const { return _nChanged; }

private:
    void writeString(const char* pszPrefix, const char* pszName, const char* pText,
                     UInt32 nBytes);
    UInt32 escapePortion(const char* pText, UInt32 nBytes);
    void writeArchiveText(const char* pszPrefix, const char* pszName, const TevChar* pszText,
                          const char* pszContext);
    void writeComment(const char* pszComment);
    UInt32 archiveTextToUtf8(const TevChar* pszText, const char* pszContext);
    UInt32 cp1252ToUtf8(const char* pszText);
    void reserve(UInt32 nBytes);

    CFileWriter* _pOut;        // the file being written; the caller's
    const char* _pszTable;     // the table, for warnings; the caller's
    bool _bFirst;              // nothing written yet: no blank line before the next entry
    UInt32 _nChanged;          // characters that an import would not give back
    char* _pText;              // UTF-8 of the string being written; owned
    char* _pPortion;           // one escaped line of it; owned
    bool* _pbKeep;             // per byte of _pPortion: no break before it; owned
    bool* _pbBreak;            // per byte of _pPortion: a line starts before it; owned
    UInt32 _nCapacity;         // bytes of text the buffers are made for
};
