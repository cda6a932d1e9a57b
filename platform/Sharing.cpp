// Sharing through open file description locks over the whole file. Classic fcntl record
// locks belong to the process and would let two opens in one process both write (and any
// close would drop them); description locks conflict between any two opens and go away only
// with the last descriptor of their own open.
#include "platform/Sharing.h"

#include "platform/Errors.h"

#include <cerrno>
#include <fcntl.h>

DWORD ClaimOpenFile(int nFd, bool bWriter) {
    struct flock lock = {};
    lock.l_type = bWriter ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    int nResult;
    do {
        nResult = fcntl(nFd, F_OFD_SETLK, &lock);
    } while (nResult != 0 && errno == EINTR);
    if (nResult == 0) {
        return ERROR_SUCCESS;
    }
    // A refused lock reports EAGAIN or EACCES; here neither means missing rights.
    if (errno == EAGAIN || errno == EACCES) {
        return ERROR_SHARING_VIOLATION;
    }
    return Win32ErrorFromErrno(errno);
}
