// Qualified function names for check reports, cut out of the compiler's full signature.
#include "core/CheckName.h"

#include <cstring>

namespace {

// Index of the '(' that opens the parameter list: the first one outside template brackets,
// skipping the brackets of "operator()".
int findParamList(const char* psz) {
    int nDepth = 0;
    for (int i = 0; psz[i]; ++i) {
        const char c = psz[i];
        if (c == '<') {
            ++nDepth;
        } else if (c == '>' && nDepth > 0) {
            --nDepth;
        } else if (c == '(' && nDepth == 0) {
            if (i >= 8 && strncmp(psz + i - 8, "operator", 8) == 0 && psz[i + 1] == ')') {
                i += 1;
                continue;
            }
            return i;
        }
    }
    return static_cast<int>(strlen(psz));
}

// Start of the name that ends at iEnd: behind the last blank outside template brackets, but
// keeping "operator" together with what follows it ("operator delete []").
int findNameStart(const char* psz, int iEnd) {
    int nDepth = 0;
    for (int i = iEnd - 1; i >= 0; --i) {
        const char c = psz[i];
        if (c == '>') {
            ++nDepth;
        } else if (c == '<' && nDepth > 0) {
            --nDepth;
        } else if (c == ' ' && nDepth == 0) {
            if (psz[i + 1] == '[' || (i >= 8 && strncmp(psz + i - 8, "operator", 8) == 0)) {
                continue;
            }
            return i + 1;
        }
    }
    return 0;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

// Looks up a template parameter in the signature's "[with T = int; int nSize = 16]" clause.
// Returns the argument's start and length, or false when the name is no parameter.
bool findTemplateArg(const char* pszWith, const char* pszName, int nName, const char** ppArg,
                     int* pnArg) {
    const char* p = pszWith;
    while ((p = strstr(p, " = ")) != nullptr) {
        const char* pNameEnd = p;
        const char* pNameStart = pNameEnd;
        while (pNameStart > pszWith && isNameChar(pNameStart[-1])) {
            --pNameStart;
        }
        const char* pArg = p + 3;
        const char* pArgEnd = pArg;
        while (*pArgEnd && *pArgEnd != ';' && *pArgEnd != ']') {
            ++pArgEnd;
        }
        if (pNameEnd - pNameStart == nName && strncmp(pNameStart, pszName, nName) == 0) {
            *ppArg = pArg;
            *pnArg = static_cast<int>(pArgEnd - pArg);
            return true;
        }
        p = pArgEnd;
    }
    return false;
}

// Appends n bytes to the bounded name buffer.
void append(char* psz, int* pnLength, int nCapacity, const char* pSrc, int n) {
    for (int i = 0; i < n && *pnLength < nCapacity - 1; ++i) {
        psz[(*pnLength)++] = pSrc[i];
    }
    psz[*pnLength] = '\0';
}

}  // namespace

CheckName::CheckName(const char* pszPretty) {
    sz[0] = '\0';
    if (!pszPretty) {
        return;
    }
    const int iEnd = findParamList(pszPretty);
    int iStart = findNameStart(pszPretty, iEnd);
    // A pointer or reference return type may stick to the name ("char* f()").
    while (iStart < iEnd && (pszPretty[iStart] == '*' || pszPretty[iStart] == '&')) {
        ++iStart;
    }
    // Template parameters become their arguments and blanks go, so that the stack's push
    // reads "CStack<int,16>::push" and the array release "operator delete[]".
    const char* pszWith = strstr(pszPretty + iEnd, "[with ");
    const int nCapacity = static_cast<int>(sizeof(sz));
    int nLength = 0;
    for (int i = iStart; i < iEnd;) {
        if (isNameChar(pszPretty[i]) && (i == iStart || !isNameChar(pszPretty[i - 1]))) {
            int n = 0;
            while (i + n < iEnd && isNameChar(pszPretty[i + n])) {
                ++n;
            }
            const char* pArg = pszPretty + i;
            int nArg = n;
            if (pszWith) {
                findTemplateArg(pszWith, pszPretty + i, n, &pArg, &nArg);
            }
            append(sz, &nLength, nCapacity, pArg, nArg);
            i += n;
        } else {
            // Only the blank of "operator delete" stays.
            const bool bAfterOperator = i >= 8 && strncmp(pszPretty + i - 8, "operator", 8) == 0;
            if (pszPretty[i] != ' ' || (bAfterOperator && pszPretty[i + 1] != '[')) {
                append(sz, &nLength, nCapacity, pszPretty + i, 1);
            }
            ++i;
        }
    }
}
