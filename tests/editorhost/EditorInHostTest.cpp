// The editor of the real modules (VST3 and CLAP) in a host's X window under Xvfb, driven by real pointer and
// keyboard input (XTest): a knob drag reaches the host as one gesture and changes the parameter
// it reads, a click on a key sounds in the next blocks, a preset name typed in the preset menu
// is saved to the shared preset file, and keys typed over the editor are the host's unless the
// editor holds the keyboard.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "abi/vst3/PlugView.h"
#include "panel/PanelRenderer.h"
#include "tests/editorhost/EditorHostFixture.h"
#include "tests/support/TestModules.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapEventList.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/PlugFrame.h"

namespace {

using quillimore::test::clapTestModule;
using quillimore::test::eventually;
using quillimore::test::XParent;
using Ctrl = qlui::PanelState::Ctrl;

constexpr uint32_t kLetterbox = 0x0A0C0F;
constexpr vst::ParamID kCarveId = 2;

// 0xRRGGBB of what the panel draws at canvas point (x, y) in a state like `state`.
uint32_t pixelOf(const qlui::PanelState& state, int x, int y) {
    qlui::PanelRenderer renderer;
    renderer.render(state, 1.f);
    const auto& c = renderer.canvas();
    uint32_t word = 0;
    std::memcpy(&word, c.pixels() + static_cast<size_t>(y) * static_cast<size_t>(c.stride()) + static_cast<size_t>(x) * 4, 4);
    return word & 0xFFFFFFu;
}

// Where the panel draws a control in a state like `state`, in canvas units (the window's pixels
// at the default size).
std::optional<qlui::Hit> hitOf(const qlui::PanelState& state, Ctrl ctrl, int32_t index) {
    qlui::PanelRenderer renderer;
    renderer.render(state, 1.f);
    std::optional<qlui::Hit> found;
    for (const qlui::Hit& h : renderer.hits().items)
        if (h.ctrl == ctrl && h.index == index) found = h;
    return found;
}

class EditorInHost : public e2e::EditorHostFixture {
protected:
    // The first frame has been drawn (and its controls are known) once the window shows what
    // the panel draws at a point of the header, rather than the letterbox behind it.
    void waitForFirstFrame(XParent& parent) {
        const uint32_t header = pixelOf(qlui::PanelState{}, 6, 6);
        EXPECT_NE(header, kLetterbox);
        EXPECT_TRUE(eventually([&] { return parent.pixel(6, 6) == header; })) << std::hex << parent.pixel(6, 6);
    }
    // One instance of the VST3 module with its editor open in a host window of the default
    // size, the panel drawn; the view is let go of when this ends.
    struct Vst3Editor {
        explicit Vst3Editor(qhost::HostApplication& app) : player(app, 1, 48000, 512), parent(960, 660) {}
        ~Vst3Editor() {
            if (view == nullptr) return;
            view->removed();
            view->setFrame(nullptr);
            view->release();
        }
        e2e::Player player;
        XParent parent;
        qhost::PlugFrame frame{true};
        vst::IPlugView* view = nullptr;
    };
    std::unique_ptr<Vst3Editor> openVst3Editor() {
        auto e = std::make_unique<Vst3Editor>(app);
        if (!e->player.ok() || !e->parent.ok()) return nullptr;
        e->view = e->player.inst->controller()->createView("editor");
        if (e->view == nullptr) return nullptr;
        e->view->setFrame(&e->frame);
        if (e->view->attached(e->parent.handle(), "X11EmbedWindowID") != vst::kResultOk) return nullptr;
        waitForFirstFrame(e->parent);
        return e;
    }
    // One instance of the CLAP module, activated and processing, with its editor shown in a
    // host window of the default size, the panel drawn; the gui is destroyed when this ends.
    struct ClapEditor {
        ClapEditor() : parent(960, 660) {}
        ~ClapEditor() {
            if (created) gui->destroy(inst->plugin());
        }
        std::unique_ptr<quillimore::host::ClapInstance> inst;
        const clap_plugin_gui* gui = nullptr;
        XParent parent;
        bool created = false;
    };
    std::unique_ptr<ClapEditor> openClapEditor() {
        auto e = std::make_unique<ClapEditor>();
        e->inst = quillimore::host::ClapInstance::create(clapTestModule().factory(), "com.vemoaudio.quillimore");
        if (!e->inst || !e->inst->init() || !e->inst->activate(48000, 1, 512) || !e->inst->startProcessing()) return nullptr;
        e->gui = e->inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
        if (e->gui == nullptr || !e->parent.ok()) return nullptr;
        e->created = e->gui->create(e->inst->plugin(), CLAP_WINDOW_API_X11, false);
        if (!e->created) return nullptr;
        clap_window w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = e->parent.window;
        if (!e->gui->set_parent(e->inst->plugin(), &w)) return nullptr;
        e->gui->show(e->inst->plugin());
        waitForFirstFrame(e->parent);
        return e;
    }
    void click(XParent& parent, int x, int y) {
        parent.moveTo(x, y);
        parent.button(true);
        parent.button(false);
    }
    // A knob dragged 32 canvas units up (a fifth of its range) from its centre, in eight steps
    // with a pause between, as a hand drags it.
    void dragUp(XParent& parent, const qlui::Hit& knob) {
        const int x = static_cast<int>(knob.rect.x + knob.rect.w / 2);
        const int y = static_cast<int>(knob.rect.y + knob.rect.h / 2);
        parent.moveTo(x, y);
        parent.button(true);
        for (int step = 1; step <= 8; ++step) {
            parent.moveTo(x, y - 4 * step);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        parent.button(false);
    }
    void typeKey(XParent& parent, KeySym sym) {
        const KeyCode code = XKeysymToKeycode(parent.display, sym);
        XTestFakeKeyEvent(parent.display, code, True, CurrentTime);
        XTestFakeKeyEvent(parent.display, code, False, CurrentTime);
        XSync(parent.display, False);
    }

    // ---- keys that belong to the host
    // An open editor of either format, as the key tests drive it.
    struct Hosted {
        XParent* parent = nullptr;
        std::function<double()> carve;      // the knob's value as the host reads it
        std::function<int()> gestureEnds;  // the knob's gestures the host has seen end
        std::function<void()> pump;         // the host's regular work (timers, blocks)
    };
    // Key presses of any of `want` the host's window received since the last call (it selects
    // them); every other press received meanwhile is dropped with them.
    static int hostKeys(XParent& parent, std::initializer_list<KeySym> want) {
        XSync(parent.display, False);  // what the server sent before now is in the queue
        int n = 0;
        XEvent ev;
        while (XCheckWindowEvent(parent.display, parent.window, KeyPressMask, &ev)) {
            if (std::find(want.begin(), want.end(), XLookupKeysym(&ev.xkey, 0)) != want.end()) ++n;
        }
        return n;
    }
    static int hostKeys(XParent& parent, KeySym want) { return hostKeys(parent, {want}); }
    void hostTakesTheKeyboard(XParent& parent) {
        XSelectInput(parent.display, parent.window, KeyPressMask);
        XSetInputFocus(parent.display, parent.window, RevertToParent, CurrentTime);
        XSync(parent.display, False);
    }
    void typeWith(XParent& parent, KeySym modifier, KeySym sym) {
        const KeyCode mod = XKeysymToKeycode(parent.display, modifier);
        XTestFakeKeyEvent(parent.display, mod, True, CurrentTime);
        typeKey(parent, sym);
        XTestFakeKeyEvent(parent.display, mod, False, CurrentTime);
        XSync(parent.display, False);
    }
    // The editor's drawing of `state` shows at canvas point (x, y): its controls are known.
    bool shows(XParent& parent, const qlui::PanelState& state, int x, int y) {
        const uint32_t want = pixelOf(state, x, y);
        return eventually([&] { return parent.pixel(x, y) == want; });
    }

    // A preset saved by typing its name: the preset box clicked, "Save as" clicked once the
    // window shows the open menu (the editor finds what a click hits among the controls of the
    // frame it drew last), `keys` and Enter typed once the open field holds the keyboard; the
    // shared preset file holds `name` in the end.
    void saveTypedPreset(XParent& parent, std::initializer_list<KeySym> keys, const std::string& name) {
        const auto box = hitOf(qlui::PanelState{}, Ctrl::PresetBox, -1);
        ASSERT_TRUE(box);
        click(parent, static_cast<int>(box->rect.x + box->rect.w / 2), static_cast<int>(box->rect.y + box->rect.h / 2));
        qlui::PanelState menu;
        menu.presetMenuOpen = true;
        menu.presetCategory = 0;  // "Init" is the current preset
        const auto saveAs = hitOf(menu, Ctrl::PresetSaveAs, -1);
        ASSERT_TRUE(saveAs);
        const int sx = static_cast<int>(saveAs->rect.x + saveAs->rect.w / 2);
        const int sy = static_cast<int>(saveAs->rect.y + saveAs->rect.h / 2);
        ASSERT_NE(pixelOf(menu, sx, sy), pixelOf(qlui::PanelState{}, sx, sy));
        ASSERT_TRUE(shows(parent, menu, sx, sy)) << std::hex << parent.pixel(sx, sy);
        click(parent, sx, sy);
        const Window view = parent.children().at(0);
        EXPECT_TRUE(eventually([&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(parent.display, &focus, &revert);
            return focus == view;
        }));
        for (const KeySym k : keys) typeKey(parent, k);
        typeKey(parent, XK_Return);
        const std::filesystem::path presets = store / "presets.txt";
        EXPECT_TRUE(eventually([&] {
            std::ifstream in(presets);
            std::stringstream all;
            all << in.rdbuf();
            return all.str().find(name) != std::string::npos;
        })) << presets;
    }

    // Changes the editor makes that only the saved state holds (A/B, the Program Change switch,
    // a frozen memory, a preset stepped to, the track name, the editor's size) each mark the
    // host's project at the host's next tick; ticks with nothing new mark nothing. `marks`
    // counts the host's marks, `tick` is one tick of the host's timer.
    void editorChangesMarkTheProject(XParent& parent, const std::function<int()>& marks,
                                     const std::function<void()>& tick) {
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(marks(), 0) << "an editor opened and left alone changes nothing the project keeps";
        // The host's timer ticks until a mark comes after `before` (false if none ever does).
        const auto markedSince = [&](int before) {
            return eventually([&] {
                tick();
                return marks() > before;
            });
        };
        struct Step {
            const char* what;
            Ctrl ctrl;
            int32_t index;
        };
        const Step steps[] = {
            {"A/B switched to B", Ctrl::AbSlot, 1},
            {"Program Change switch off", Ctrl::ProgramChange, 0},
            {"Freeze memory here", Ctrl::FreezeMemory, -1},
            {"the next preset", Ctrl::PresetNext, -1},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const auto hit = hitOf(qlui::PanelState{}, step.ctrl, step.index);
            ASSERT_TRUE(hit);
            const int before = marks();
            click(parent, static_cast<int>(hit->rect.x + hit->rect.w / 2), static_cast<int>(hit->rect.y + hit->rect.h / 2));
            EXPECT_TRUE(markedSince(before));
        }
        {
            SCOPED_TRACE("the track name typed");
            const auto field = hitOf(qlui::PanelState{}, Ctrl::TrackName, -1);
            ASSERT_TRUE(field);
            const int before = marks();
            click(parent, static_cast<int>(field->rect.x + field->rect.w / 2), static_cast<int>(field->rect.y + field->rect.h / 2));
            const Window view = parent.children().at(0);
            EXPECT_TRUE(eventually([&] {
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(parent.display, &focus, &revert);
                return focus == view;
            }));
            for (const KeySym k : {XK_b, XK_a, XK_s, XK_s, XK_Return}) typeKey(parent, k);
            EXPECT_TRUE(markedSince(before));
        }
        {
            // Last: the panel then no longer lies where the hits above are.
            SCOPED_TRACE("the editor's size, by its grip");
            const auto grip = hitOf(qlui::PanelState{}, Ctrl::ResizeGrip, -1);
            ASSERT_TRUE(grip);
            const int before = marks();
            const int gx = static_cast<int>(grip->rect.x + grip->rect.w / 2);
            const int gy = static_cast<int>(grip->rect.y + grip->rect.h / 2);
            parent.moveTo(gx, gy);
            parent.button(true);
            for (int step = 1; step <= 8; ++step) {
                parent.moveTo(gx + 30 * step, gy);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a hand's pace
            }
            // The host's window follows the hand (960 + 240 pixels at this screen's scale of 1)
            // before the release, so whatever the editor then sees of it, the one size it keeps
            // is the grip's, and nothing changes after the mark below.
            parent.resize(1200, 825);
            parent.button(false);
            // The size is kept on the release, so the view's size (the drag's, before the release
            // is taken in) tells nothing: the mark itself is waited for, as above.
            EXPECT_TRUE(markedSince(before));
        }
        const int after = marks();
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(marks(), after) << "marked again with nothing new";
    }

    // Over the editor the keys are the host's while its window holds the keyboard; they are the
    // editor's while it holds it: given by the host (Ctrl+Z undoes) or taken by an open text
    // field (text and Enter), and the keyboard goes back to the host's window after the field.
    void keysBelongToTheHostUnlessTheEditorHoldsTheKeyboard(Hosted& e) {
        XParent& parent = *e.parent;
        const Window view = parent.children().at(0);
        hostTakesTheKeyboard(parent);
        const auto knob = hitOf(qlui::PanelState{}, Ctrl::Param, kCarveId);
        ASSERT_TRUE(knob);

        // The pointer rests over the editor: a space goes to the host's window.
        parent.moveTo(480, 300);
        typeKey(parent, XK_space);
        int spaces = 0;
        EXPECT_TRUE(eventually([&] { return (spaces += hostKeys(parent, XK_space)) == 1; })) << spaces;

        // One undo step: a knob drag.
        const double before = e.carve();
        const int ends = e.gestureEnds();
        dragUp(parent, *knob);
        // The value moves with every motion the editor has yet to take in: it is the drag's
        // last once the gesture's end has reached the host.
        EXPECT_TRUE(eventually([&] {
            e.pump();
            return e.gestureEnds() > ends;
        }));
        EXPECT_EQ(e.gestureEnds(), ends + 1);
        const double dragged = e.carve();
        EXPECT_GT(dragged, before + 1e-6);
        // With the host's window holding the keyboard, Ctrl+Z is the host's.
        typeWith(parent, XK_Control_L, XK_z);
        int zs = 0;
        EXPECT_TRUE(eventually([&] { return (zs += hostKeys(parent, XK_z)) == 1; })) << zs;
        for (int i = 0; i < 10; ++i) e.pump();
        EXPECT_EQ(e.carve(), dragged) << "the editor undid a key that was the host's";

        // The host gives the editor the keyboard: Ctrl+Z undoes the drag.
        XSetInputFocus(parent.display, view, RevertToParent, CurrentTime);
        XSync(parent.display, False);
        // The editor saw its focus come once its window selects key presses.
        EXPECT_TRUE(eventually([&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(parent.display, view, &a) && (a.all_event_masks & KeyPressMask) != 0;
        }));
        typeWith(parent, XK_Control_L, XK_z);
        EXPECT_TRUE(eventually([&] {
            e.pump();
            return std::abs(e.carve() - before) < 1e-6;
        })) << e.carve() << " after undo, " << before << " before the drag";
        EXPECT_EQ(hostKeys(parent, XK_z), 0);
        hostTakesTheKeyboard(parent);

        // A text field takes the keyboard: the typed name and Enter reach it, none of it the host.
        ASSERT_NO_FATAL_FAILURE(
            saveTypedPreset(parent, {XK_n, XK_i, XK_g, XK_h, XK_t, XK_space, XK_p, XK_a, XK_d}, "night pad"));
        // One look at the host's queue for all of them: a look for one key drops the others.
        EXPECT_EQ(hostKeys(parent, {XK_n, XK_i, XK_g, XK_h, XK_t, XK_space, XK_p, XK_a, XK_d, XK_Return}), 0)
            << "a key typed into the field reached the host";

        // The field closed: the keyboard is the host's window's again.
        Window focus = 0;
        int revert = 0;
        EXPECT_TRUE(eventually([&] {
            XGetInputFocus(parent.display, &focus, &revert);
            return focus == parent.window;
        })) << std::hex << focus;
        parent.moveTo(480, 300);
        typeKey(parent, XK_space);
        spaces = 0;
        EXPECT_TRUE(eventually([&] { return (spaces += hostKeys(parent, XK_space)) == 1; })) << spaces;

        XSetInputFocus(parent.display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSelectInput(parent.display, parent.window, NoEventMask);
        XSync(parent.display, False);
    }
};

TEST_F(EditorInHost, AKnobDragIsOneGestureTheHostSees) {
    const auto editor = openVst3Editor();
    ASSERT_TRUE(editor);
    e2e::Player& p = editor->player;
    XParent& parent = editor->parent;

    const auto knob = hitOf(qlui::PanelState{}, Ctrl::Param, kCarveId);
    ASSERT_TRUE(knob && knob->drag);
    const double before = p.inst->controller()->getParamNormalized(kCarveId);
    dragUp(parent, *knob);
    // The gesture reaches the host on its main thread, from the frame's run loop.
    std::vector<qhost::ComponentHandler::Call> calls;
    EXPECT_TRUE(eventually([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        editor->frame.runLoop().fireTimers();
        calls = p.inst->handler().calls();
        return !calls.empty() && calls.back().kind == 'e';
    }));
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, 'b');
    EXPECT_EQ(calls.front().id, kCarveId);
    EXPECT_EQ(calls.back().id, kCarveId);
    for (size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].kind, 'p');
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.kind == 'b'; }), 1);
    EXPECT_NEAR(calls[calls.size() - 2].value, before + 0.2, 0.02);
    EXPECT_NEAR(p.inst->controller()->getParamNormalized(kCarveId), before + 0.2, 0.02);
}

TEST_F(EditorInHost, AClickOnAKeySoundsInTheNextBlocks) {
    const auto editor = openVst3Editor();
    ASSERT_TRUE(editor);
    e2e::Player& p = editor->player;
    XParent& parent = editor->parent;
    p.render(2048, 512);
    ASSERT_LT(p.energy(0), 1e-12) << "silence before the click";

    const auto key = hitOf(qlui::PanelState{}, Ctrl::Key, 60);
    ASSERT_TRUE(key);
    parent.moveTo(static_cast<int>(key->rect.x + key->rect.w / 2), static_cast<int>(key->rect.y + key->rect.h * 0.3f));
    parent.button(true);
    EXPECT_TRUE(eventually([&] {
        p.render(512, 512);
        return p.energy(0) > 1e-6;
    }));
    parent.button(false);
}

TEST_F(EditorInHost, APresetNameTypedInTheMenuIsSaved) {
    const auto editor = openVst3Editor();
    ASSERT_TRUE(editor);
    saveTypedPreset(editor->parent, {XK_d, XK_u, XK_s, XK_k, XK_space, XK_p, XK_a, XK_d}, "dusk pad");
}

// The CLAP module's editor: gestures and values leave with the blocks the host processes.
TEST_F(EditorInHost, ClapKnobDragLeavesAsOneGestureAndKeysSound) {
    const auto editor = openClapEditor();
    ASSERT_TRUE(editor);
    quillimore::host::ClapInstance* inst = editor->inst.get();
    XParent& parent = editor->parent;

    quillimore::host::ClapEventList none;
    const auto block = [&] { ASSERT_EQ(inst->process(512, none), CLAP_PROCESS_CONTINUE); };
    block();
    inst->outEvents().clear();
    const auto knob = hitOf(qlui::PanelState{}, Ctrl::Param, kCarveId);
    ASSERT_TRUE(knob);
    dragUp(parent, *knob);
    EXPECT_TRUE(eventually([&] {
        block();
        const auto& r = inst->outEvents().records();
        return !r.empty() && r.back().type == CLAP_EVENT_PARAM_GESTURE_END;
    }));
    const auto records = inst->outEvents().records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(records.front().paramId, kCarveId);
    for (size_t i = 1; i + 1 < records.size(); ++i) {
        EXPECT_EQ(records[i].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(records[i].paramId, kCarveId);
    }
    EXPECT_EQ(records.back().paramId, kCarveId);

    // A key clicked on the strip sounds in the blocks that follow.
    const auto key = hitOf(qlui::PanelState{}, Ctrl::Key, 64);
    ASSERT_TRUE(key);
    parent.moveTo(static_cast<int>(key->rect.x + key->rect.w / 2), static_cast<int>(key->rect.y + key->rect.h * 0.3f));
    parent.button(true);
    EXPECT_TRUE(eventually([&] {
        block();
        double e = 0;
        for (double v : inst->output(0, 0)) e += v * v;
        return e > 1e-6;
    }));
    parent.button(false);
}

TEST_F(EditorInHost, Vst3EditorChangesOutsideTheParametersMarkTheProject) {
    const auto editor = openVst3Editor();
    ASSERT_TRUE(editor);
    editorChangesMarkTheProject(
        editor->parent, [&] { return editor->player.inst->handler().count('d'); },
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            editor->frame.runLoop().fireTimers();
        });
}

TEST_F(EditorInHost, ClapEditorChangesOutsideTheParametersMarkTheProject) {
    const auto editor = openClapEditor();
    ASSERT_TRUE(editor);
    quillimore::host::ClapInstance* inst = editor->inst.get();
    editorChangesMarkTheProject(
        editor->parent, [&] { return static_cast<int>(inst->dirtyMarks()); },
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            inst->fireTimers();
        });
    EXPECT_FALSE(inst->calledOffMainThread());
}

TEST_F(EditorInHost, Vst3KeysBelongToTheHostUnlessTheEditorHoldsTheKeyboard) {
    const auto editor = openVst3Editor();
    ASSERT_TRUE(editor);
    Hosted e;
    e.parent = &editor->parent;
    e.carve = [&] { return editor->player.inst->controller()->getParamNormalized(kCarveId); };
    e.gestureEnds = [&] {
        const auto calls = editor->player.inst->handler().calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [](const auto& c) { return c.kind == 'e' && c.id == kCarveId; }));
    };
    e.pump = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        editor->frame.runLoop().fireTimers();
    };
    keysBelongToTheHostUnlessTheEditorHoldsTheKeyboard(e);
}

TEST_F(EditorInHost, ClapKeysBelongToTheHostUnlessTheEditorHoldsTheKeyboard) {
    const auto editor = openClapEditor();
    ASSERT_TRUE(editor);
    quillimore::host::ClapInstance* inst = editor->inst.get();
    quillimore::host::ClapEventList none;
    Hosted e;
    e.parent = &editor->parent;
    e.carve = [&] { return inst->paramValue(kCarveId).value_or(-1); };
    e.gestureEnds = [&] {
        const auto& r = inst->outEvents().records();
        return static_cast<int>(std::count_if(r.begin(), r.end(), [](const auto& c) {
            return c.type == CLAP_EVENT_PARAM_GESTURE_END && c.paramId == kCarveId;
        }));
    };
    e.pump = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        inst->process(512, none);
    };
    keysBelongToTheHostUnlessTheEditorHoldsTheKeyboard(e);
}

}  // namespace
