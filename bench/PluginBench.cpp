// Benchmarks of the plug-in class: its audio callback at the defaults with eight sounding notes,
// on the main bus alone and with the bare render for the Bare and Wear buses, the resident
// memory the first and each further playing instance add, and the longest idle timer call of a
// module whose instances meet the region lock held elsewhere.
#include <benchmark/benchmark.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/IdleService.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

// The class with the wrapper's setters exposed, on a temporary folder and region of its own.
// Like a VST3 host, it switches on only the output buses it connects.
class BenchPlug : public quillimore::Quillimore {
public:
    BenchPlug(const std::string& store, const std::string& region, int buses)
        : Quillimore(iplug::InstanceInfo{}, store, region), buses_(buses) {}
    using iplug::PluginBase::SetBlockSize;
    using iplug::PluginBase::SetChannelConnected;
    using iplug::PluginBase::SetSampleRate;
    bool IsOutputBusActive(int bus) const override { return bus >= 0 && bus < buses_; }

private:
    int buses_;
};

// A fresh store folder and region name per run, removed afterwards. (Not one per process: the
// module keeps the pause after a failed try of a region's lock, and a run that ends with the
// lock held elsewhere would leave it to the next run on the same name.)
std::string nextSandboxTag() {
    static int runs = 0;
    return std::to_string(getpid()) + "_" + std::to_string(runs++);
}

struct Sandbox {
    std::string tag = nextSandboxTag();
    std::filesystem::path store = std::filesystem::temp_directory_path() / ("quillimore_bench_" + tag);
    std::string region = "quillimore_bench_region_" + tag;
    Sandbox() { std::filesystem::create_directories(store); }
    ~Sandbox() {
        boost::interprocess::shared_memory_object::remove(region.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(store, ignored);
    }
};

// An activated instance at 48 kHz with `buses` stereo output buses connected (1: main only,
// 3: main, Bare and Wear), playing eight notes at the defaults.
std::unique_ptr<BenchPlug> playingInstance(const Sandbox& box, int buses, std::vector<std::vector<double>>& out,
                                           double** ptr) {
    auto plug = std::make_unique<BenchPlug>(box.store.string(), box.region, buses);
    plug->SetSampleRate(kRate);
    plug->SetBlockSize(kFrames);
    for (int c = 0; c < 6; ++c) plug->SetChannelConnected(iplug::kOutput, c, c < 2 * buses);
    plug->OnReset();
    out.assign(6, std::vector<double>(kFrames));
    for (int c = 0; c < 6; ++c) ptr[c] = out[static_cast<size_t>(c)].data();
    plug->ProcessBlock(nullptr, ptr, kFrames);
    for (int note : {48, 52, 55, 59, 62, 64, 67, 71}) {
        iplug::IMidiMsg m;
        m.mStatus = 0x90;
        m.mData1 = static_cast<uint8_t>(note);
        m.mData2 = 100;
        plug->ProcessMidiMsg(m);
    }
    return plug;
}

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// rtf: CPU time over audio time of ProcessBlock (the thread's own CPU clock).
void ProcessAtDefaults_8Notes(benchmark::State& state) {
    const Sandbox box;
    std::vector<std::vector<double>> out;
    double* ptr[6];
    auto plug = playingInstance(box, static_cast<int>(state.range(0)), out, ptr);
    double cpu = 0.0;
    for (auto _ : state) {
        const double started = threadCpuSeconds();
        plug->ProcessBlock(nullptr, ptr, kFrames);
        cpu += threadCpuSeconds() - started;
        benchmark::DoNotOptimize(out[0][0]);
    }
    state.counters["rtf"] = cpu / (static_cast<double>(kFrames) / kRate * static_cast<double>(state.iterations()));
}

long residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return ok ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// Resident bytes playing instances add, measured in a child process so that memory freed by
// earlier benchmarks cannot hide it. first_instance_resident_bytes is the first instance of the
// process: beside its own memory it counts the pages of the module's code, of the libraries and
// of the region that it is the first to touch (clean pages of code, shared with every instance
// and process that runs them; the kernel maps them in runs of up to 16 around each touch).
// further_instance_resident_bytes is one more instance beside one that is already playing:
// what each further instance on a host costs. Each instance plays 200 blocks of 512 samples,
// more than its delay line holds, so every line has been written through at least once, with
// the idle tick of a host between every other block.
void InstanceResidentBytes(benchmark::State& state) {
    const int buses = static_cast<int>(state.range(0));
    long added[2] = {-1, -1};
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) break;
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            long result[2] = {-1, -1};
            {
                const Sandbox box;
                std::vector<std::vector<double>> out[2];
                double* ptr[2][6];
                std::unique_ptr<BenchPlug> plug[2];
                malloc_trim(0); // what the parent freed must not be handed back unseen
                for (int k = 0; k < 2; ++k) {
                    const long before = residentBytes();
                    plug[k] = playingInstance(box, buses, out[k], ptr[k]);
                    for (int b = 0; b < 200; ++b) {
                        plug[k]->ProcessBlock(nullptr, ptr[k], kFrames);
                        if (b % 2 == 1) plug[k]->OnIdle(); // a host's 20 ms idle tick
                    }
                    result[k] = residentBytes() - before;
                }
            }
            const ssize_t written = write(pipeEnds[1], result, sizeof result);
            _exit(written == sizeof result ? 0 : 1);
        }
        close(pipeEnds[1]);
        if (child > 0) {
            if (read(pipeEnds[0], added, sizeof added) != sizeof added) added[0] = added[1] = -1;
            waitpid(child, nullptr, 0);
        }
        close(pipeEnds[0]);
    }
    state.counters["first_instance_resident_bytes"] = static_cast<double>(added[0]);
    state.counters["further_instance_resident_bytes"] = static_cast<double>(added[1]);
}

// One idle timer call of the module (IdleService::pump, as a host's run loop makes it every
// 20 ms) with `instances` instances, while another open of the region holds the region lock:
// every instance has a Forget setting waiting to be written, so each one due wants the lock.
// The counters give the longest and the mean call over the run (150 calls, 3 s: several rounds
// of the pauses after failed tries, which grow to a second); the host's main thread is blocked
// for as long as a call lasts. Real pauses and real sleeps, no injected clock.
void IdleCallWithRegionLockHeldElsewhere(benchmark::State& state) {
    const int instances = static_cast<int>(state.range(0));
    const Sandbox box;
    std::vector<std::unique_ptr<BenchPlug>> plugs;
    for (int i = 0; i < instances; ++i) {
        plugs.push_back(std::make_unique<BenchPlug>(box.store.string(), box.region, 1));
        if (!plugs.back()->machine.isOpen()) {
            state.SkipWithError("an instance did not open the region");
            return;
        }
    }
    quillimore::mem::MachineMemory holder(box.store.string(), box.region);
    const bool opened = holder.open(static_cast<uint64_t>(std::time(nullptr)));
    quillimore::mem::RegionLock held(holder.region());
    if (!opened || !holder.tryLockWithRetry(held)) {
        state.SkipWithError("the region lock could not be taken");
        return;
    }
    iplug::IdleService service;
    service.setModuleHostLoop(true);
    for (auto& p : plugs) {
        p->GetParam(quillimore::kForget)->Set(30.0);
        p->OnParamChange(quillimore::kForget, iplug::kHost, 0);
        service.join(p.get());
    }
    double longest = 0.0, total = 0.0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto start = std::chrono::steady_clock::now();
        service.pump();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        longest = std::max(longest, took);
        total += took;
    }
    for (auto& p : plugs) service.leave(p.get());
    held.unlock();
    holder.releaseSlot();
    state.counters["longest_call_ms"] = longest * 1e3;
    state.counters["mean_call_ms"] = total * 1e3 / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(ProcessAtDefaults_8Notes)->ArgName("buses")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstanceResidentBytes)->ArgName("buses")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleCallWithRegionLockHeldElsewhere)
    ->ArgName("instances")
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(150)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
