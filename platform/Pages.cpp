// Large pages for fresh memory on Linux: madvise(MADV_HUGEPAGE) on the 2 MiB pages that lie
// wholly inside the range, so that a page only partly written never costs a whole large page.
#include "platform/Pages.h"

#include <cstdint>
#include <sys/mman.h>

void AdviseLargePages(void* pStart, size_t nBytes) {
#if defined(MADV_HUGEPAGE)
    const uintptr_t LARGE_PAGE = uintptr_t(2) << 20;
    const uintptr_t nFrom =
        (reinterpret_cast<uintptr_t>(pStart) + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t nTo = (reinterpret_cast<uintptr_t>(pStart) + nBytes) & ~(LARGE_PAGE - 1);
    if (nTo > nFrom) {
        madvise(reinterpret_cast<void*>(nFrom), nTo - nFrom, MADV_HUGEPAGE);
    }
#else
    (void)pStart;
    (void)nBytes;
#endif
}
