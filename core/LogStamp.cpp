// The log file's timestamp, formatted by hand: one write of three digits per line while the
// second stays the same.
#include "core/LogStamp.h"

namespace {

// Writes nValue in decimal with at least nMinDigits digits, zeros in front, as "%0*d" does
// for a value that is not negative; returns the characters written.
int putNumber(char* pszOut, unsigned int nValue, int nMinDigits) {
    char aDigits[10];
    int nDigits = 0;
    do {
        aDigits[nDigits++] = static_cast<char>('0' + nValue % 10);
        nValue /= 10;
    } while (nValue != 0);
    int n = 0;
    for (int i = nDigits; i < nMinDigits; ++i) {
        pszOut[n++] = '0';
    }
    while (nDigits > 0) {
        pszOut[n++] = aDigits[--nDigits];
    }
    return n;
}

bool sameSecond(const SYSTEMTIME& t1, const SYSTEMTIME& t2) {
    return t1.wSecond == t2.wSecond && t1.wMinute == t2.wMinute && t1.wHour == t2.wHour &&
           t1.wDay == t2.wDay && t1.wMonth == t2.wMonth && t1.wYear == t2.wYear;
}

}  // namespace

CLogStamp::CLogStamp() : _last(), _bValid(false), _nMsAt(0), _szText() {}

const char* CLogStamp::Format(const SYSTEMTIME& time, int* pnLength) {
    if (!_bValid || !sameSecond(time, _last)) {
        char* p = _szText;
        p += putNumber(p, time.wYear, 4);
        *p++ = '/';
        p += putNumber(p, time.wMonth, 2);
        *p++ = '/';
        p += putNumber(p, time.wDay, 2);
        *p++ = ' ';
        p += putNumber(p, time.wHour, 2);
        *p++ = ':';
        p += putNumber(p, time.wMinute, 2);
        *p++ = ':';
        p += putNumber(p, time.wSecond, 2);
        *p++ = '.';
        _nMsAt = static_cast<int>(p - _szText);
        _last = time;
        _bValid = true;
    }
    char* p = _szText + _nMsAt;
    p += putNumber(p, time.wMilliseconds, 3);
    *p++ = ' ';
    *p++ = ' ';
    *p = '\0';
    *pnLength = static_cast<int>(p - _szText);
    return _szText;
}
