// Name searches of the key database as a decompilation makes them: every key of a large key
// list looked up once and its name read, in the list's own order and in a shuffled order,
// and shuffled with the hints that the source writer gives ahead of its searches; and a key
// list read from a file, clean or with every name twice in two letter cases (two lists
// joined), each of its names searched in a shuffled order.
#include "names/KeyDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace {

const UInt32 NAMES = 400000;     // the large corpus's key list
const UInt32 SLOT_AHEAD = 32;    // as the source writer gives its hints
const UInt32 NAME_AHEAD = 16;

struct Lookups {
    KeyDatabase* pDatabase;
    std::vector<UInt32> aInOrder;   // every name's hash, in the database's order
    std::vector<UInt32> aShuffled;  // the same hashes shuffled
};

const Lookups& lookups() {
    static Lookups s_lookups = [] {
        Lookups built;
        built.pDatabase = new KeyDatabase();
        std::mt19937 random(1);
        char szName[32];
        for (UInt32 i = 0; i < NAMES; ++i) {
            snprintf(szName, sizeof(szName), "LABEL_%u_%u", i, static_cast<unsigned>(random()));
            if (built.pDatabase->addKey(szName)) {
                built.aInOrder.push_back(hashKeyName(szName));
            }
        }
        built.aShuffled = built.aInOrder;
        std::shuffle(built.aShuffled.begin(), built.aShuffled.end(), random);
        return built;
    }();
    return s_lookups;
}

void searchAll(benchmark::State& state, const std::vector<UInt32>& aHashes, bool bHints) {
    KeyDatabase* pDatabase = lookups().pDatabase;
    const UInt32 nCount = static_cast<UInt32>(aHashes.size());
    for (auto _ : state) {
        size_t nBytes = 0;
        for (UInt32 i = 0; i < nCount; ++i) {
            if (bHints && i + SLOT_AHEAD < nCount) {
                pDatabase->prefetchSlot(aHashes[i + SLOT_AHEAD]);
            }
            if (bHints && i + NAME_AHEAD < nCount) {
                pDatabase->prefetchName(aHashes[i + NAME_AHEAD]);
            }
            nBytes += strlen(pDatabase->getKeyName(aHashes[i]));
        }
        benchmark::DoNotOptimize(nBytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * nCount);
}

void searchInListOrder(benchmark::State& state) {
    searchAll(state, lookups().aInOrder, state.range(0) != 0);
}

void searchShuffled(benchmark::State& state) {
    searchAll(state, lookups().aShuffled, state.range(0) != 0);
}

// Argument 1: with the writer's hints.
BENCHMARK(searchInListOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(searchShuffled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const UInt32 LISTED_NAMES = 200000;

// A key list file of LISTED_NAMES names, each once, or twice: upper case, then lower case.
KeyDatabase* readListedNames(bool bTwice, std::vector<UInt32>* paHashes) {
    const char* pszFile = bTwice ? "bench_keys_twice.txt" : "bench_keys_once.txt";
    std::ofstream file(pszFile, std::ios::binary);
    std::mt19937 random(2);
    for (int nPass = 0; nPass < (bTwice ? 2 : 1); ++nPass) {
        std::mt19937 names(3);
        for (UInt32 i = 0; i < LISTED_NAMES; ++i) {
            char szName[32];
            snprintf(szName, sizeof(szName), nPass == 0 ? "LABEL_%u_%u" : "label_%u_%u", i,
                     static_cast<unsigned>(names() % 1000));
            file << szName << "\r\n";
            if (nPass == 0) {
                paHashes->push_back(hashKeyName(szName));
            }
        }
    }
    file.close();
    std::shuffle(paHashes->begin(), paHashes->end(), random);
    KeyDatabase* pDatabase = new KeyDatabase();
    pDatabase->readFile(pszFile);
    std::remove(pszFile);
    return pDatabase;
}

// Argument 1: every name twice, in two cases.
void searchListedNames(benchmark::State& state) {
    std::vector<UInt32> aHashes;
    KeyDatabase* pDatabase = readListedNames(state.range(0) != 0, &aHashes);
    for (auto _ : state) {
        size_t nBytes = 0;
        for (UInt32 nHash : aHashes) {
            nBytes += strlen(pDatabase->getKeyName(nHash));
        }
        benchmark::DoNotOptimize(nBytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * aHashes.size());
    delete pDatabase;
}

BENCHMARK(searchListedNames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
