#pragma once
// ASCII letter case, independent of the locale: names, labels and options compare this way,
// and the Linux layer resolves and orders file names by it, so that every machine does alike.
// Only A-Z and a-z fold; every other byte stands for itself. A leaf: it includes nothing.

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

// Orders two texts by their upper-cased bytes, taken unsigned; <0, 0 or >0 as strcmp.
inline int CompareUpperAscii(const char* psz1, const char* psz2) {
    for (;; ++psz1, ++psz2) {
        const unsigned char c1 = static_cast<unsigned char>(ToUpperAscii(*psz1));
        const unsigned char c2 = static_cast<unsigned char>(ToUpperAscii(*psz2));
        if (c1 != c2 || c1 == '\0') {
            return static_cast<int>(c1) - static_cast<int>(c2);
        }
    }
}
