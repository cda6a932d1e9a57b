#pragma once
// Memory pages: a range of fresh memory that is about to be written whole may be backed by
// large pages where the system offers them for the asking (Linux's transparent huge pages).
// Searches that jump about in a few megabytes of names then miss the address cache far less
// often. Only a hint: nothing changes but speed, and no page is made that the write would not
// have made.

#include <cstddef>

#if defined(_WIN32)
// Windows gives large pages only to accounts with a privilege that users do not hold.
inline void AdviseLargePages(void*, size_t) {}
#else
// The large pages wholly inside [pStart, pStart + nBytes), none of which is touched yet.
void AdviseLargePages(void* pStart, size_t nBytes);
#endif
