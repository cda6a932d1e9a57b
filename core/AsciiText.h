#pragma once
// ASCII letter case, independent of the locale: names, labels and options compare this way.

inline char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equality of two NUL-terminated texts with a-z taken as A-Z.
inline bool EqualsNoCase(const char* psz1, const char* psz2) {
    for (;; ++psz1, ++psz2) {
        if (ToUpperAscii(*psz1) != ToUpperAscii(*psz2)) {
            return false;
        }
        if (*psz1 == '\0') {
            return true;
        }
    }
}
