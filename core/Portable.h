#pragma once
// What the compilers and C runtimes of Linux and Windows spell differently, spelled once, so
// that the code above the platform layer reads the same on both systems.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(_MSC_VER)
#include <intrin.h>
#include <malloc.h>
#endif

// Checks the arguments of a printf-style function against its format (parameter nFormat, the
// arguments from nFirst on). MinGW's runtime formats as C99 says when built with
// __USE_MINGW_ANSI_STDIO, so its checks are those of GNU printf, not of the older msvcrt.
#if defined(__MINGW32__)
#define TEV_PRINTF_FORMAT(nFormat, nFirst) __attribute__((format(gnu_printf, nFormat, nFirst)))
#elif defined(__GNUC__)
#define TEV_PRINTF_FORMAT(nFormat, nFirst) __attribute__((format(printf, nFormat, nFirst)))
#else
#define TEV_PRINTF_FORMAT(nFormat, nFirst)
#endif

// The full signature of the enclosing function, which CheckName turns into its qualified name.
#if defined(_MSC_VER)
#define TEV_FUNCTION_SIGNATURE __FUNCSIG__
#else
#define TEV_FUNCTION_SIGNATURE __PRETTY_FUNCTION__
#endif

// The source file's name without its folders, as reports name it.
#if defined(__FILE_NAME__)
#define TEV_FILE_NAME __FILE_NAME__
#else
constexpr const char* SourceFileName(const char* pszPath) {
    const char* pszName = pszPath;
    for (const char* p = pszPath; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            pszName = p + 1;
        }
    }
    return pszName;
}
#define TEV_FILE_NAME SourceFileName(__FILE__)
#endif

// Memory aligned to nAlign bytes (a power of two), released with AlignedFree only: the
// Windows runtimes have no aligned_alloc, and their aligned blocks must not go to free().
inline void* AlignedAlloc(size_t nAlign, size_t nBytes) {
#if defined(_WIN32)
    return _aligned_malloc(nBytes, nAlign);
#else
    return aligned_alloc(nAlign, (nBytes + nAlign - 1) & ~(nAlign - 1));
#endif
}

inline void AlignedFree(void* pMemory) {
#if defined(_WIN32)
    _aligned_free(pMemory);
#else
    free(pMemory);
#endif
}

// Asks the processor to load the cache line of pAddress ahead of its use; only a hint.
inline void Prefetch(const void* pAddress) {
#if defined(_MSC_VER)
    _mm_prefetch(static_cast<const char*>(pAddress), _MM_HINT_T0);
#else
    __builtin_prefetch(pAddress);
#endif
}

// The index of the lowest set bit of a non-zero value.
inline unsigned LowestSetBit(uint64_t nValue) {
#if defined(_MSC_VER)
    unsigned long iBit = 0;
    _BitScanForward64(&iBit, nValue);
    return static_cast<unsigned>(iBit);
#else
    return static_cast<unsigned>(__builtin_ctzll(nValue));
#endif
}
