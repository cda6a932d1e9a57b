// Critical sections: recursive pthread mutexes kept in the opaque bytes of CRITICAL_SECTION,
// so that a thread may enter again a section that it holds, as the Windows ones allow.
#include "platform/Win32.h"

#include <new>
#include <pthread.h>

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::_aOpaque),
              "a mutex must fit the opaque bytes of CRITICAL_SECTION");
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION),
              "CRITICAL_SECTION must be aligned for a mutex");

namespace {

pthread_mutex_t* MutexOf(CRITICAL_SECTION* pLock) {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(pLock->_aOpaque));
}

}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* pLock) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (pLock->_aOpaque) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(CRITICAL_SECTION* pLock) {
    pthread_mutex_lock(MutexOf(pLock));
}

void LeaveCriticalSection(CRITICAL_SECTION* pLock) {
    pthread_mutex_unlock(MutexOf(pLock));
}

void DeleteCriticalSection(CRITICAL_SECTION* pLock) {
    pthread_mutex_destroy(MutexOf(pLock));
}
