// Benchmarks of the plug-in class's audio callback: one block with eight sounding notes, on the
// main bus alone and with the bare render for the Bare and Wear buses.
#include <benchmark/benchmark.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "plugin/Quillimore.h"

namespace {

// The class with the wrapper's setters exposed, on a temporary folder and region of its own.
class BenchPlug : public quillimore::Quillimore {
public:
    BenchPlug(const std::string& store, const std::string& region)
        : Quillimore(iplug::InstanceInfo{}, store, region) {}
    using iplug::PluginBase::SetBlockSize;
    using iplug::PluginBase::SetChannelConnected;
    using iplug::PluginBase::SetSampleRate;
};

void BM_ProcessBlock(benchmark::State& state) {
    const int buses = static_cast<int>(state.range(0));
    const int frames = 512;
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path store = std::filesystem::temp_directory_path() / ("quillimore_bench_" + tag);
    const std::string region = "quillimore_bench_region_" + tag;
    std::filesystem::create_directories(store);
    {
        BenchPlug plug(store.string(), region);
        plug.SetSampleRate(48000.0);
        plug.SetBlockSize(frames);
        for (int c = 0; c < 6; ++c) plug.SetChannelConnected(iplug::kOutput, c, c < 2 * buses);
        plug.OnReset();
        std::vector<std::vector<double>> out(6, std::vector<double>(frames));
        double* ptr[6];
        for (int c = 0; c < 6; ++c) ptr[c] = out[c].data();
        plug.ProcessBlock(nullptr, ptr, frames);
        for (int note : {48, 52, 55, 59, 62, 64, 67, 71}) {
            iplug::IMidiMsg m;
            m.mStatus = 0x90;
            m.mData1 = static_cast<uint8_t>(note);
            m.mData2 = 100;
            plug.ProcessMidiMsg(m);
        }
        for (auto _ : state) {
            plug.ProcessBlock(nullptr, ptr, frames);
            benchmark::DoNotOptimize(out[0][0]);
        }
        // Seconds of audio rendered per second of compute.
        state.counters["realtime_x"] = benchmark::Counter(
            static_cast<double>(frames) / 48000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    boost::interprocess::shared_memory_object::remove(region.c_str());
    std::filesystem::remove_all(store);
}

}  // namespace

BENCHMARK(BM_ProcessBlock)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
