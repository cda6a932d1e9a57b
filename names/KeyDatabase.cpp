// The key hash and the key database: reading, splitting and writing key list files, the name
// search by hash, and adding names met while compiling.
#include "names/KeyDatabase.h"

#include "core/ByteCount.h"
#include "core/SourceEncoding.h"
#include "core/FileAccess.h"
#include "core/OutputFile.h"
#include "core/Log.h"
#include "core/memory/MemoryMgr.h"
#include "core/Portable.h"
#include "core/ProblemLines.h"
#include "core/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// CRC-32 tables of the reflected polynomial 0xEDB88320, built by the compiler: the first
// gives the remainder of each byte value; table k the remainder of a byte followed by k zero
// bytes, so that eight bytes are taken in one step whose eight look-ups do not wait for each
// other ("slicing by eight").
struct CrcTable {
    UInt32 _aRemainders[8][256];  // [bytes that follow][byte value]
};

constexpr CrcTable makeCrcTable() {
    CrcTable table{};
    for (UInt32 n = 0; n < 256; ++n) {
        UInt32 nCrc = n;
        for (int k = 0; k < 8; ++k) {
            nCrc = (nCrc & 1u) ? (0xEDB88320u ^ (nCrc >> 1)) : (nCrc >> 1);
        }
        table._aRemainders[0][n] = nCrc;
    }
    for (UInt32 n = 0; n < 256; ++n) {
        for (int k = 1; k < 8; ++k) {
            const UInt32 nPrevious = table._aRemainders[k - 1][n];
            table._aRemainders[k][n] =
                (nPrevious >> 8) ^ table._aRemainders[0][nPrevious & 0xFFu];
        }
    }
    return table;
}

constexpr CrcTable s_crcTable = makeCrcTable();

// Eight bytes of a name as one little-endian word, whatever the processor's byte order: one
// load (the compilers do not make one of a loop over the bytes).
UInt64 loadWord(const UInt8* p) {
    UInt64 nWord;
    memcpy(&nWord, p, sizeof(nWord));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    nWord = __builtin_bswap64(nWord);
#endif
    return nWord;
}

UInt64 loadHalf(const UInt8* p) {
    return UInt64(p[0]) | UInt64(p[1]) << 8 | UInt64(p[2]) << 16 | UInt64(p[3]) << 24;
}

// The last nLast (1 to 7) bytes of a name that ends at pEnd, in the low bytes of a word, the
// bytes above them zero; nBytes is the whole name's length. No byte outside the name is read,
// and no loop runs: a name of eight bytes or more gives its last eight, a shorter one two
// loads of four bytes that overlap, or of one to three bytes their first, middle and last.
UInt64 loadLast(const UInt8* pEnd, size_t nLast, size_t nBytes) {
    if (nBytes >= 8) {
        return loadWord(pEnd - 8) >> (64 - 8 * nLast);
    }
    const UInt8* p = pEnd - nLast;
    if (nLast >= 4) {
        return loadHalf(p) | loadHalf(pEnd - 4) << (8 * (nLast - 4));
    }
    return UInt64(p[0]) | UInt64(p[nLast / 2]) << (8 * (nLast / 2)) |
           UInt64(p[nLast - 1]) << (8 * (nLast - 1));
}

// Each byte a-z of the word taken as A-Z, the others as they stand: a byte below 0x80 gets
// its top bit set by the first sum from 'a' up and by the second from '{' up; no sum carries
// into the next byte.
UInt64 upperWord(UInt64 nWord) {
    const UInt64 ONES = 0x0101010101010101u;
    const UInt64 nLow7 = nWord & (0x7F * ONES);
    const UInt64 nFromA = nLow7 + (0x80 - 'a') * ONES;
    const UInt64 nFromBrace = nLow7 + (0x80 - 'z' - 1) * ONES;
    const UInt64 nLetters = nFromA & ~nFromBrace & ~nWord & (0x80 * ONES);
    return nWord ^ (nLetters >> 2);
}

// One step of the key hash over the eight bytes of the word (byte j looked up in the table
// of the 7 - j bytes that follow it); the eight look-ups do not wait for each other.
UInt32 crcStep(UInt64 nWord) {
    const auto& t = s_crcTable._aRemainders;
    return t[7][nWord & 0xFFu] ^ t[6][(nWord >> 8) & 0xFFu] ^ t[5][(nWord >> 16) & 0xFFu] ^
           t[4][(nWord >> 24) & 0xFFu] ^ t[3][(nWord >> 32) & 0xFFu] ^
           t[2][(nWord >> 40) & 0xFFu] ^ t[1][(nWord >> 48) & 0xFFu] ^ t[0][nWord >> 56];
}

// The key hash carried on over the last nLast (1 to 7) bytes of a name, held in the low bytes
// of nLastBytes, the bytes above them zero: one more step, as eight bytes whose first
// 8 - nLast are zero. A zero byte looks up zero, and what the hash holds beyond the nLast
// bytes, when nLast is below four, moves down by them.
UInt32 crcLast(UInt32 nCrc, UInt64 nLastBytes, size_t nLast) {
    const UInt64 nWord = upperWord(nLastBytes) ^ nCrc;
    return static_cast<UInt32>(UInt64(nCrc) >> (8 * nLast)) ^ crcStep(nWord << (64 - 8 * nLast));
}

// The key hash carried on over nBytes bytes of a name, eight at a time. The last n bytes
// (fewer than eight) are one more step, as eight bytes whose first 8 - n are zero: a zero
// byte looks up zero, and what the hash holds beyond the n bytes, when n is below four,
// moves down by them.
UInt32 crcBytes(UInt32 nCrc, const UInt8* p, size_t nBytes) {
    const UInt8* pEnd = p + nBytes;
    for (; static_cast<size_t>(pEnd - p) >= 8; p += 8) {
        nCrc = crcStep(upperWord(loadWord(p)) ^ nCrc);
    }
    const size_t nLast = static_cast<size_t>(pEnd - p);
    if (nLast == 0) {
        return nCrc;
    }
    return crcLast(nCrc, loadLast(pEnd, nLast, nBytes), nLast);
}

// Key list separators; a NUL byte in the file separates names too. A table, since every
// byte of a key list of hundreds of thousands of names is asked about twice.
struct SeparatorTable {
    bool _abSeparator[256];
};

constexpr SeparatorTable makeSeparatorTable() {
    SeparatorTable table{};
    table._abSeparator[static_cast<UInt8>('\0')] = true;
    table._abSeparator[static_cast<UInt8>('\r')] = true;
    table._abSeparator[static_cast<UInt8>('\n')] = true;
    table._abSeparator[static_cast<UInt8>('\t')] = true;
    table._abSeparator[static_cast<UInt8>(' ')] = true;
    return table;
}

constexpr SeparatorTable s_separators = makeSeparatorTable();

bool isSeparator(char c) {
    return s_separators._abSeparator[static_cast<UInt8>(c)];
}

// Where the name that goes on at i ends: the first separator at or after i, or nSize. Every
// separator is below '!', and names seldom hold such bytes, so eight bytes at a time are
// searched for the first byte below '!' (the lowest set top bit of the sum is exact: a
// borrow reaches only the bytes above it), and only that byte is looked up.
UInt32 nameEnd(const char* pszData, UInt32 i, UInt32 nSize) {
    const UInt64 ONES = 0x0101010101010101u;
    while (nSize - i >= 8) {
        const UInt64 nWord = loadWord(reinterpret_cast<const UInt8*>(pszData) + i);
        const UInt64 nBelow = (nWord - '!' * ONES) & ~nWord & (0x80 * ONES);
        if (nBelow == 0) {
            i += 8;
            continue;
        }
        i += LowestSetBit(nBelow) / 8;
        if (isSeparator(pszData[i])) {
            return i;
        }
        ++i;
    }
    while (i < nSize && !isSeparator(pszData[i])) {
        ++i;
    }
    return i;
}

// How many names a key list holds as a rule: one per line, so its line ends are counted (LF,
// or CR in a list without LF), and one more for a last line without an end.
UInt32 lineCount(const char* pszData, UInt32 nSize) {
    const UInt32 nLf = CountByte(pszData, nSize, '\n');
    return (nLf > 0 ? nLf : CountByte(pszData, nSize, '\r')) + 1;
}

// Where the name that starts at i ends, as nameEnd finds it, and in *pnHash its key hash:
// the words that the search for the end passes are hashed as they are read. A name whose
// end is not in the word where the search stops (a control character inside it, or the
// last bytes of the buffer) is finished byte by byte.
UInt32 hashedNameEnd(const char* pszData, UInt32 i, UInt32 nSize, UInt32* pnHash) {
    const UInt64 ONES = 0x0101010101010101u;
    UInt32 nCrc = 0xFFFFFFFFu;
    while (nSize - i >= 8) {
        const UInt64 nWord = loadWord(reinterpret_cast<const UInt8*>(pszData) + i);
        const UInt64 nBelow = (nWord - '!' * ONES) & ~nWord & (0x80 * ONES);
        if (nBelow == 0) {
            nCrc = crcStep(upperWord(nWord) ^ nCrc);
            i += 8;
            continue;
        }
        const UInt32 nLast = LowestSetBit(nBelow) / 8;
        if (!isSeparator(pszData[i + nLast])) {
            break;
        }
        if (nLast > 0) {
            nCrc = crcLast(nCrc, nWord & ((UInt64(1) << (8 * nLast)) - 1), nLast);
        }
        *pnHash = nCrc;
        return i + nLast;
    }
    const UInt32 nEnd = nameEnd(pszData, i, nSize);
    *pnHash = crcBytes(nCrc, reinterpret_cast<const UInt8*>(pszData) + i, nEnd - i);
    return nEnd;
}

// Grows or shrinks a buffer through the memory manager and marks the block as its users must.
void* resizeBlock(void* pBlock, UInt32 nBytes) {
    void* pResized = CMemoryMgr::Realloc(pBlock, nBytes);
    _GET_HEAP_DESC(pResized)->_nbFlags._bAllocatedUsingMgr = 1;
    return pResized;
}

// A buffer that grows through the memory manager to hold nNeeded units of nUnitBytes; it
// grows by half again its size at least, so that adding names one by one costs linear time.
// *pnCapacity is the buffer's capacity in units. A key list of hundreds of millions of tiny
// names needs more units than a block size can count: the run then ends as out of memory
// rather than get a block smaller than it asked for.
void* growBlock(void* pBlock, UInt32* pnCapacity, UInt32 nNeeded, UInt32 nUnitBytes) {
    if (pBlock && nNeeded <= *pnCapacity) {
        return pBlock;
    }
    const UInt32 nMost = 0xFFFFFFFFu / nUnitBytes;
    if (nNeeded > nMost) {
        CMemoryMgr::EndOutOfMemory(0xFFFFFFFFu);
    }
    UInt64 nCapacity = *pnCapacity + static_cast<UInt64>(*pnCapacity) / 2;
    nCapacity = nCapacity > nNeeded ? nCapacity : nNeeded;
    nCapacity = nCapacity > 16u ? nCapacity : 16u;
    nCapacity = nCapacity < nMost ? nCapacity : nMost;
    *pnCapacity = static_cast<UInt32>(nCapacity);
    return resizeBlock(pBlock, static_cast<UInt32>(nCapacity) * nUnitBytes);
}

// The tag of an index slot: 0 free; a name's offset + 1 for a hash held once; SHARED_TAG with
// where the hash's entries start in the shared list for a hash held more than once. Names
// lie within the first MAX_NAME_BYTES of the name buffer, so the two kinds never meet.
const UInt32 SHARED_TAG = 0x80000000u;
const UInt32 MAX_NAME_BYTES = 0x7FFFFFFFu;
const UInt32 INDEX_MIN_SLOTS = 64;

UInt32 indexHome(UInt32 nHash, UInt32 nSlots) {
    // Key hashes are CRCs: their low bits are already well mixed.
    return (nHash ^ (nHash >> 16)) & (nSlots - 1);
}

// How many different hashes a key list holds, estimated as it is split (the HyperLogLog
// way): each hash, mixed, picks one of DISTINCT_REGISTERS registers by its top bits and
// keeps there the most trailing zeros, plus one, seen in its other bits. The estimate is off
// by 1.6 % as a rule; it sizes the index, which a list that holds every name twice would
// otherwise make twice as large as it needs.
const UInt32 DISTINCT_REGISTER_BITS = 12;
const UInt32 DISTINCT_REGISTERS = 1u << DISTINCT_REGISTER_BITS;

struct DistinctEstimate {
    UInt8 _anRanks[DISTINCT_REGISTERS];  // per register the highest rank seen, 0 for none
};

void countDistinct(DistinctEstimate& estimate, UInt32 nHash) {
    const UInt64 nMixed = nHash * 0x9E3779B97F4A7C15u;
    const UInt32 iRegister = static_cast<UInt32>(nMixed >> (64 - DISTINCT_REGISTER_BITS));
    const UInt64 nRest = (nMixed >> 12) | (UInt64(1) << 44);
    const UInt8 nRank = static_cast<UInt8>(LowestSetBit(nRest) + 1);
    UInt8& nHeld = estimate._anRanks[iRegister];
    nHeld = nRank > nHeld ? nRank : nHeld;
}

UInt32 distinctCount(const DistinctEstimate& estimate) {
    const double dRegisters = DISTINCT_REGISTERS;
    double dSum = 0.0;
    UInt32 nEmpty = 0;
    for (UInt8 nRank : estimate._anRanks) {
        dSum += std::ldexp(1.0, -static_cast<int>(nRank));
        nEmpty += nRank == 0 ? 1 : 0;
    }
    double dEstimate = 0.7213 / (1.0 + 1.079 / dRegisters) * dRegisters * dRegisters / dSum;
    // Few hashes leave registers empty: their share is the better measure.
    if (dEstimate <= 2.5 * dRegisters && nEmpty > 0) {
        dEstimate = dRegisters * std::log(dRegisters / nEmpty);
    }
    return dEstimate < 4e9 ? static_cast<UInt32>(dEstimate) : 0xFFFFFFFFu;
}

// The key list's text as Windows-1252 bytes: converted from UTF-8 under --utf8, otherwise
// taken as it stands with one warning when it looks like UTF-8. Returns its new length.
UInt32 prepareKeyText(char* pText, UInt32 nBytes, const char* pszFile) {
    char szWhat[300];
    snprintf(szWhat, sizeof(szWhat), "key list '%s'", pszFile);
    char szWarning[600];
    snprintf(szWarning, sizeof(szWarning),
             "Warning: Key list '%s' looks like UTF-8 text, but it is read as Windows-1252: give "
             "--utf8 to read it as UTF-8!",
             pszFile);
    return prepareCp1252Text(pText, nBytes, szWhat, pszFile, szWarning);
}

// A name as the key list holds it: its bytes, or under --utf8 their UTF-8 forms.
void writeName(CFileWriter& writer, const char* pszName) {
    if (!isUtf8Text()) {
        writer.Write(pszName, static_cast<UInt32>(strlen(pszName)));
        return;
    }
    for (const char* pc = pszName; *pc; ++pc) {
        char aUtf8[4];
        writer.Write(aUtf8, encodeUtf8(cp1252ToUnicode(static_cast<UInt8>(*pc)), aUtf8));
    }
}

}  // namespace

UInt32 hashKeyName(const char* pszName) {
    ASSERT(pszName);
    UInt32 nCrc = 0xFFFFFFFFu;
    if (!pszName) {
        return nCrc;
    }
    return crcBytes(nCrc, reinterpret_cast<const UInt8*>(pszName), strlen(pszName));
}

void KeyDatabase::Hash::update(const char* pszData) {
    ASSERT(pszData);
    if (!pszData) {
        return;
    }
    _nHash = hashKeyName(pszData + _nOffset);
}

KeyDatabase::KeyDatabase()
    : _pszData(nullptr), _pHashes(nullptr), _nDataSize(0), _nKeyCount(0), _nCursor(0),
      _nDataCapacity(0), _nHashCapacity(0), _pIndex(nullptr), _nIndexSlots(0), _nIndexUsed(0),
      _pShared(nullptr), _nCursorName(0),
      _bCursorByName(false) {}

KeyDatabase::~KeyDatabase() {
    CMemoryMgr::Free(_pszData);
    CMemoryMgr::Free(_pHashes);
    CMemoryMgr::Free(_pIndex);
    CMemoryMgr::Free(_pShared);
}

// Replaces the whole content by the names of the key list file pszFile. The file is read
// into a new buffer first, so a file that cannot be read leaves the database as it was.
// False when the file cannot be opened or read, or is empty.
bool KeyDatabase::readFile(const char* pszFile) {
    ConsolePrint("Reading keys from '%s'\n", pszFile);
    HANDLE hFile = _INVALID_HANDLE;
    const UInt32 nOpenError = openFileHandle(&hFile, pszFile, FILE_MODE_READ);
    if (nOpenError != 0 || hFile == _INVALID_HANDLE) {
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszFile);
        PrintReason(nOpenError);
        return false;
    }
    DWORD nSizeHigh = 0;
    const DWORD nSize = GetFileSize(hFile, &nSizeHigh);
    if (nSize == 0 && nSizeHigh == 0) {
        CloseHandle(hFile);
        return false;
    }
    if (nSizeHigh == 0 && nSize != INVALID_FILE_SIZE && nSize >= MAX_NAME_BYTES) {
        CloseHandle(hFile);
        ConsolePrint("Warning: Key list '%s' is larger than 2 GB, it is not read!", pszFile);
        return false;
    }
    if (nSizeHigh != 0 || nSize == INVALID_FILE_SIZE) {
        const DWORD nError = GetLastError();
        CloseHandle(hFile);
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszFile);
        PrintReason(nError);
        return false;
    }
    char* pszData = static_cast<char*>(resizeBlock(nullptr, nSize + 1));
    const UInt32 nDone = readFully(hFile, pszData, nSize);
    const DWORD nReadError = GetLastError();
    CloseHandle(hFile);
    if (nDone < nSize) {
        CMemoryMgr::Free(pszData);
        ConsoleLog.PrintError("Failed to read '%s'!\n", pszFile);
        PrintReason(nReadError != 0 ? nReadError : ERROR_HANDLE_EOF);
        return false;
    }
    // The text may come out shorter than the file (UTF-8 or UTF-16 taken to one byte per
    // character): every byte behind it, the one past the file's size included, is a NUL, so
    // that no byte the file never held is read as part of a name.
    const UInt32 nText = prepareKeyText(pszData, nSize, pszFile);
    memset(pszData + nText, 0, nSize + 1 - nText);
    CMemoryMgr::Free(_pszData);
    _pszData = pszData;
    _nDataSize = nSize + 1;
    _nDataCapacity = nSize + 1;
    _nKeyCount = 0;
    _nCursor = 0;
    _bCursorByName = false;

    parse(lineCount(_pszData, _nDataSize));
    return true;
}

// Splits the name buffer in place: every separator becomes a NUL and every word an entry.
// The entries are sized for nExpected words at the first word, and grow should there be more.
void KeyDatabase::parse(UInt32 nExpected) {
    _nKeyCount = 0;
    DistinctEstimate estimate = {};
    for (UInt32 i = 0; i < _nDataSize;) {
        if (isSeparator(_pszData[i])) {
            _pszData[i++] = '\0';
            continue;
        }
        if (_nKeyCount == _nHashCapacity) {
            const UInt32 nNeeded = _nKeyCount < nExpected ? nExpected : _nKeyCount + 1;
            _pHashes = static_cast<Hash*>(
                growBlock(_pHashes, &_nHashCapacity, nNeeded, sizeof(Hash)));
        }
        Hash& entry = _pHashes[_nKeyCount++];
        entry._nOffset = i;
        i = hashedNameEnd(_pszData, i, _nDataSize, &entry._nHash);
        countDistinct(estimate, entry._nHash);
    }
    // A tenth more than the estimate, beyond its error, and never more than entries; an
    // index sized for a few too many hashes is still far from full.
    const UInt32 nEstimate = distinctCount(estimate);
    const UInt32 nRoomy = nEstimate < 0x40000000u ? nEstimate + nEstimate / 10 + 64 : nEstimate;
    // The shared list: three words (count and two names) for each entry beyond the distinct
    // hashes, which are taken a thirty-second fewer than estimated, beyond its error.
    const UInt32 nFewer = nEstimate - nEstimate / 32;
    const UInt64 nSharedWords =
        _nKeyCount > nFewer ? 3 * static_cast<UInt64>(_nKeyCount - nFewer) : 0;
    rebuildIndex(nRoomy < _nKeyCount ? nRoomy : _nKeyCount,
                 nSharedWords < 0x3FFFFFFFu ? static_cast<UInt32>(nSharedWords) : 0x3FFFFFFFu);
    ConsolePrint("%d keys loaded", static_cast<int>(_nKeyCount));
}

void KeyDatabase::rebuildIndex(UInt32 nDistinct, UInt32 nSharedWords) {
    UInt32 nSlots = INDEX_MIN_SLOTS;
    while (nSlots < 2 * nDistinct) {
        nSlots *= 2;
    }
    while (!buildIndex(nSlots, nSharedWords)) {
        nSlots *= 2;
    }
}

bool KeyDatabase::buildIndex(UInt32 nSlots, UInt32 nSharedWords) {
    if (nSlots != _nIndexSlots) {
        CMemoryMgr::Free(_pIndex);
        _pIndex = static_cast<UInt32*>(CMemoryMgr::Malloc(nSlots * 2 * sizeof(UInt32)));
        _GET_HEAP_DESC(_pIndex)->_nbFlags._bAllocatedUsingMgr = 1;
        _nIndexSlots = nSlots;
    }
    memset(_pIndex, 0, _nIndexSlots * 2 * sizeof(UInt32));
    _nIndexUsed = 0;
    CMemoryMgr::Free(_pShared);
    _pShared = nullptr;
    SharedBuild build = {0, 0, nSharedWords};
    // The slots are spread over the whole index: each is asked for a while before it is filed.
    const UInt32 SLOTS_AHEAD = 16;
    for (UInt32 i = 0; i < _nKeyCount; ++i) {
        if (i + SLOTS_AHEAD < _nKeyCount) {
            prefetchSlot(_pHashes[i + SLOTS_AHEAD]._nHash);
        }
        if (!indexEntry(i, build)) {
            return false;
        }
    }
    return true;
}

// Room for nWords more words at the end of the shared list; returns where they start. The
// list is made at the first group with room for what the whole build is expected to need.
UInt32 KeyDatabase::reserveShared(SharedBuild& build, UInt32 nWords) {
    const UInt32 nStart = build._nUsed;
    // A tag holds where a group starts below its top bit.
    if (static_cast<UInt64>(nStart) + nWords >= SHARED_TAG) {
        CMemoryMgr::EndOutOfMemory(0xFFFFFFFFu);
    }
    const UInt32 nNeeded = nStart + nWords;
    if (!_pShared || nNeeded > build._nCapacity) {
        const UInt32 nAtLeast = !_pShared && build._nExpected > nNeeded ? build._nExpected
                                                                         : nNeeded;
        _pShared = static_cast<UInt32*>(
            growBlock(_pShared, &build._nCapacity, nAtLeast, sizeof(UInt32)));
    }
    build._nUsed = nNeeded;
    return nStart;
}

// The first entry of a shared hash from the cursor on: the first at or after the cursor's
// entry, or else, past the last entry, the first of all. The cursor moves to it. Names
// follow each other in the buffer in the order of their entries, so their offsets stand for
// the entries in the shared list and the cursor. The slot gives where the hash's group
// starts in the shared list; the search by halves costs the logarithm of its size.
const char* KeyDatabase::findShared(const UInt32* pSlot) {
    const UInt32* pCount = _pShared + (pSlot[1] & ~SHARED_TAG);
    const UInt32* pGroup = pCount + 1;
    const UInt32* pGroupEnd = pGroup + *pCount;
    const UInt32 nCursorName = _bCursorByName ? _nCursorName : _pHashes[cursorEntry()]._nOffset;
    const UInt32* pFound = std::lower_bound(pGroup, pGroupEnd, nCursorName);
    if (pFound == pGroupEnd) {
        pFound = pGroup;
    }
    _nCursorName = *pFound;
    _bCursorByName = true;
    return _pszData + _nCursorName;
}

// The slot of nHash, or the free slot where it would go; null without an index.
UInt32* KeyDatabase::findSlot(UInt32 nHash) const {
    if (!_pIndex) {
        return nullptr;
    }
    for (UInt32 i = indexHome(nHash, _nIndexSlots);; i = (i + 1) & (_nIndexSlots - 1)) {
        UInt32* pSlot = _pIndex + 2 * i;
        if (pSlot[1] == 0 || pSlot[0] == nHash) {
            return pSlot;
        }
    }
}

// Files entry iEntry: a new hash takes a free slot with its name; the second entry of a hash
// makes its group of two at the end of the shared list, and a later one joins the group,
// which moves to the end with room for twice as many entries when it is full. Entries come
// in the order of their names, so each group's offsets stay in ascending order.
bool KeyDatabase::indexEntry(UInt32 iEntry, SharedBuild& build) {
    const UInt32 nHash = _pHashes[iEntry]._nHash;
    UInt32* pSlot = findSlot(nHash);
    if (pSlot[1] == 0) {
        if (4 * static_cast<UInt64>(_nIndexUsed + 1) > 3 * static_cast<UInt64>(_nIndexSlots)) {
            return false;
        }
        pSlot[0] = nHash;
        pSlot[1] = _pHashes[iEntry]._nOffset + 1;
        ++_nIndexUsed;
        return true;
    }
    const UInt32 nOffset = _pHashes[iEntry]._nOffset;
    if ((pSlot[1] & SHARED_TAG) == 0) {
        const UInt32 nStart = reserveShared(build, 3);
        _pShared[nStart] = 2;
        _pShared[nStart + 1] = pSlot[1] - 1;
        _pShared[nStart + 2] = nOffset;
        pSlot[1] = SHARED_TAG | nStart;
        return true;
    }
    UInt32 nStart = pSlot[1] & ~SHARED_TAG;
    const UInt32 nCount = _pShared[nStart];
    if ((nCount & (nCount - 1)) == 0) {
        const UInt32 nMoved = reserveShared(build, 1 + 2 * nCount);
        memcpy(_pShared + nMoved, _pShared + nStart, (1 + nCount) * sizeof(UInt32));
        nStart = nMoved;
        pSlot[1] = SHARED_TAG | nStart;
    }
    _pShared[nStart + 1 + nCount] = nOffset;
    _pShared[nStart] = nCount + 1;
    return true;
}

// One name per line, each ended by CR LF, in database order. False when the file cannot be
// created or a write fails; the error is printed with the path.
bool KeyDatabase::writeFile(const char* pszFile) {
    ConsolePrint("Writing keys to '%s'\n", pszFile);
    COutputFile output;
    const UInt32 nOpenError = output.Open(pszFile, OUTPUT_PLAIN);
    if (nOpenError != 0) {
        ConsoleLog.PrintError("Failed to open '%s' for writing!\n", pszFile);
        PrintReason(nOpenError);
        return false;
    }
    CFileWriter& writer = output.Writer();
    for (UInt32 i = 0; i < _nKeyCount; ++i) {
        writeName(writer, _pszData + _pHashes[i]._nOffset);
        writer.Write("\r\n", 2);
    }
    return output.Commit();
}

// Searches from the cursor on and leaves the cursor on the entry found; after a failed search
// it is back where the search began.
const char* KeyDatabase::getKeyName(UInt32 nHash) {
    // Every database with entries has its index.
    const UInt32* pSlot = findSlot(nHash);
    if (_nKeyCount == 0 || !pSlot || pSlot[1] == 0) {
        return nullptr;
    }
    if (pSlot[1] & SHARED_TAG) {
        return findShared(pSlot);
    }
    _nCursorName = pSlot[1] - 1;
    _bCursorByName = true;
    return _pszData + _nCursorName;
}

void KeyDatabase::prefetchSlot(UInt32 nHash) const {
    if (_pIndex) {
        Prefetch(_pIndex + 2 * indexHome(nHash, _nIndexSlots));
    }
}

void KeyDatabase::prefetchName(UInt32 nHash) const {
    const UInt32* pSlot = findSlot(nHash);
    if (pSlot && (pSlot[1] & SHARED_TAG) != 0) {
        Prefetch(_pShared + (pSlot[1] & ~SHARED_TAG));
    } else if (pSlot && pSlot[1] != 0) {
        Prefetch(_pszData + pSlot[1] - 1);
    }
}

// Two names: a name listed twice, in one case or two, is the most common sharing.
void KeyDatabase::prefetchSharedNames(UInt32 nHash) const {
    const UInt32* pSlot = findSlot(nHash);
    if (pSlot && (pSlot[1] & SHARED_TAG) != 0) {
        const UInt32* pGroup = _pShared + (pSlot[1] & ~SHARED_TAG) + 1;
        Prefetch(_pszData + pGroup[0]);
        Prefetch(_pszData + pGroup[1]);
    }
}

// Names follow each other in the buffer in the order of their entries, so the entry of a name
// is found by its offset with a binary search.
UInt32 KeyDatabase::cursorEntry() {
    if (_bCursorByName) {
        UInt32 iLow = 0;
        UInt32 iHigh = _nKeyCount;
        while (iHigh - iLow > 1) {
            const UInt32 iMiddle = iLow + (iHigh - iLow) / 2;
            if (_pHashes[iMiddle]._nOffset <= _nCursorName) {
                iLow = iMiddle;
            } else {
                iHigh = iMiddle;
            }
        }
        _nCursor = iLow;
        _bCursorByName = false;
    }
    return _nCursor < _nKeyCount ? _nCursor : 0;
}

// Only the hash is compared: a name whose key is known already is not added, and the name
// stored first stays.
bool KeyDatabase::addKey(const char* pszKey) {
    ASSERT(pszKey);
    if (!pszKey) {
        return false;
    }
    return addKey(pszKey, hashKeyName(pszKey));
}

bool KeyDatabase::hasRoomFor(UInt32 nNames, UInt32 nBytes) const {
    return _pszData && _pHashes && nBytes <= _nDataCapacity - _nDataSize &&
           nNames <= _nHashCapacity - _nKeyCount && 2 * (_nIndexUsed + nNames) <= _nIndexSlots;
}

// The name's hash is given by a caller that has it already (the compiler hashes each label
// once, for its key).
bool KeyDatabase::addKey(const char* pszKey, UInt32 nHash) {
    ASSERT(pszKey);
    if (!pszKey) {
        return false;
    }
    if (_pszData && _pHashes && getKeyName(nHash)) {
        return false;
    }
    // The names stay within MAX_NAME_BYTES, where the index can point at them; a name
    // beyond is not added.
    const size_t nLength = strlen(pszKey);
    if (nLength >= MAX_NAME_BYTES - _nDataSize) {
        return false;
    }
    const UInt32 nBytes = static_cast<UInt32>(nLength) + 1;
    _pszData = static_cast<char*>(growBlock(_pszData, &_nDataCapacity, _nDataSize + nBytes, 1));
    memcpy(_pszData + _nDataSize, pszKey, nBytes);
    _pHashes = static_cast<Hash*>(
        growBlock(_pHashes, &_nHashCapacity, _nKeyCount + 1, sizeof(Hash)));
    Hash& entry = _pHashes[_nKeyCount];
    entry._nOffset = _nDataSize;
    entry._nHash = nHash;
    _nDataSize += nBytes;
    ++_nKeyCount;
    if (2 * (_nIndexUsed + 1) > _nIndexSlots) {
        rebuildIndex(_nIndexUsed + 1, 3 * (_nKeyCount - 1 - _nIndexUsed));
    } else {
        // The search above found no entry of the hash: it takes a free slot.
        UInt32* pSlot = findSlot(nHash);
        pSlot[0] = nHash;
        pSlot[1] = entry._nOffset + 1;
        ++_nIndexUsed;
    }
    return true;
}
