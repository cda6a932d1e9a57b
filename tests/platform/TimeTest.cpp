// GetLocalTime: the local wall clock with milliseconds.
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The seconds of the clock that GetLocalTime reads. time() may read a coarser clock that
// still shows the previous second when this one has moved on.
time_t clockSeconds() {
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(TimeTest, LocalTimeMatchesTheClock) {
    const time_t nBefore = clockSeconds();
    SYSTEMTIME now;
    GetLocalTime(&now);
    const time_t nAfter = clockSeconds();

    struct tm local = {};
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    local.tm_sec = now.wSecond;
    local.tm_isdst = -1;
    const time_t nSeen = mktime(&local);
    EXPECT_GE(nSeen, nBefore);
    EXPECT_LE(nSeen, nAfter);
    EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
    EXPECT_LT(now.wMilliseconds, 1000);
}

}  // namespace
