#pragma once
// Tables built by hand for the archive tests, as the compiler would build them.

#include "archive/TevFile.h"

#include <string>
#include <utility>
#include <vector>

// Labels and their values, in the order of the table's character block.
typedef std::vector<std::pair<std::string, std::string>> Values;

// Adds a table holding the values under their labels: values in the given order, keys sorted
// by hash. Labels go into the key database when bNamed is set. Returns the table id.
int fillTable(TevFile& file, const char* pszTable, const Values& aValues, bool bNamed = true);
