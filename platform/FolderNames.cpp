// The kept folder names: a few folders, each a hash set of its names under ASCII case
// folding, listed once and then kept current by inotify's change notes, which the system
// queues before the call that made the change returns; each lookup first applies what is
// queued, so it sees every change made before it, by any process.
#include "platform/FolderNames.h"

#include "platform/AsciiText.h"
#include "platform/SysCall.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int KEPT_FOLDERS = 8;
constexpr uint32_t SLOT_EMPTY = 0;
constexpr uint32_t SLOT_REMOVED = 0xFFFFFFFFu;
constexpr uint32_t MIN_SLOTS = 64;
constexpr uint32_t WATCHED_CHANGES =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
    IN_ONLYDIR;

// One folder's names: a pool of NUL-terminated names and an open-addressing set of slots,
// each 0 (never used), SLOT_REMOVED, or a name's offset in the pool + 1.
struct KeptFolder {
    bool bUsed;
    dev_t nDevice;
    ino_t nInode;
    int nWatch;
    uint64_t nLastUse;
    char* pPool;
    uint32_t nPoolUsed;
    uint32_t nPoolBytes;
    uint32_t* pSlots;
    uint32_t nSlots;    // a power of two
    uint32_t nFilled;   // slots not empty: names and removed ones
};

KeptFolder s_aFolders[KEPT_FOLDERS];
int s_nNotes = -1;          // the inotify descriptor, -1 when there is none
pid_t s_nNotesOwner = 0;    // the process that made it; a forked child makes its own
bool s_bNoNotes = false;    // the system gave none: every lookup lists
uint64_t s_nUses = 0;
pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;

uint32_t HashNoCase(const char* pszName) {
    uint32_t nHash = 2166136261u;
    for (const char* p = pszName; *p != '\0'; ++p) {
        nHash = (nHash ^ static_cast<unsigned char>(ToUpperAscii(*p))) * 16777619u;
    }
    return nHash;
}

void Release(KeptFolder& folder) {
    free(folder.pPool);
    free(folder.pSlots);
    memset(&folder, 0, sizeof(folder));
}

// Files the pool's name at nOffset in a free slot; the set has room.
void PutSlot(KeptFolder& folder, uint32_t nOffset) {
    const uint32_t nMask = folder.nSlots - 1;
    for (uint32_t i = HashNoCase(folder.pPool + nOffset) & nMask;; i = (i + 1) & nMask) {
        if (folder.pSlots[i] == SLOT_EMPTY) {
            folder.pSlots[i] = nOffset + 1;
            ++folder.nFilled;
            return;
        }
    }
}

// Makes room for one more name: rebuilt without the removed slots and names, twice as large
// as the names need. False when memory runs out; the folder is then given up.
bool MakeRoom(KeptFolder& folder, uint32_t nNameBytes) {
    if ((folder.nFilled + 1) * 4 <= folder.nSlots * 3 &&
        folder.nPoolUsed + nNameBytes <= folder.nPoolBytes) {
        return true;
    }
    uint32_t nNames = 0;
    uint32_t nBytes = nNameBytes;
    for (uint32_t i = 0; i < folder.nSlots; ++i) {
        const uint32_t nSlot = folder.pSlots[i];
        if (nSlot != SLOT_EMPTY && nSlot != SLOT_REMOVED) {
            ++nNames;
            nBytes += static_cast<uint32_t>(strlen(folder.pPool + nSlot - 1)) + 1;
        }
    }
    uint32_t nSlots = MIN_SLOTS;
    while (nSlots < 4 * (nNames + 1)) {
        nSlots *= 2;
    }
    const uint32_t nPoolBytes = 2 * nBytes;
    char* pPool = static_cast<char*>(malloc(nPoolBytes));
    uint32_t* pSlots = static_cast<uint32_t*>(calloc(nSlots, sizeof(uint32_t)));
    if (pPool == nullptr || pSlots == nullptr) {
        free(pPool);
        free(pSlots);
        return false;
    }
    KeptFolder rebuilt = folder;
    rebuilt.pPool = pPool;
    rebuilt.pSlots = pSlots;
    rebuilt.nSlots = nSlots;
    rebuilt.nPoolBytes = nPoolBytes;
    rebuilt.nPoolUsed = 0;
    rebuilt.nFilled = 0;
    for (uint32_t i = 0; i < folder.nSlots; ++i) {
        const uint32_t nSlot = folder.pSlots[i];
        if (nSlot != SLOT_EMPTY && nSlot != SLOT_REMOVED) {
            const char* pszName = folder.pPool + nSlot - 1;
            const uint32_t nLength = static_cast<uint32_t>(strlen(pszName)) + 1;
            memcpy(pPool + rebuilt.nPoolUsed, pszName, nLength);
            PutSlot(rebuilt, rebuilt.nPoolUsed);
            rebuilt.nPoolUsed += nLength;
        }
    }
    free(folder.pPool);
    free(folder.pSlots);
    folder = rebuilt;
    return true;
}

// The slot that holds exactly pszName, or null.
uint32_t* FindExact(KeptFolder& folder, const char* pszName) {
    if (folder.nSlots == 0) {
        return nullptr;
    }
    const uint32_t nMask = folder.nSlots - 1;
    for (uint32_t i = HashNoCase(pszName) & nMask;; i = (i + 1) & nMask) {
        const uint32_t nSlot = folder.pSlots[i];
        if (nSlot == SLOT_EMPTY) {
            return nullptr;
        }
        if (nSlot != SLOT_REMOVED && strcmp(folder.pPool + nSlot - 1, pszName) == 0) {
            return folder.pSlots + i;
        }
    }
}

// bListed: the name comes from the folder's listing, which holds each name once.
bool AddName(KeptFolder& folder, const char* pszName, bool bListed) {
    if (!bListed && FindExact(folder, pszName) != nullptr) {
        return true;
    }
    const uint32_t nLength = static_cast<uint32_t>(strlen(pszName)) + 1;
    if (!MakeRoom(folder, nLength)) {
        return false;
    }
    memcpy(folder.pPool + folder.nPoolUsed, pszName, nLength);
    PutSlot(folder, folder.nPoolUsed);
    folder.nPoolUsed += nLength;
    return true;
}

void RemoveName(KeptFolder& folder, const char* pszName) {
    uint32_t* pSlot = FindExact(folder, pszName);
    if (pSlot != nullptr) {
        *pSlot = SLOT_REMOVED;
    }
}

void ForgetAll() {
    for (KeptFolder& folder : s_aFolders) {
        if (folder.bUsed && s_nNotes >= 0) {
            inotify_rm_watch(s_nNotes, folder.nWatch);
        }
        Release(folder);
    }
}

KeptFolder* FolderOfWatch(int nWatch) {
    for (KeptFolder& folder : s_aFolders) {
        if (folder.bUsed && folder.nWatch == nWatch) {
            return &folder;
        }
    }
    return nullptr;
}

// Applies every queued change note. A lost note (the queue ran over) forgets every folder.
void ApplyNotes() {
    alignas(struct inotify_event) char aBuffer[16384];
    for (;;) {
        const ssize_t nRead = read(s_nNotes, aBuffer, sizeof(aBuffer));
        if (nRead <= 0) {
            if (nRead < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        for (ssize_t i = 0; i < nRead;) {
            const struct inotify_event* pNote =
                reinterpret_cast<const struct inotify_event*>(aBuffer + i);
            i += static_cast<ssize_t>(sizeof(struct inotify_event) + pNote->len);
            if (pNote->mask & IN_Q_OVERFLOW) {
                ForgetAll();
                continue;
            }
            KeptFolder* pFolder = FolderOfWatch(pNote->wd);
            if (pFolder == nullptr) {
                continue;
            }
            if (pNote->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                if (!(pNote->mask & IN_IGNORED)) {
                    inotify_rm_watch(s_nNotes, pFolder->nWatch);
                }
                Release(*pFolder);
            } else if (pNote->len > 0 && (pNote->mask & (IN_CREATE | IN_MOVED_TO))) {
                if (!AddName(*pFolder, pNote->name, false)) {
                    inotify_rm_watch(s_nNotes, pFolder->nWatch);
                    Release(*pFolder);
                }
            } else if (pNote->len > 0 && (pNote->mask & (IN_DELETE | IN_MOVED_FROM))) {
                RemoveName(*pFolder, pNote->name);
            }
        }
    }
}

// The change notes of this process, made on first use; false when the system gives none.
bool HaveNotes() {
    const pid_t nPid = getpid();
    if (s_nNotes >= 0 && s_nNotesOwner != nPid) {
        // A forked child shares its parent's notes: it leaves them to the parent.
        for (KeptFolder& folder : s_aFolders) {
            Release(folder);
        }
        close(s_nNotes);
        s_nNotes = -1;
        s_bNoNotes = false;
    }
    if (s_nNotes < 0 && !s_bNoNotes) {
        s_nNotes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        s_nNotesOwner = nPid;
        s_bNoNotes = s_nNotes < 0;
    }
    return s_nNotes >= 0;
}

// Lists the folder into a set: every name of it with case folded in one pass.
DWORD ListFolder(const char* pszFolder, KeptFolder& folder) {
    DIR* pDir = nullptr;
    DWORD nError = SysOpenDir(pszFolder, false, &pDir);
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    for (;;) {
        struct dirent* pEntry = nullptr;
        nError = SysReadDir(pDir, &pEntry);
        if (nError != ERROR_SUCCESS || pEntry == nullptr) {
            break;
        }
        if (!AddName(folder, pEntry->d_name, true)) {
            nError = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    }
    SysCloseDir(pDir);
    return nError;
}

// The kept folder at pszFolder: found by its device and inode, or watched and listed now,
// in the place of the folder used longest ago. Null when it cannot be kept.
KeptFolder* KeepFolder(const char* pszFolder, DWORD* pnError) {
    *pnError = ERROR_SUCCESS;
    if (!HaveNotes()) {
        return nullptr;
    }
    ApplyNotes();
    struct stat st;
    *pnError = SysPathStat(pszFolder, &st);
    if (*pnError != ERROR_SUCCESS || !S_ISDIR(st.st_mode)) {
        return nullptr;
    }
    KeptFolder* pOldest = &s_aFolders[0];
    for (KeptFolder& folder : s_aFolders) {
        if (folder.bUsed && folder.nDevice == st.st_dev && folder.nInode == st.st_ino) {
            folder.nLastUse = ++s_nUses;
            return &folder;
        }
        if (!folder.bUsed || (pOldest->bUsed && folder.nLastUse < pOldest->nLastUse)) {
            pOldest = &folder;
        }
    }
    if (pOldest->bUsed) {
        inotify_rm_watch(s_nNotes, pOldest->nWatch);
        Release(*pOldest);
    }
    // Watched before it is listed, so that no change falls between the two.
    const int nWatch = inotify_add_watch(s_nNotes, pszFolder, WATCHED_CHANGES);
    if (nWatch < 0) {
        return nullptr;
    }
    KeptFolder& folder = *pOldest;
    folder.nWatch = nWatch;
    if (ListFolder(pszFolder, folder) != ERROR_SUCCESS) {
        // The plain lookup lists it again and reports what failed.
        inotify_rm_watch(s_nNotes, nWatch);
        Release(folder);
        return nullptr;
    }
    folder.bUsed = true;
    folder.nDevice = st.st_dev;
    folder.nInode = st.st_ino;
    folder.nLastUse = ++s_nUses;
    return &folder;
}

DWORD MatchInKept(KeptFolder& folder, const char* pszName, char* szMatch) {
    if (folder.nSlots == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    const char* pszBest = nullptr;
    const uint32_t nMask = folder.nSlots - 1;
    for (uint32_t i = HashNoCase(pszName) & nMask;; i = (i + 1) & nMask) {
        const uint32_t nSlot = folder.pSlots[i];
        if (nSlot == SLOT_EMPTY) {
            break;
        }
        const char* pszKept = folder.pPool + nSlot - 1;
        if (nSlot != SLOT_REMOVED && EqualsNoCase(pszKept, pszName) &&
            (pszBest == nullptr || strcmp(pszKept, pszBest) < 0)) {
            pszBest = pszKept;
        }
    }
    if (pszBest == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    snprintf(szMatch, FOLDER_NAME_BYTES, "%s", pszBest);
    return ERROR_SUCCESS;
}

// The lookup without kept names: one pass over the folder.
DWORD ListAndMatch(const char* pszFolder, const char* pszName, char* szMatch) {
    DIR* pDir = nullptr;
    DWORD nError = SysOpenDir(pszFolder, false, &pDir);
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    bool bFound = false;
    for (;;) {
        struct dirent* pEntry = nullptr;
        nError = SysReadDir(pDir, &pEntry);
        if (nError != ERROR_SUCCESS || pEntry == nullptr) {
            break;
        }
        if (EqualsNoCase(pEntry->d_name, pszName) &&
            (!bFound || strcmp(pEntry->d_name, szMatch) < 0)) {
            snprintf(szMatch, FOLDER_NAME_BYTES, "%s", pEntry->d_name);
            bFound = true;
        }
    }
    SysCloseDir(pDir);
    if (nError != ERROR_SUCCESS) {
        return nError;
    }
    return bFound ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

}  // namespace

DWORD FindNameNoCase(const char* pszFolder, const char* pszName, char* szMatch) {
    pthread_mutex_lock(&s_lock);
    DWORD nError = ERROR_SUCCESS;
    KeptFolder* pFolder = KeepFolder(pszFolder, &nError);
    if (pFolder != nullptr) {
        nError = MatchInKept(*pFolder, pszName, szMatch);
    } else if (nError == ERROR_SUCCESS) {
        nError = ListAndMatch(pszFolder, pszName, szMatch);
    }
    pthread_mutex_unlock(&s_lock);
    return nError;
}
