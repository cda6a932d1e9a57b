#pragma once
// Shared support of the fuzz targets: the program's services started once per process, report
// boxes answered without a terminal, and a scratch folder that the targets write into and that
// goes away when the process ends.

#include <cstddef>
#include <cstdint>
#include <string>

class TevFile;

// Starts the memory manager, installs the report answer and makes the scratch folder; once
// per process, from LLVMFuzzerInitialize.
void FuzzInit();

// The scratch folder's work area: an empty folder S/work/w1/w2, two levels below the top of
// the area, so that names from data that climb out of an output folder still land inside it.
// Every call empties the area and gives its deepest folder (no trailing separator).
const std::string& FuzzFreshWorkDir();

// Ends the run as a finding when the work area holds anything but the deepest folder's entries
// named in apszAllowed (a null-terminated list): a name from data has placed a file elsewhere.
void FuzzCheckWorkArea(const char* const* apszAllowed);

// Writes the bytes to the file at sPath, replacing it; aborts when that fails.
void FuzzWriteFile(const std::string& sPath, const uint8_t* pData, size_t nSize);
std::string FuzzReadFile(const std::string& sPath);

// Ends the run as a finding unless the archive loaded back holds the tables, keys and values
// of the archive written, in the same order.
void FuzzCheckSameArchive(const TevFile& written, const TevFile& loaded);

// Ends the process as a finding: the message on standard error, then abort, which libFuzzer
// records with the input.
[[noreturn]] void FuzzFail(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
