#pragma once
// The Windows functions, types and constants that the program is written against, as the
// Linux layer in platform/ provides them. Included through platform/Win32.h only.

#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef void* HWND;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define MAX_PATH 260

// Access rights, share modes, creation dispositions.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// MoveFileExA flags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// SetFilePointer move methods.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Error codes that the layer produces (GetLastError).
#define ERROR_SUCCESS 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_EOF 38
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NO_MORE_FILES 18
#define ERROR_GEN_FAILURE 31

// Standard handles and console code pages.
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define CP_UTF8 65001

// MessageBoxA styles and answers.
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_ICONHAND 0x00000010u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_TOPMOST 0x00040000u
#define IDCANCEL 2
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// FormatMessageA flags.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

// A recursive lock; the layer keeps its own state in the opaque bytes.
struct CRITICAL_SECTION {
    alignas(16) unsigned char _aOpaque[64];
};

// Files.
HANDLE CreateFileA(LPCSTR pszName, DWORD nAccess, DWORD nShareMode, void* pSecurity,
                   DWORD nDisposition, DWORD nFlags, HANDLE hTemplate);
BOOL ReadFile(HANDLE hFile, void* pBuffer, DWORD nToRead, DWORD* pnRead, void* pOverlapped);
BOOL WriteFile(HANDLE hFile, const void* pBuffer, DWORD nToWrite, DWORD* pnWritten,
               void* pOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG nDistance, LONG* pnDistanceHigh, DWORD nMethod);
DWORD GetFileSize(HANDLE hFile, DWORD* pnSizeHigh);
BOOL CloseHandle(HANDLE hObject);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL GetFileInformationByHandle(HANDLE hFile, BY_HANDLE_FILE_INFORMATION* pInfo);
BOOL MoveFileExA(LPCSTR pszExisting, LPCSTR pszNew, DWORD nFlags);
BOOL DeleteFileA(LPCSTR pszName);
BOOL CreateHardLinkA(LPCSTR pszNew, LPCSTR pszExisting, void* pSecurity);
DWORD GetFullPathNameA(LPCSTR pszName, DWORD nSize, char* pszBuffer, char** ppszFilePart);
void SetLastError(DWORD nError);
DWORD GetLastError();

// Folders.
HANDLE FindFirstFileA(LPCSTR pszPattern, WIN32_FIND_DATAA* pData);
BOOL FindNextFileA(HANDLE hFind, WIN32_FIND_DATAA* pData);
BOOL FindClose(HANDLE hFind);
BOOL CreateDirectoryA(LPCSTR pszPath, void* pSecurity);

// Locks.
void InitializeCriticalSection(CRITICAL_SECTION* pLock);
void EnterCriticalSection(CRITICAL_SECTION* pLock);
void LeaveCriticalSection(CRITICAL_SECTION* pLock);
void DeleteCriticalSection(CRITICAL_SECTION* pLock);

// Process services.
void GetLocalTime(SYSTEMTIME* pTime);
BOOL GetUserNameA(char* pszBuffer, DWORD* pnSize);
void OutputDebugStringA(LPCSTR pszText);
BOOL IsDebuggerPresent();
void DebugBreak();
DWORD FormatMessageA(DWORD nFlags, const void* pSource, DWORD nMessageId, DWORD nLanguageId,
                     char* pszBuffer, DWORD nSize, void* pArguments);
int MessageBoxA(HWND hOwner, LPCSTR pszText, LPCSTR pszCaption, UINT nType);
uint64_t GetTickCount64();

// The console: the standard handles stand for standard input, output and error. A terminal
// has a console mode; its output code page is CP_UTF8 under a UTF-8 locale, else 1252 (its
// bytes are passed as they are), and it cannot be changed.
HANDLE GetStdHandle(DWORD nWhich);
BOOL GetConsoleMode(HANDLE hConsole, DWORD* pnMode);
UINT GetConsoleOutputCP();
BOOL SetConsoleOutputCP(UINT nCodePage);
