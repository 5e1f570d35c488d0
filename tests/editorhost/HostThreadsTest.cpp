// Two instances of each module side by side, threaded as a host threads them: each instance's
// audio runs on a thread of its own with notes and automation, the test's thread is the host's
// main thread (idle timers, parameter reads and sets, saving and loading the state), and each
// editor runs on its own thread, played with real pointer input (XTest) under Xvfb: knobs, keys,
// preset arrows, A/B, undo and freeze, then closed and opened again. Built with ThreadSanitizer
// (scripts/tsan.sh), any unsynchronised meeting of those threads fails the run.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "abi/vst3/PlugView.h"
#include "editor/fixtures/PanelFixtures.h"
#include "panel/PanelRenderer.h"
#include "tests/editorhost/EditorHostFixture.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/TestModules.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapEventList.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/PlugFrame.h"

namespace {

using quillimore::test::clapTestModule;
using quillimore::test::eventually;
using quillimore::test::RealtimeCounts;
using quillimore::test::RealtimeGuard;
using quillimore::test::XParent;
using Ctrl = qlui::PanelState::Ctrl;
using Clock = std::chrono::steady_clock;

// Host parameter ids are the parameter indexes.
enum : uint32_t { kCarve = 2, kCutoff = 14, kDelayMix = 22, kVerbMix = 24, kLevel = 25, kSoundParamCount = 27,
                  kParamCount = 29 };
// What the host moves itself: automated by the audio threads, set by the main thread. The
// other parameters move only through the editors and the states loaded.
constexpr uint32_t kAutomated[] = {kCutoff, kLevel};
constexpr uint32_t kHostSet[] = {kDelayMix, kVerbMix};
// The sound's parameters (those a preset sets) that the host leaves alone.
constexpr std::array<uint32_t, 23> kPresetShown = [] {
    std::array<uint32_t, 23> ids{};
    size_t n = 0;
    for (uint32_t id = 0; id < kSoundParamCount; ++id) {
        if (id != kCutoff && id != kLevel && id != kDelayMix && id != kVerbMix) ids[n++] = id;
    }
    return ids;
}();

constexpr int kBlock = 512;
constexpr int kEditorGap = 1000;  // the second host window's left edge, beside the first

// Where the panel draws a control, in canvas units (the window's pixels at the default size).
std::optional<qlui::Hit> hitOf(Ctrl ctrl, int32_t index) {
    qlui::PanelRenderer renderer;
    renderer.render(*qlui::fixtures::make("default"), 1.f);
    std::optional<qlui::Hit> found;
    for (const qlui::Hit& h : renderer.hits().items)
        if (h.ctrl == ctrl && (index == -1 || h.index == index)) found = h;
    return found;
}

// 0xRRGGBB of what the panel draws at a point of its header, whatever the state.
uint32_t headerPixel() {
    qlui::PanelRenderer renderer;
    renderer.render(*qlui::fixtures::make("default"), 1.f);
    const auto& c = renderer.canvas();
    uint32_t word = 0;
    std::memcpy(&word, c.pixels() + static_cast<size_t>(6) * static_cast<size_t>(c.stride()) + 6 * 4, 4);
    return word & 0xFFFFFFu;
}

// Runs `call` counting what the calling thread allocates, locks and opens meanwhile.
template <typename Call>
auto counted(RealtimeCounts& counts, Call&& call) {
    RealtimeGuard guard;
    const auto result = call();
    const RealtimeCounts c = guard.counts();
    counts.allocations += c.allocations;
    counts.locks += c.locks;
    counts.fileOpens += c.fileOpens;
    counts.fileQueries += c.fileQueries;
    return result;
}

// One instance as a host drives it, whatever the format. Unless said otherwise, [main-thread].
class Side {
public:
    virtual ~Side() = default;
    virtual bool ok() const = 0;
    // [audio-thread] One block with these notes (pitch, on) at its start and these automation
    // points (id, normalised value) at its start and middle; false when the instance refuses it.
    // The output's energy is added to `energy`, and `finite` cleared on a NaN or infinity; what
    // the plug-in's processing allocates, locks and opens is added to `counts`.
    virtual bool block(const std::vector<std::pair<int, bool>>& notes,
                       const std::vector<std::pair<uint32_t, double>>& points, double& energy, bool& finite,
                       RealtimeCounts& counts) = 0;
    virtual void startAudio() {}  // [audio-thread]
    virtual void stopAudio() {}   // [audio-thread]
    // The timers and callbacks the host's loop gives the instance and its editor.
    virtual void tick() = 0;
    virtual double param(uint32_t id) = 0;  // normalised
    // Sets a parameter as a host does from its main thread; its value reaches the audio through
    // `toAudio`, as the host's next block carries it.
    virtual void setParam(uint32_t id, double normalized) = 0;
    virtual std::optional<std::vector<uint8_t>> save() = 0;
    virtual bool load(const std::vector<uint8_t>& bytes) = 0;
    virtual bool openEditor(XParent& parent) = 0;
    virtual void closeEditor() = 0;

    // Points the main thread hands the audio thread.
    std::mutex toAudioLock;
    std::vector<std::pair<uint32_t, double>> toAudio;
};

// The VST3 module, its view in a frame whose run loop the host fires.
class Vst3Side final : public Side {
public:
    explicit Vst3Side(qhost::HostApplication& app) : app_(app), player_(app, 1, 48000, kBlock) {}
    ~Vst3Side() override { closeEditor(); }
    bool ok() const override { return player_.ok(); }
    bool block(const std::vector<std::pair<int, bool>>& notes, const std::vector<std::pair<uint32_t, double>>& points,
               double& energy, bool& finite, RealtimeCounts& counts) override {
        qhost::Vst3Instance& inst = *player_.inst;
        for (const auto& [pitch, on] : notes) {
            if (on)
                inst.events().noteOn(0, 0, pitch, 0.8f);
            else
                inst.events().noteOff(0, 0, pitch);
        }
        for (const auto& [id, value] : points) {
            inst.parameterChanges().add(id, 0, value);
            inst.parameterChanges().add(id, kBlock / 2, value);
        }
        if (counted(counts, [&] { return inst.process(kBlock); }) != vst::kResultOk) return false;
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < kBlock; ++i) {
                const double v = inst.out(0, c, i);
                finite = finite && std::isfinite(v);
                energy += v * v;
            }
        }
        return true;
    }
    void tick() override {
        app_.runLoop().fireTimers();
        frame_.runLoop().fireTimers();
    }
    double param(uint32_t id) override { return player_.inst->getParamNormalized(id); }
    void setParam(uint32_t id, double normalized) override {
        player_.inst->setParamNormalized(id, normalized);
        std::lock_guard<std::mutex> lock(toAudioLock);
        toAudio.emplace_back(id, normalized);
    }
    std::optional<std::vector<uint8_t>> save() override {
        std::vector<uint8_t> bytes;
        if (!player_.inst->getState(bytes)) return std::nullopt;
        return bytes;
    }
    bool load(const std::vector<uint8_t>& bytes) override { return player_.inst->setState(bytes) == vst::kResultOk; }
    bool openEditor(XParent& parent) override {
        view_ = player_.inst->controller()->createView("editor");
        if (view_ == nullptr) return false;
        view_->setFrame(&frame_);
        return view_->attached(parent.handle(), "X11EmbedWindowID") == vst::kResultOk;
    }
    void closeEditor() override {
        if (view_ == nullptr) return;
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }

private:
    qhost::HostApplication& app_;
    e2e::Player player_;
    qhost::PlugFrame frame_{true};
    vst::IPlugView* view_ = nullptr;
};

// The CLAP module: values in the parameters' own ranges, processing started and stopped on the
// audio thread, the editor through the gui extension.
class ClapSide final : public Side {
public:
    ClapSide() {
        inst_ = quillimore::host::ClapInstance::create(clapTestModule().factory(), "com.vemoaudio.quillimore");
        if (!inst_ || !inst_->init() || !inst_->activate(48000, 1, kBlock)) {
            inst_.reset();
            return;
        }
        for (uint32_t i = 0; i < inst_->paramCount(); ++i) {
            const auto info = inst_->paramInfo(i);
            if (info && info->id < kParamCount) ranges_[info->id] = {info->min_value, info->max_value};
        }
        gui_ = inst_->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    }
    ~ClapSide() override { closeEditor(); }
    bool ok() const override { return inst_ != nullptr && gui_ != nullptr; }
    void startAudio() override { EXPECT_TRUE(inst_->startProcessing()); }
    void stopAudio() override { inst_->stopProcessing(); }
    bool block(const std::vector<std::pair<int, bool>>& notes, const std::vector<std::pair<uint32_t, double>>& points,
               double& energy, bool& finite, RealtimeCounts& counts) override {
        events_.clear();
        for (const auto& [pitch, on] : notes) {
            if (on)
                events_.noteOn(0, pitch, 0.8);
            else
                events_.noteOff(0, pitch);
        }
        for (const auto& [id, value] : points) events_.paramValue(0, id, plain(id, value));
        for (const auto& [id, value] : points) events_.paramValue(kBlock / 2, id, plain(id, value));
        inst_->outEvents().clear();
        if (counted(counts, [&] { return inst_->process(kBlock, events_); }) != CLAP_PROCESS_CONTINUE) return false;
        for (uint32_t c = 0; c < 2; ++c) {
            for (double v : inst_->output(0, c)) {
                finite = finite && std::isfinite(v);
                energy += v * v;
            }
        }
        return true;
    }
    void tick() override {
        inst_->fireTimers();
        inst_->pumpMainThread();
    }
    double param(uint32_t id) override {
        const auto [lo, hi] = ranges_[id];
        return (inst_->paramValue(id).value_or(lo) - lo) / (hi - lo);
    }
    void setParam(uint32_t id, double normalized) override {
        std::lock_guard<std::mutex> lock(toAudioLock);
        toAudio.emplace_back(id, normalized);
    }
    std::optional<std::vector<uint8_t>> save() override { return inst_->saveState(); }
    bool load(const std::vector<uint8_t>& bytes) override { return inst_->loadState(bytes); }
    bool openEditor(XParent& parent) override {
        if (!gui_->create(inst_->plugin(), CLAP_WINDOW_API_X11, false)) return false;
        created_ = true;
        clap_window w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent.window;
        if (!gui_->set_parent(inst_->plugin(), &w)) return false;
        return gui_->show(inst_->plugin());
    }
    void closeEditor() override {
        if (!created_) return;
        gui_->hide(inst_->plugin());
        gui_->destroy(inst_->plugin());
        created_ = false;
    }

private:
    double plain(uint32_t id, double normalized) const {
        const auto [lo, hi] = ranges_[id];
        return lo + normalized * (hi - lo);
    }

    std::unique_ptr<quillimore::host::ClapInstance> inst_;
    const clap_plugin_gui* gui_ = nullptr;
    std::array<std::pair<double, double>, kParamCount> ranges_{};
    quillimore::host::ClapEventList events_;
    bool created_ = false;
};

// One instance's audio thread: a chord that changes every few blocks, two parameters
// automated, the main thread's points passed on, and a pace near real time.
class AudioThread {
public:
    explicit AudioThread(Side& side) : side_(side), thread_([this] { run(); }) {}
    ~AudioThread() { stop(); }
    void stop() {
        if (!thread_.joinable()) return;
        running_.store(false);
        thread_.join();
    }
    int blocks() const { return blocks_.load(); }

    // Read after stop().
    bool refused = false;
    bool finite = true;
    double energy = 0;
    RealtimeCounts counts;

private:
    void run() {
        side_.startAudio();
        std::vector<std::pair<int, bool>> notes;
        std::vector<std::pair<uint32_t, double>> points;
        notes.reserve(8);
        points.reserve(64);
        for (int n = 0; running_.load(); ++n) {
            notes.clear();
            points.clear();
            const int pitch = 48 + (n / 8) % 24;
            if (n % 8 == 0) notes.emplace_back(pitch, true);
            if (n % 8 == 5) notes.emplace_back(pitch, false);
            for (uint32_t id : kAutomated) points.emplace_back(id, 0.3 + 0.2 * std::sin(0.05 * n + id));
            {
                std::lock_guard<std::mutex> lock(side_.toAudioLock);
                const size_t room = points.capacity() - points.size();
                const size_t take = std::min(room, side_.toAudio.size());
                points.insert(points.end(), side_.toAudio.begin(), side_.toAudio.begin() + static_cast<long>(take));
                side_.toAudio.erase(side_.toAudio.begin(), side_.toAudio.begin() + static_cast<long>(take));
            }
            refused = !side_.block(notes, points, energy, finite, counts) || refused;
            blocks_.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        side_.stopAudio();
    }

    Side& side_;
    std::atomic<bool> running_{true};
    std::atomic<int> blocks_{0};
    std::thread thread_;
};

// A host window at `left` on the screen, driven with real pointer input in its own coordinates.
class Window {
public:
    explicit Window(int left) : parent(960, 660), left_(left) {
        if (!parent.ok()) return;
        XMoveWindow(parent.display, parent.window, left, 0);
        XSync(parent.display, False);
    }
    void moveTo(int x, int y) { parent.moveTo(left_ + x, y); }
    void moveTo(const qlui::Hit& h, float fy = 0.5f) {
        moveTo(static_cast<int>(h.rect.x + h.rect.w / 2), static_cast<int>(h.rect.y + h.rect.h * fy));
    }
    void click(const qlui::Hit& h) {
        moveTo(h);
        parent.button(true);
        parent.button(false);
    }
    // The panel's first frame shows (and the editor knows where its controls are), rather
    // than the host window's background or the editor window's own before it draws.
    bool drawn() {
        static const uint32_t header = headerPixel();
        return parent.pixel(6, 6) == header;
    }

    XParent parent;

private:
    int left_;
};

class HostThreads : public e2e::EditorHostFixture {
protected:
    // The host's main thread for `time`: every instance's timers at about 60 Hz, every
    // parameter read, the host's own parameters set, and (with `states`) each instance's state
    // saved and loaded back now and then.
    void hostLoop(std::chrono::milliseconds time, bool states) {
        const auto end = Clock::now() + time;
        do {
            for (Side* s : sides) {
                s->tick();
                for (uint32_t id = 0; id < kParamCount; ++id) {
                    const double v = s->param(id);
                    EXPECT_TRUE(v >= -1e-9 && v <= 1 + 1e-9) << "parameter " << id << " reads " << v;
                }
                for (uint32_t id : kHostSet) s->setParam(id, 0.2 + 0.1 * static_cast<double>(ticks_ % 5));
                if (states && ticks_ % 7 == 0) {
                    const auto bytes = s->save();
                    ASSERT_TRUE(bytes.has_value());
                    EXPECT_TRUE(s->load(*bytes));
                }
            }
            ++ticks_;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        } while (Clock::now() < end);
    }
    // Runs the host loop until `done` holds, for up to the tests' patience.
    bool hostUntil(const std::function<bool()>& done) {
        return eventually([&] {
            hostLoop(std::chrono::milliseconds(0), false);
            return done();
        });
    }

    void openEditors() {
        for (size_t i = 0; i < sides.size(); ++i) ASSERT_TRUE(sides[i]->openEditor(windows[i]->parent)) << i;
        for (size_t i = 0; i < sides.size(); ++i) EXPECT_TRUE(hostUntil([&] { return windows[i]->drawn(); })) << i;
    }

    // A knob dragged up by `steps` of 4 canvas units, with the host's loop running meanwhile.
    void dragKnob(Window& w, uint32_t id, int steps, bool states) {
        const auto knob = hitOf(Ctrl::Param, static_cast<int32_t>(id));
        ASSERT_TRUE(knob && knob->drag);
        const int x = static_cast<int>(knob->rect.x + knob->rect.w / 2);
        const int y = static_cast<int>(knob->rect.y + knob->rect.h / 2);
        w.moveTo(x, y);
        w.parent.button(true);
        for (int step = 1; step <= steps; ++step) {
            w.moveTo(x, y - 4 * step);
            hostLoop(std::chrono::milliseconds(0), states);
        }
        w.parent.button(false);
    }

    // Everything a user does on one editor while the host runs its loop with states moving.
    void playUnderLoad(Window& w) {
        dragKnob(w, kCarve, 6, true);
        hostLoop(std::chrono::milliseconds(100), true);
        const auto key = hitOf(Ctrl::Key, 60);
        ASSERT_TRUE(key);
        w.moveTo(*key, 0.3f);
        w.parent.button(true);
        hostLoop(std::chrono::milliseconds(150), true);
        w.parent.button(false);
        for (const auto& [ctrl, index] : std::initializer_list<std::pair<Ctrl, int32_t>>{
                 {Ctrl::PresetNext, -1}, {Ctrl::PresetNext, -1}, {Ctrl::PresetPrev, -1}, {Ctrl::AbSlot, 1},
                 {Ctrl::AbSlot, 0}, {Ctrl::Undo, -1}, {Ctrl::FreezeMemory, -1}}) {
            const auto hit = hitOf(ctrl, index);
            ASSERT_TRUE(hit) << static_cast<int>(ctrl);
            w.click(*hit);
            hostLoop(std::chrono::milliseconds(100), true);
        }
    }

    std::array<double, kPresetShown.size()> shown(Side& s) {
        std::array<double, kPresetShown.size()> v{};
        for (size_t i = 0; i < v.size(); ++i) v[i] = s.param(kPresetShown[i]);
        return v;
    }

    // The whole session on two instances of one format.
    void session() {
        for (Side* s : sides) ASSERT_TRUE(s->ok());
        for (int i = 0; i < 2; ++i) {
            windows.push_back(std::make_unique<Window>(i * kEditorGap));
            ASSERT_TRUE(windows.back()->parent.ok());
        }
        openEditors();
        std::vector<std::unique_ptr<AudioThread>> audio;
        for (Side* s : sides) audio.push_back(std::make_unique<AudioThread>(*s));

        // Both editors played while both instances sound and the host saves and loads them.
        for (auto& w : windows) playUnderLoad(*w);
        // Closed and opened again while the audio runs on.
        for (Side* s : sides) s->closeEditor();
        hostLoop(std::chrono::milliseconds(200), true);
        openEditors();

        // Now what the user does shows where the host reads it: a knob moves its parameter,
        // undo takes the move back, a preset arrow brings another sound.
        Side& a = *sides[0];
        Window& w = *windows[0];
        hostLoop(std::chrono::milliseconds(100), false);
        const double before = a.param(kCarve);
        dragKnob(w, kCarve, 8, false);  // 32 canvas units up: a fifth of the range
        EXPECT_TRUE(hostUntil([&] { return a.param(kCarve) > before + 0.1; })) << before << " " << a.param(kCarve);
        const auto undo = hitOf(Ctrl::Undo, -1);
        ASSERT_TRUE(undo);
        w.click(*undo);
        EXPECT_TRUE(hostUntil([&] { return std::abs(a.param(kCarve) - before) < 0.01; }))
            << before << " " << a.param(kCarve);
        // The other instance starts from this sound, whatever the clicks played under load left
        // in it: its Undo took back the run of changes pushed less than 400 ms apart, so how far
        // apart a busy machine let its clicks land decided the preset it ended on (the next
        // preset's own, when only its second arrow came late).
        const auto sound = shown(a);
        const auto common = a.save();
        ASSERT_TRUE(common.has_value());
        EXPECT_TRUE(sides[1]->load(*common));
        ASSERT_EQ(shown(*sides[1]), sound);
        const auto next = hitOf(Ctrl::PresetNext, -1);
        ASSERT_TRUE(next);
        w.click(*next);
        EXPECT_TRUE(hostUntil([&] { return shown(a) != sound; }));

        // The arrow took only the first instance on; its state then carries the new sound into
        // the other.
        hostLoop(std::chrono::milliseconds(100), false);
        ASSERT_EQ(shown(*sides[1]), sound) << "the arrow reached the other instance";
        const auto bytes = a.save();
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(sides[1]->load(*bytes));
        hostLoop(std::chrono::milliseconds(100), false);
        EXPECT_EQ(shown(*sides[1]), shown(a));

        for (auto& t : audio) t->stop();
        for (size_t i = 0; i < audio.size(); ++i) {
            const AudioThread& t = *audio[i];
            SCOPED_TRACE(i);
            EXPECT_FALSE(t.refused);
            EXPECT_GT(t.blocks(), 50);
            EXPECT_TRUE(t.finite);
            EXPECT_GT(t.energy, 1e-6);
            // The audio thread stays real-time with the editors and the main thread at work.
            EXPECT_EQ(t.counts.allocations, 0u);
            EXPECT_EQ(t.counts.locks, 0u);
            EXPECT_EQ(t.counts.fileOpens, 0u);
            EXPECT_EQ(t.counts.fileQueries, 0u);
        }
        for (Side* s : sides) s->closeEditor();
        hostLoop(std::chrono::milliseconds(50), false);
    }

    std::vector<Side*> sides;
    std::vector<std::unique_ptr<Window>> windows;
    uint64_t ticks_ = 0;
};

TEST_F(HostThreads, TwoVst3InstancesWithEditorsAudioAndTheMainThreadAtOnce) {
    Vst3Side a(app), b(app);
    sides = {&a, &b};
    session();
}

TEST_F(HostThreads, TwoClapInstancesWithEditorsAudioAndTheMainThreadAtOnce) {
    ClapSide a, b;
    sides = {&a, &b};
    session();
}

}  // namespace
