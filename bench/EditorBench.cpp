// Editor loop passes in a real X window at 2x scale (1920 x 1320): a pass in which nothing
// changed, and a playing frame (a held key and the machine memory moving) with its blit. The
// passes run on the benchmark's thread, the way the editor thread runs them. Needs an X server
// (DISPLAY): run it under scripts/with-xvfb.sh; without one the cases are skipped.
#include <benchmark/benchmark.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "editor/QuillimoreUI.h"
#include "mem/MemoryState.h"
#include "panel/PanelRenderer.h"
#include "plugin/Quillimore.h"

// Last: Xlib defines macros (Bool, Status) that the headers above use as names.
#include <X11/Xlib.h>

namespace {

using namespace quillimore;

constexpr int kWidth = 1920, kHeight = 1320;

// An instance on a folder and region of the benchmark's own, a host window, and an editor set
// up in it on this thread.
class EditorRig {
public:
    explicit EditorRig(benchmark::State& bench) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0) {
            bench.SkipWithError("no X display (run under scripts/with-xvfb.sh)");
            return;
        }
        const std::string tag = std::to_string(::getpid());
        dir_ = std::filesystem::temp_directory_path() / ("quillimore_bench_window_" + tag);
        std::filesystem::create_directories(dir_ / "xdg/VemoAudio/Quillimore");
        // The tour seen, as on every editor after the first: no welcome card over the panel.
        std::ofstream(dir_ / "xdg/VemoAudio/Quillimore/tour-done.txt") << "done\n";
        ::setenv("XDG_DATA_HOME", (dir_ / "xdg").c_str(), 1);
        region_ = "quillimore_bench_window_" + tag;
        boost::interprocess::shared_memory_object::remove(region_.c_str());
        plug = std::make_unique<Quillimore>(iplug::InstanceInfo{}, dir_.string(), region_);

        host_ = XOpenDisplay(nullptr);
        if (host_ == nullptr) {
            bench.SkipWithError("the X display cannot be opened");
            return;
        }
        parent_ = XCreateSimpleWindow(host_, DefaultRootWindow(host_), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(host_, parent_);
        XSync(host_, False);

        ui = std::make_unique<QuillimoreUI>();
        ui->plugin = plug.get();
        ui->running.store(true);  // no thread: the benchmark runs the passes itself
        if (!ui->setup(parent_, kWidth, kHeight)) {
            bench.SkipWithError("the editor window could not be made");
            ui.reset();
            return;
        }
        for (int i = 0; i < 10; ++i) ui->tick(0);  // sized, exposed, drawn in full
    }
    ~EditorRig() {
        if (ui) {
            ui->teardown();
            ui.reset();
        }
        plug.reset();
        if (host_ != nullptr) {
            XDestroyWindow(host_, parent_);
            XCloseDisplay(host_);
        }
        if (!region_.empty()) boost::interprocess::shared_memory_object::remove(region_.c_str());
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ui != nullptr; }

    std::unique_ptr<Quillimore> plug;
    std::unique_ptr<QuillimoreUI> ui;

private:
    std::filesystem::path dir_;
    std::string region_;
    Display* host_ = nullptr;
    Window parent_ = 0;
};

void BM_EditorIdlePass(benchmark::State& bench) {
    EditorRig rig(bench);
    if (!rig.ok()) return;
    for (auto _ : bench) rig.ui->tick(0);
    bench.counters["scale"] = rig.ui->scale;
}
BENCHMARK(BM_EditorIdlePass)->Unit(benchmark::kMillisecond);

void BM_EditorPlayingPass(benchmark::State& bench) {
    EditorRig rig(bench);
    if (!rig.ok()) return;
    mem::MachineRegion* region = rig.plug->machine.region();
    mem::MemoryState s = mem::defaultState();
    const auto now = static_cast<uint64_t>(std::time(nullptr));
    s.updatedAt = now;
    int n = 0;
    double repainted = 0;
    for (auto _ : bench) {
        ++n;
        // A key held and pressed harder and softer, wandering up the keyboard; one cell of the
        // memory engraved a little more every frame.
        rig.ui->heldNote = 48 + (n / 20) % 24;
        rig.ui->heldPressure = 0.2f + 0.6f * static_cast<float>(n % 20) / 20.0f;
        if (region != nullptr && n % bench.range(0) == 0) {
            s.cart.weight[n % 144] += 0.25f;
            s.cart.hourStamp[n % 144] = static_cast<uint32_t>(now / 3600);
            s.trace[static_cast<size_t>(n % 40)] += 0.1;
            region->memory.store(s);
        }
        rig.ui->tick(0);
        for (const auto& b : rig.ui->vg->canvas().repainted()) repainted += static_cast<double>(b.area());
    }
    bench.counters["scale"] = rig.ui->scale;
    // The share of the window's pixels a playing frame paints again and sends.
    bench.counters["repainted"] = repainted / static_cast<double>(n) / (kWidth * kHeight);
}
// The argument: the memory moves every that many frames (1: every frame; 6: ten times a second).
BENCHMARK(BM_EditorPlayingPass)->Arg(1)->Arg(6)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
