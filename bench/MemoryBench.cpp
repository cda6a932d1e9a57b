// The memory manager against the C runtime's malloc, realloc and free: on the allocation
// pattern of the tool's own compile runs, on a mixed random pattern and on small pairs.
#include "core/memory/HeapBlockDesc.h"
#include "core/memory/MemoryMgr.h"
#include "core/Types.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct MgrAllocator {
    static void* Malloc(UInt32 nSize) {
        void* p = CMemoryMgr::Malloc(nSize);
        _GET_HEAP_DESC(p)->_nbFlags._bAllocatedUsingMgr = 1;
        return p;
    }
    static void* Realloc(void* p, UInt32 nSize) {
        void* pNew = CMemoryMgr::Realloc(p, nSize);
        _GET_HEAP_DESC(pNew)->_nbFlags._bAllocatedUsingMgr = 1;
        return pNew;
    }
    static void Free(void* p) { CMemoryMgr::Free(p); }
};

struct RuntimeAllocator {
    static void* Malloc(UInt32 nSize) { return malloc(nSize); }
    static void* Realloc(void* p, UInt32 nSize) { return realloc(p, nSize); }
    static void Free(void* p) { free(p); }
};

const int TABLES = 8;
const UInt32 KEYS_PER_TABLE = 20000;
const UInt32 KEY_ENTRY_BYTES = 16;        // value pointer and key hash, padded
const UInt32 SOURCE_BYTES = 256 * 1024;   // one table's source file, read whole
const UInt32 VALUE_BYTES = 192 * 1024;    // one table's characters
const UInt32 NAMES_PER_TABLE = 2500;      // labels that the key database learns per table

// One compile run: for each table its source buffer is read, its key array and value store
// are made and kept, and every label's name is appended to the key database one name at a
// time, its buffer growing by half again whenever it is full, as the key database grows it;
// at the end the archive lets go of everything.
template <typename Allocator>
void compileRun(benchmark::State& state) {
    std::mt19937 random(1);
    std::vector<UInt32> nameLengths(TABLES * NAMES_PER_TABLE);
    for (UInt32& nLength : nameLengths) {
        nLength = 6 + random() % 15;
    }
    for (auto _ : state) {
        void* apKeys[TABLES];
        void* apValues[TABLES];
        UInt8* pNames = nullptr;
        UInt32 nNameBytes = 0;
        UInt32 nNameCapacity = 0;
        size_t iName = 0;
        for (int iTable = 0; iTable < TABLES; ++iTable) {
            void* pSource = Allocator::Malloc(SOURCE_BYTES);
            memset(pSource, 'a', SOURCE_BYTES);
            apKeys[iTable] = Allocator::Malloc(KEYS_PER_TABLE * KEY_ENTRY_BYTES);
            apValues[iTable] = Allocator::Malloc(VALUE_BYTES);
            for (UInt32 i = 0; i < NAMES_PER_TABLE; ++i) {
                const UInt32 nLength = nameLengths[iName++];
                if (nNameBytes + nLength > nNameCapacity) {
                    nNameCapacity = std::max(nNameCapacity + nNameCapacity / 2, nNameBytes + nLength);
                    pNames = static_cast<UInt8*>(Allocator::Realloc(pNames, nNameCapacity));
                }
                memset(pNames + nNameBytes, 'k', nLength);
                nNameBytes += nLength;
            }
            Allocator::Free(pSource);
        }
        for (int iTable = 0; iTable < TABLES; ++iTable) {
            Allocator::Free(apKeys[iTable]);
            Allocator::Free(apValues[iTable]);
        }
        Allocator::Free(pNames);
        benchmark::DoNotOptimize(nNameBytes);
    }
    state.SetItemsProcessed(state.iterations() * TABLES * (NAMES_PER_TABLE + 4));
}

// A fixed random script over a window of up to 1000 live blocks: mostly small blocks, some
// of a few KiB, a few large ones; about half allocations, a fifth reallocations, the rest
// releases.
struct Step {
    UInt32 nOp;    // 0 allocate, 1 reallocate, 2 free
    UInt32 iSlot;  // slot of the window
    UInt32 nSize;  // bytes for an allocation or reallocation
};

std::vector<Step> makeScript() {
    std::mt19937 random(2);
    std::vector<Step> script(20000);
    for (Step& step : script) {
        const UInt32 nRoll = random() % 10;
        step.nOp = nRoll < 5 ? 0 : (nRoll < 7 ? 1 : 2);
        step.iSlot = random() % 1000;
        const UInt32 nKind = random() % 20;
        step.nSize = nKind < 14 ? 8 + random() % 248 : (nKind < 19 ? 256 + random() % 3840 : 65536);
    }
    return script;
}

template <typename Allocator>
void mixedRandom(benchmark::State& state) {
    const std::vector<Step> script = makeScript();
    std::vector<void*> slots(1000, nullptr);
    for (auto _ : state) {
        for (const Step& step : script) {
            void*& pSlot = slots[step.iSlot];
            if (step.nOp == 2 || (step.nOp == 0 && pSlot)) {
                Allocator::Free(pSlot);
                pSlot = nullptr;
            }
            if (step.nOp == 0) {
                pSlot = Allocator::Malloc(step.nSize);
                static_cast<UInt8*>(pSlot)[0] = 1;
            } else if (step.nOp == 1) {
                pSlot = Allocator::Realloc(pSlot, step.nSize);
                static_cast<UInt8*>(pSlot)[0] = 2;
            }
        }
        for (void*& pSlot : slots) {
            Allocator::Free(pSlot);
            pSlot = nullptr;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(script.size()));
}

// Small blocks taken and given back in pairs: the bins' fast path.
template <typename Allocator>
void smallPairs(benchmark::State& state) {
    const UInt32 nSize = static_cast<UInt32>(state.range(0));
    for (auto _ : state) {
        void* p = Allocator::Malloc(nSize);
        benchmark::DoNotOptimize(p);
        Allocator::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(compileRun, MgrAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(compileRun, RuntimeAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(mixedRandom, MgrAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(mixedRandom, RuntimeAllocator)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(smallPairs, MgrAllocator)->Arg(32)->Arg(1000);
BENCHMARK_TEMPLATE(smallPairs, RuntimeAllocator)->Arg(32)->Arg(1000);

}  // namespace

// The manager runs once for the whole process, as in the tool.
int main(int argc, char** argv) {
    CMemoryMgr::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CMemoryMgr::Shutdown();
    return 0;
}
