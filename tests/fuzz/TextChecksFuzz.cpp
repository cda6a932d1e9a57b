// Fuzz target: the input's bytes up to the first 0 are the game's text, the rest the
// translation, each byte widened with its sign as the compiler widens it; both are checked
// with every family from arrays of exactly their length, so any read beyond a text is seen.
#include "tests/fuzz/FuzzSupport.h"
#include "translation/TextChecks.h"

#include <cstdint>
#include <cstring>

namespace {

TevChar* widen(const uint8_t* pData, size_t nSize) {
    TevChar* pText = new TevChar[nSize > 0 ? nSize : 1];
    for (size_t i = 0; i < nSize; ++i) {
        pText[i] = static_cast<TevChar>(static_cast<int8_t>(pData[i]));
    }
    return pText;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const uint8_t* pSplit = static_cast<const uint8_t*>(memchr(pData, 0, nSize));
    const size_t nGame = pSplit ? static_cast<size_t>(pSplit - pData) : nSize / 2;
    const size_t nTransStart = pSplit ? nGame + 1 : nGame;
    TevChar* pGame = widen(pData, nGame);
    TevChar* pTrans = widen(pData + nTransStart, nSize - nTransStart);
    const UInt32 nTrans = static_cast<UInt32>(nSize - nTransStart);
    CTextChecks checks;
    checks.Check(pGame, static_cast<UInt32>(nGame), pTrans, nTrans, "T", "L");
    checks.Check(pTrans, nTrans, pGame, static_cast<UInt32>(nGame), "T", nullptr);
    delete[] pGame;
    delete[] pTrans;
    return 0;
}
