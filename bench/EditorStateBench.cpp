// Editor frame cost before drawing: buildState for a busy frame (16 notes held, a full memory,
// every instance chip, user presets and memory files, a menu open and a knob hovered), into a
// record reused from the frame before, as a steady 60 Hz loop does.
#include <benchmark/benchmark.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/QuillimoreUI.h"
#include "framework/IMidiMsg.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace {

using namespace quillimore;

// The plug-in with the wrapper's setters the benchmark needs.
class BenchPlug : public Quillimore {
public:
    BenchPlug(const std::string& dir, const std::string& region) : Quillimore(iplug::InstanceInfo{}, dir, region) {}
    using iplug::PluginBase::SetBlockSize;
    using iplug::PluginBase::SetSampleRate;
};

void BM_EditorBuildStateBusy(benchmark::State& bench) {
    const std::string tag = std::to_string(::getpid());
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quillimore_bench_editor_" + tag);
    std::filesystem::create_directories(dir / "xdg");
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    const std::string region = "quillimore_bench_editor_" + tag;
    boost::interprocess::shared_memory_object::remove(region.c_str());
    {
        BenchPlug plug(dir.string(), region);
        plug.SetSampleRate(48000);
        plug.SetBlockSize(256);
        plug.OnReset();
        // Sixteen notes held.
        for (int n = 0; n < 16; ++n) {
            iplug::IMidiMsg m;
            m.mStatus = 0x90;
            m.mData1 = static_cast<uint8_t>(48 + n);
            m.mData2 = 100;
            plug.ProcessMidiMsg(m);
        }
        // A full memory, every slot live and named, and some names in the lists.
        mem::MachineRegion& r = *plug.machine.region();
        mem::MemoryState s = mem::defaultState();
        const auto now = static_cast<uint64_t>(std::time(nullptr));
        s.updatedAt = now - 5000;
        for (int i = 0; i < 144; ++i) {
            s.cart.weight[i] = 1.f + static_cast<float>(i % 19);
            s.cart.hourStamp[i] = static_cast<uint32_t>(now / 3600) - static_cast<uint32_t>(i);
        }
        for (double& t : s.trace) t = 7.5;
        std::strcpy(s.name.name, "A memory of many winters");
        r.memory.store(s);
        for (int i = 0; i < mem::kSlotCount; ++i) {
            r.slots[i].inUse = 1;
            mem::InstancePayload p{};
            p.body = i % 11;
            p.engravedCount = static_cast<uint32_t>(100 + i);
            std::snprintf(p.name, sizeof p.name, "Instance number %d on a long track name", i);
            r.slots[i].payload.store(p);
        }
        for (int i = 0; i < 12; ++i) plug.savePreset("User preset with a long name " + std::to_string(i));
        {
            std::lock_guard<std::mutex> lock(plug.mutex);
            for (int i = 0; i < 20; ++i) plug.memoryFileNames.push_back("Saved memory file number " + std::to_string(i));
        }
        plug.uiSealFromMachine();

        QuillimoreUI ui;
        ui.attachHeadless(plug);
        ui.presetMenuOpen = true;
        ui.presetCategory = 9;
        ui.hoverCtrl = qlui::PanelState::Ctrl::Param;
        ui.hoverIndex = kLfoRate;
        ui.heldNote = 60;
        ui.heldPressure = 0.7f;
        qlui::PanelState state;
        ui.buildState(state);  // the first frame reads the editor's files and sizes the lists
        for (auto _ : bench) {
            ui.buildState(state);
            benchmark::DoNotOptimize(state.infoText.data());
        }
        state.chips.size() == 64 ? void() : bench.SkipWithError("the chips were not all read");
    }
    boost::interprocess::shared_memory_object::remove(region.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    ::unsetenv("XDG_DATA_HOME");
}
BENCHMARK(BM_EditorBuildStateBusy)->Unit(benchmark::kMicrosecond);

}  // namespace
