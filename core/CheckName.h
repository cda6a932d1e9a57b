#pragma once
// Turns the compiler's full function signature into the qualified name that a report shows
// ("bool KeyDatabase::readFile(const char*)" becomes "KeyDatabase::readFile").

struct CheckName {
    explicit CheckName(const char* pszPretty);
    char sz[128];  // qualified name, cut to fit
};
