// GetLocalTime: the wall clock in the local time zone, to the millisecond.
#include "platform/Win32.h"

#include <cstring>
#include <ctime>

void GetLocalTime(SYSTEMTIME* pTime) {
    if (pTime == nullptr) {
        return;
    }
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local;
    if (localtime_r(&now.tv_sec, &local) == nullptr) {
        memset(&local, 0, sizeof(local));
        local.tm_year = 1601 - 1900;
        local.tm_mday = 1;
    }
    pTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    pTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    pTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    pTime->wDay = static_cast<WORD>(local.tm_mday);
    pTime->wHour = static_cast<WORD>(local.tm_hour);
    pTime->wMinute = static_cast<WORD>(local.tm_min);
    pTime->wSecond = static_cast<WORD>(local.tm_sec);
    pTime->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}
