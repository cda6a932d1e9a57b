// GetUserNameA: the account name of the effective user, from the system's user database.
#include "platform/Win32.h"

#include "platform/Errors.h"

#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr size_t ACCOUNT_BYTES = 16384;  // room for one user database record

}  // namespace

// On success *pnSize is the name's length with its NUL. A buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER and *pnSize the size needed. A user without an account record
// fails with ERROR_GEN_FAILURE.
BOOL GetUserNameA(char* pszBuffer, DWORD* pnSize) {
    if (pnSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char aRecord[ACCOUNT_BYTES];
    struct passwd account;
    struct passwd* pAccount = nullptr;
    const int nResult = getpwuid_r(geteuid(), &account, aRecord, sizeof(aRecord), &pAccount);
    if (nResult != 0 || pAccount == nullptr || pAccount->pw_name == nullptr) {
        SetLastError(nResult != 0 ? Win32ErrorFromErrno(nResult) : ERROR_GEN_FAILURE);
        return FALSE;
    }
    const size_t nNeeded = strlen(pAccount->pw_name) + 1;
    if (pszBuffer == nullptr || *pnSize < nNeeded) {
        *pnSize = static_cast<DWORD>(nNeeded);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(pszBuffer, pAccount->pw_name, nNeeded);
    *pnSize = static_cast<DWORD>(nNeeded);
    return TRUE;
}
