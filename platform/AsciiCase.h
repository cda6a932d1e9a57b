#pragma once
// ASCII letter case for file names: only A-Z and a-z fold, every other byte stands for itself,
// whatever the locale, so every machine resolves and orders names alike.

inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two NUL-terminated names are equal when letter case is ignored.
inline bool AsciiEqualNoCase(const char* pszA, const char* pszB) {
    while (*pszA != '\0' && AsciiUpper(*pszA) == AsciiUpper(*pszB)) {
        ++pszA;
        ++pszB;
    }
    return AsciiUpper(*pszA) == AsciiUpper(*pszB);
}

// Orders two names by their upper-cased bytes, taken unsigned; <0, 0 or >0 as strcmp.
inline int AsciiCompareUpper(const char* pszA, const char* pszB) {
    for (;; ++pszA, ++pszB) {
        const unsigned char cA = static_cast<unsigned char>(AsciiUpper(*pszA));
        const unsigned char cB = static_cast<unsigned char>(AsciiUpper(*pszB));
        if (cA != cB || cA == '\0') {
            return static_cast<int>(cA) - static_cast<int>(cB);
        }
    }
}
