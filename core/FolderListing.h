#pragma once
// The files of a folder in one order on every system: ascending byte order of their
// upper-cased names (ASCII), as the Linux layer lists them. Windows lists a folder in the
// order that its file system keeps, and the tables and the key list of a compilation follow
// the listing, so the program sorts it itself.

#include "core/Types.h"

class CFolderListing {
public:
    CFolderListing() = default;
    ~CFolderListing();
    CFolderListing(const CFolderListing&) = delete;
    CFolderListing& operator=(const CFolderListing&) = delete;

    // Lists the files (not the folders) that pszPattern matches and whose names end in
    // pszSuffix, case ignored: Windows also matches a name through its short 8.3 form, so
    // "*.txt" would take "notes.txt2" there. Returns 0 when the folder was listed whole (no
    // match at all included), else the Win32 code of the failed listing, with the names
    // found before it.
    UInt32 List(const char* pszPattern, const char* pszSuffix);

    UInt32 GetCount() const { return _nCount; }
    const char* GetName(UInt32 i) const { return _pNames[i].sz; }

private:
    struct Name {
        char sz[260];
    };
    void Add(const char* pszName);

    Name* _pNames = nullptr;  // the names, sorted once the listing is complete
    UInt32 _nCount = 0;
    UInt32 _nCapacity = 0;
};
