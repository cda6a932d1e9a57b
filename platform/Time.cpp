// GetLocalTime: the wall clock in the local time zone, to the millisecond; GetTickCount64: the
// monotonic clock in milliseconds.
#include "platform/Win32.h"

#include "platform/TestHooks.h"

#include <cstring>
#include <ctime>

namespace {

// The local fields of the last second asked for. They change only with the second, while the
// conversion takes the time zone's lock and rules each time; the log asks for every line.
struct LocalSecond {
    time_t nSecond;   // the clock's second that tm holds
    bool bKnown;      // tm holds a conversion
    struct tm local;  // that second in local time
};

thread_local LocalSecond t_lastSecond = {};

const struct tm& localFields(time_t nSecond) {
    LocalSecond& last = t_lastSecond;
    if (!last.bKnown || last.nSecond != nSecond) {
        if (localtime_r(&nSecond, &last.local) == nullptr) {
            memset(&last.local, 0, sizeof(last.local));
            last.local.tm_year = 1601 - 1900;
            last.local.tm_mday = 1;
        }
        last.nSecond = nSecond;
        last.bKnown = true;
    }
    return last.local;
}

}  // namespace

void GetLocalTime(SYSTEMTIME* pTime) {
    if (pTime == nullptr) {
        return;
    }
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const struct tm& local = localFields(now.tv_sec);
    pTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    pTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    pTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    pTime->wDay = static_cast<WORD>(local.tm_mday);
    pTime->wHour = static_cast<WORD>(local.tm_hour);
    pTime->wMinute = static_cast<WORD>(local.tm_min);
    pTime->wSecond = static_cast<WORD>(local.tm_sec);
    pTime->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

uint64_t GetTickCount64() {
    if (g_PlatformHooks.pfnMonotonicMs != nullptr) {
        return g_PlatformHooks.pfnMonotonicMs();
    }
    // The coarse clock reads the kernel's tick without asking the hardware: a few
    // milliseconds of resolution are plenty for the ages of 100 ms that its callers measure.
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}
