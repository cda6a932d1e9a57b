// Fuzz target: a translator's source from the input's bytes is updated against a game that
// dropped, changed and added texts. Without the old version the update must compile into the
// source's keys and values plus the game's new texts; with it, a second update must change
// nothing; the marks found again must be the marks written.
#include "archive/LabelPlaces.h"
#include "archive/TevFile.h"
#include "core/FileAccess.h"
#include "names/KeyDatabase.h"
#include "tests/fuzz/FuzzSupport.h"
#include "translation/ByteBuffer.h"
#include "translation/MarkCheck.h"
#include "translation/SourceUpdate.h"
#include "translation/TableTexts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Pairs of key hash and text, sorted so that two tables compare equal whatever the order of their
// values; a hash held twice stays as two pairs.
typedef std::vector<std::pair<UInt32, std::u16string>> KeyValues;

// Writes the source to source.txt in the work directory and reads it as table "MAIN", failing the
// run if the file cannot be opened; the last table index is returned as the one just read.
int compile(TevFile* pFile, const std::string& sWork, const std::string& sSource,
            CLabelPlaces* pPlaces) {
    const std::string sPath = sWork + "/source.txt";
    FuzzWriteFile(sPath, reinterpret_cast<const uint8_t*>(sSource.data()), sSource.size());
    HANDLE hFile = _INVALID_HANDLE;
    if (openFileHandle(&hFile, sPath.c_str(), FILE_MODE_READ) != 0) {
        FuzzFail("cannot open the source '%s'", sPath.c_str());
    }
    // The places are set before the read, since update later hands the same places over with this
    // table; a null pointer is passed when none are wanted.
    pFile->setLabelPlaces(pPlaces);
    pFile->readTableSource(hFile, "MAIN");
    CloseHandle(hFile);
    return pFile->getTableCount() - 1;
}

KeyValues keyValues(const TevFile& file, int iTable) {
    const CTableTexts texts(&file, iTable);
    KeyValues aPairs;
    for (UInt32 i = 0; i < texts.GetCount(); ++i) {
        const KeyText& text = texts.GetInValueOrder(i);
        aPairs.emplace_back(text._nHash, std::u16string(text._pText, text._pText + text._nChars));
    }
    std::sort(aPairs.begin(), aPairs.end());
    return aPairs;
}

// The game's table made from the translation's: every third text dropped, every third changed,
// one added. The old version is the translation with every other text its own.
void makeGames(const TevFile& trans, int iTrans, TevFile* pNew, TevFile* pOld) {
    const CTableTexts texts(&trans, iTrans);
    const int iNew = pNew->addTable("MAIN");
    const int iOld = pOld->addTable("MAIN");
    // Room for every text at twice its length plus eight, with 64 to spare, so the added '+' and
    // the three-character texts fit; texts of 5 and 10 characters give 64 + 26 + 36 = 126.
    UInt32 nChars = 64;
    for (UInt32 i = 0; i < texts.GetCount(); ++i) {
        nChars += 2 * (texts.GetInValueOrder(i)._nChars + 8);
    }
    // One text more than the translation holds, for NEWKEY.
    pNew->reserveTable(iNew, texts.GetCount() + 1, nChars);
    pOld->reserveTable(iOld, texts.GetCount(), nChars);
    const TevChar aOldText[] = {'o', 'l', 'd'};
    for (UInt32 i = 0; i < texts.GetCount(); ++i) {
        const KeyText& text = texts.GetInValueOrder(i);
        std::vector<TevChar> aText(text._pText, text._pText + text._nChars);
        // Odd indexes hold "old" in the old version and even ones their own text, so about half
        // the texts count as changed since then.
        pOld->appendValue(iOld, text._nHash, i % 2 ? aOldText : aText.data(),
                          i % 2 ? 3 : text._nChars, nullptr);
        // By i % 3: index 0 is dropped, 1 gets a '+', 2 stays; so 3 is dropped, 4 changed and 5
        // kept.
        if (i % 3 == 1) {
            aText.push_back('+');
        }
        if (i % 3 != 0) {
            pNew->appendValue(iNew, text._nHash, aText.data(), static_cast<UInt32>(aText.size()),
                              nullptr);
        }
    }
    const TevChar aNewText[] = {'n', 'e', 'w'};
    pNew->appendValue(iNew, hashKeyName("NEWKEY"), aNewText, 3, nullptr);
    // The name goes into the new game's key database, which update hands over with the tables.
    pNew->getKeyDatabase()->addKey("NEWKEY");
    // Keys are sorted only after every value has been appended.
    pNew->sortKeys(iNew);
    pOld->sortKeys(iOld);
}

std::string update(const std::string& sWork, const std::string& sSource, TevFile* pNew,
                   TevFile* pOld, SourceUpdateCounts* pCounts) {
    TevFile* pTrans = new TevFile;
    CLabelPlaces places;
    const int iTrans = compile(pTrans, sWork, sSource, &places);
    // The new game's table is index 0; without an old version its index is -1.
    const SourceUpdateTables tables = {pTrans, iTrans, &places,       pNew,
                                       0,      pOld,   pOld ? 0 : -1, pNew->getKeyDatabase()};
    CByteBuffer out;
    updateSource(sSource.data(), static_cast<UInt32>(sSource.size()), tables, false, "MAIN",
                 "source.txt", &out, pCounts);
    delete pTrans;
    // An empty buffer may have no data, which gives an empty string.
    return std::string(out.GetData() ? out.GetData() : "", out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string& sWork = FuzzFreshWorkDir();
    const std::string sSource(reinterpret_cast<const char*>(pData), nSize);
    TevFile* pTrans = new TevFile;
    CLabelPlaces places;
    const int iTrans = compile(pTrans, sWork, sSource, &places);
    TevFile* pNew = new TevFile;
    TevFile* pOld = new TevFile;
    makeGames(*pTrans, iTrans, pNew, pOld);

    SourceUpdateCounts counts;
    // First check: an update without the old version must compile into the translation's keys and
    // values.
    const std::string sUpdated = update(sWork, sSource, pNew, nullptr, &counts);
    KeyValues expected = keyValues(*pTrans, iTrans);
    const CTableTexts transTexts(pTrans, iTrans);
    // NEWKEY is expected only when the update left nothing out and the translation did not already
    // hold it.
    if (!counts._bLeftOut && !transTexts.Find(hashKeyName("NEWKEY"))) {
        expected.emplace_back(hashKeyName("NEWKEY"), u"new");
        std::sort(expected.begin(), expected.end());
    }
    TevFile* pUpdated = new TevFile;
    const int iUpdated = compile(pUpdated, sWork, sUpdated, nullptr);
    if (keyValues(*pUpdated, iUpdated) != expected) {
        FuzzFail("the update compiles into other keys or values");
    }
    delete pUpdated;
    UInt32 anFound[MARK_KIND_COUNT] = {};
    UInt32 anBefore[MARK_KIND_COUNT] = {};
    // The marks of each kind found after the update must be those there before plus those the
    // update reports as written.
    checkMarks(sSource.data(), static_cast<UInt32>(sSource.size()), "MAIN", "source.txt", false,
               anBefore);
    checkMarks(sUpdated.data(), static_cast<UInt32>(sUpdated.size()), "MAIN", "source.txt", false,
               anFound);
    for (int k = 0; k < MARK_KIND_COUNT; ++k) {
        if (anFound[k] != anBefore[k] + counts._anMarks[k]) {
            FuzzFail("%u marks of kind %d found, %u were there and %u written", anFound[k], k,
                     anBefore[k], counts._anMarks[k]);
        }
    }

    // Second check: the source updated against the old version, updated once more, must come out
    // unchanged; counts is reused, as these results are not checked.
    const std::string sSince = update(sWork, sSource, pNew, pOld, &counts);
    if (update(sWork, sSince, pNew, pOld, &counts) != sSince) {
        FuzzFail("a second update changes the source");
    }
    delete pTrans;
    delete pNew;
    delete pOld;
    return 0;
}
