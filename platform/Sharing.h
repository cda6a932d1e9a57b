#pragma once
// Sharing of open files: any number of readers, or one writer alone, across all handles of
// this and every other process.

#include "platform/Win32.h"

// Claims the open file behind nFd for a reader (bWriter false) or a writer. The claim lasts
// until the last descriptor of that open is closed. ERROR_SHARING_VIOLATION when another
// open holds the file in a way that excludes this one.
DWORD ClaimOpenFile(int nFd, bool bWriter);
