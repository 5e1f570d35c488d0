// Benchmarks of the plug-in class: its audio callback at the defaults with eight sounding notes,
// on the main bus alone and with the bare render for the Bare and Wear buses, and the resident
// memory the first and each further playing instance add.
#include <benchmark/benchmark.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A fresh store folder and region name per process, removed afterwards.
struct Sandbox {
    std::string tag = std::to_string(getpid());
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

}  // namespace

BENCHMARK(ProcessAtDefaults_8Notes)->ArgName("buses")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstanceResidentBytes)->ArgName("buses")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
