// Error codes of the layer: the errno translation, the per-thread last error and the short
// English texts that FormatMessageA gives for every code the layer produces.
#include "platform/Errors.h"

#include <cerrno>
#include <cstdio>

namespace {

thread_local DWORD s_nLastError = ERROR_SUCCESS;  // per thread, as the Win32 one

struct ErrorText {
    DWORD nCode;          // Win32 error code
    const char* pszText;  // its text, without a line end
};

const ErrorText s_aErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "The function is not supported."},
    {ERROR_FILE_NOT_FOUND, "The file was not found."},
    {ERROR_PATH_NOT_FOUND, "The path was not found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_FAULT, "The file could not be written."},
    {ERROR_READ_FAULT, "The file could not be read."},
    {ERROR_GEN_FAILURE, "The system could not complete the request."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another handle."},
    {ERROR_HANDLE_EOF, "The end of the file was reached."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "A parameter is incorrect."},
    {ERROR_DISK_FULL, "The disk is full."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small."},
    {ERROR_INVALID_NAME, "The file or folder name is invalid."},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
    {ERROR_ALREADY_EXISTS, "The file or folder already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or path is too long."},
};

const char* FindErrorText(DWORD nCode) {
    for (const ErrorText& entry : s_aErrorTexts) {
        if (entry.nCode == nCode) {
            return entry.pszText;
        }
    }
    return nullptr;
}

}  // namespace

DWORD Win32ErrorFromErrno(int nErrno) {
    switch (nErrno) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
    case EFBIG:
    case EOVERFLOW:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP:
        return ERROR_INVALID_NAME;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_INVALID_FUNCTION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

void SetLastError(DWORD nError) {
    s_nLastError = nError;
}

DWORD GetLastError() {
    return s_nLastError;
}

// Only texts from the layer's own table are given, whatever the language asked for; they end
// without a line end. A buffer too small for the whole text fails rather than cut it.
DWORD FormatMessageA(DWORD nFlags, const void*, DWORD nMessageId, DWORD, char* pszBuffer,
                     DWORD nSize, void*) {
    if ((nFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || pszBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* pszText = FindErrorText(nMessageId);
    if (pszText == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int nChars = snprintf(pszBuffer, nSize, "%s", pszText);
    if (nChars < 0 || static_cast<DWORD>(nChars) >= nSize) {
        if (nSize > 0) {
            pszBuffer[0] = '\0';
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<DWORD>(nChars);
}
