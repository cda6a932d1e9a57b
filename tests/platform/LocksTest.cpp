// Critical sections: recursive for their owner, exclusive between threads.
#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(LocksTest, OwnerMayEnterAgain) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);
}

// Threads add to one counter under the lock, entering it twice each time; an exclusion that
// failed, or a nested enter that released the lock too early, would lose additions.
TEST(LocksTest, ThreadsAreExcludedWhileNestedEntriesAreHeld) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20000;
    long nCounter = 0;
    std::vector<std::thread> aThreads;
    for (int t = 0; t < THREADS; ++t) {
        aThreads.emplace_back([&lock, &nCounter] {
            for (int i = 0; i < ROUNDS; ++i) {
                EnterCriticalSection(&lock);
                EnterCriticalSection(&lock);
                const long nValue = nCounter;
                LeaveCriticalSection(&lock);
                nCounter = nValue + 1;
                LeaveCriticalSection(&lock);
            }
        });
    }
    for (std::thread& thread : aThreads) {
        thread.join();
    }
    EXPECT_EQ(nCounter, static_cast<long>(THREADS) * ROUNDS);
    DeleteCriticalSection(&lock);
}

}  // namespace
