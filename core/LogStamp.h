#pragma once
// The timestamp in front of each line of the log file, as the format
// "%04d/%02d/%02d %02d:%02d:%02d.%03d  " gives it. The fields up to the second change once a second: they stay formatted, and
// only the milliseconds are written anew.

#include "platform/Win32.h"

class CLogStamp {
public:
    CLogStamp();

    // The text of the timestamp of time; valid until the next call. *pnLength gets its length.
    const char* Format(const SYSTEMTIME& time, int* pnLength);

private:
    SYSTEMTIME _last;  // the time formatted last
    bool _bValid;      // _szText holds the fields of _last up to the second
    int _nMsAt;        // where the milliseconds start in _szText
    char _szText[48];  // the formatted stamp: at most 7 fields of 5 digits and the separators
};
