// Machine memory timings: one engrave of 64 events under the region lock, one sequence-locked
// load of the state, one open of a handle on an existing region. Each run uses its own region
// name and a temporary store folder, never the user's memory.
#include "dsp/Body.h"
#include "mem/MachineMemory.h"

#include <benchmark/benchmark.h>
#include <boost/interprocess/shared_memory_object.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace qm = quillimore::mem;
namespace qd = quillimore::dsp;

// A fixed time, passed to every open and engrave, so each run sees the same clock value.
constexpr uint64_t kNow = 1'765'000'000;

// A private region and store for one benchmark, removed afterwards.
struct BenchRegion {
    // If mkdtemp fails, store stays empty.
    BenchRegion()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillimore-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            store = pattern;
        // The pid keeps concurrent processes apart. The region is removed first in case one of
        // that name was left behind.
        name = "quillimore_bench." + std::to_string(::getpid());
        boost::interprocess::shared_memory_object::remove(name.c_str());
    }
    // The error code makes a failed folder removal quiet instead of throwing.
    ~BenchRegion()
    {
        boost::interprocess::shared_memory_object::remove(name.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(store, ignored);
    }
    std::string store;
    std::string name;
};

void BM_Engrave64Events(benchmark::State& state)
{
    // region is declared before memory, so it is destroyed after it: the shared object is removed
    // only once the handle is gone.
    BenchRegion region;
    qm::MachineMemory memory(region.store, region.name);
    if (!memory.open(kNow)) {
        state.SkipWithError("region not opened");
        return;
    }
    // The body coefficients and the 64 events are built before the loop, so only engrave is timed.
    // The first event field cycles from −11 to 11 and the third from 40 to 79.
    const auto pcs = qd::bodyPic(qd::etendre(qd::bodies()[0].ratios, qd::kModeCount));
    std::vector<qd::InkEvent> events(64);
    for (size_t i = 0; i < events.size(); ++i)
        events[i] = {static_cast<double>(static_cast<int>(i % 23) - 11), 0.8, static_cast<int32_t>(40 + i % 40), 0.3};
    for (auto _ : state)
        benchmark::DoNotOptimize(memory.engrave(events.data(), 64, pcs, kNow));
    memory.releaseSlot();
}
BENCHMARK(BM_Engrave64Events);

void BM_SequenceLockedLoad(benchmark::State& state)
{
    BenchRegion region;
    qm::MachineMemory memory(region.store, region.name);
    if (!memory.open(kNow)) {
        state.SkipWithError("region not opened");
        return;
    }
    qm::MemoryState out;
    for (auto _ : state) {
        // ClobberMemory makes the compiler treat memory as read and written on each iteration, so
        // the loads are not merged.
        benchmark::DoNotOptimize(memory.region()->memory.load(out));
        benchmark::ClobberMemory();
    }
    memory.releaseSlot();
}
BENCHMARK(BM_SequenceLockedLoad);

void BM_OpenExistingRegion(benchmark::State& state)
{
    BenchRegion region;
    // creator keeps the region in existence, so each iteration opens one that already exists
    // instead of creating it.
    qm::MachineMemory creator(region.store, region.name);
    if (!creator.open(kNow)) {
        state.SkipWithError("region not created");
        return;
    }
    for (auto _ : state) {
        qm::MachineMemory memory(region.store, region.name);
        // Only open is timed: constructing the handle and releasing its slot fall outside start
        // and stop.
        const auto start = std::chrono::steady_clock::now();
        const bool open = memory.open(kNow);
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(open);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        memory.releaseSlot();
    }
    creator.releaseSlot();
}
// UseManualTime makes the reported time the sum of the SetIterationTime values, not the wall time
// of the loop.
BENCHMARK(BM_OpenExistingRegion)->UseManualTime();

} // namespace
