// QuillimoreUI: the editor window of one plug-in instance: its own thread, a child window in the
// host's window, the 60 Hz frame loop that draws the panel, and the input and sizing logic.
//
// Threads: [main-thread] the host's thread that opens and closes the editor; [editor-thread]
// the editor's own thread, which makes and frees the window and touches every member below
// `plugin` in the table. `running` is the only handshake between the two.
//
// The logic (state building, gestures, text editing, sizing arithmetic) does not need a window:
// `attachHeadless` makes an editor for a plug-in without a thread or window, so tests drive
// buildState, the event function and the input handlers directly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/SizeAgreement.h"
#include "panel/HitMap.h"
#include "panel/PanelFonts.h"
#include "panel/PanelState.h"
#include "window/Event.h"
#include "window/View.h"

namespace qlui {
class PanelRenderer;
}

namespace quillimore {

class Quillimore;

namespace window {
class Connection;
class View;
}  // namespace window

struct EditorSetup;  // the set-up handshake between Open and the editor thread

class QuillimoreUI {
public:
    using Ctrl = qlui::PanelState::Ctrl;

    // The editor thread's argument.
    struct InitData {
        unsigned long parent = 0;  // the host's X11 window id (0: a top-level window, tests only)
        int32_t width = 0, height = 0;  // panel units
        float hostScale = 0;            // the host's scale, 0 while it gave none
    };

    QuillimoreUI() = default;
    ~QuillimoreUI();
    QuillimoreUI(const QuillimoreUI&) = delete;
    QuillimoreUI& operator=(const QuillimoreUI&) = delete;

    // ---- life cycle ([main-thread])
    // Starts the editor thread and waits (at most 2 s in all) for its set-up; width × height in
    // panel units, the window is made at that times the host's scale, else the screen's. True
    // when the window exists; false when it could not be made in time (no display, no
    // connection, no window, a server that does not answer): the thread has then ended or been
    // let go, and the caller deletes the object. Once per object.
    bool Open(unsigned long parent, int width, int height, Quillimore& plug);
    // Stops the editor thread and joins it; the thread gave back the focus and freed its window.
    // May be called more than once.
    void Close();
    // Tests: an editor for `plug` without a thread or window. The drawing context is made at once
    // (a frame draws into memory only), `plugin` is set and `running` stays false.
    void attachHeadless(Quillimore& plug);
    // Joins the threads that Open let go while they were still connecting and that have ended
    // since; the number still connecting. (Open does this itself; tests ask.)
    static size_t reapLetGoThreads();

    // ---- the editor thread ([editor-thread])
    // Catches every exception: one in the loop stops the editor, frees its window and is
    // reported (the failure report).
    void threadFunc(InitData data, std::shared_ptr<EditorSetup> handshake);
    // Without a thread (benchmarks): makes the connection and the view as the thread does and
    // shows it; false (with nothing left made) on failure. width × height as for Open.
    bool setup(unsigned long parent, int width, int height);
    // Takes a connection and a view made for this editor, and shows the view.
    void adopt(std::unique_ptr<window::Connection> connection, std::unique_ptr<window::View> made);
    // After an exception on the editor thread: the loop stops, a gesture or held key under way
    // ends, and the failure is reported.
    void stopAfterFailure(const std::string& what);
    static void reportFailure(const std::string& what);
    // Frees the view, then the connection, each only when present.
    void teardown();
    // One pass of the frame loop: follow the parent's size, map the view when unmapped, wait for
    // events at most `timeout` seconds and handle them, draw a frame.
    void tick(double timeout);
    // The drawing context comes (the window's image can be made) and goes.
    void realise();
    void unrealise();
    // Draws one frame into the drawing context and shows what changed in the window.
    void render();
    // The drawing part of render: scale and offsets from drawWidth × drawHeight, the held key's
    // time, the state built and drawn (hitMap refilled). False when nothing could be drawn (no
    // drawing context, no plug-in, a drawing area under 2 pixels).
    bool renderFrame();
    // The double-click rule; updates the click memory. [editor-thread]
    bool lastClickWasRecent(uint32_t ms, float x, float y);

    // ---- panel state (QuillimoreUIState.cpp)
    void buildState(qlui::PanelState& state);

    // ---- pointer input and gestures (QuillimoreUIPointer.cpp); x, y are window pixels
    void onPress(float x, float y, bool doubleClick);
    void onRelease();
    void onMotion(float x, float y);
    void onDrag(float x, float y, bool fine);
    void keyPress(int32_t note, float fraction);
    void keyDragPressure(float y);
    void setParamFromUI(int32_t param, float normalised);
    void stepPreset(int32_t delta);
    void recallAbsPreset(int32_t index);

    // ---- text fields and keys (QuillimoreUIKeys.cpp)
    // key: a window::KeyCode or a character; mods: window::Modifier bits. True when used.
    bool onKey(uint32_t key, uint32_t mods);
    void onText(const char* utf8);
    void beginFieldEdit(int32_t kind, const std::string& text);
    void endFieldEdit(bool commit);
    void grabKeyboard();
    void releaseKeyboard();

    // ---- window sizing (QuillimoreUISizing.cpp)
    void followParentSize();
    // After the parent (pw × ph) and the view (cw × ch) sizes were read and the view resized to
    // the parent: the surface and drawing sizes.
    void applySurfaceSize(int32_t pw, int32_t ph, int32_t cw, int32_t ch);
    void externalSizeTick(int32_t w, int32_t h);
    // Does what the size agreement decided: keeps the saved size, tells the framework the host
    // window's size, asks the host.
    void applySizeSteps(const SizeAgreement::Steps& steps);
    // The resize grip: its press (from onPress), its drags (onDrag while `resizing`), its release,
    // which asks the host once for the size the drag chose.
    void gripPress(float x);
    void gripDrag(float x);
    void gripRelease();

    // ---- editor files (QuillimoreUIFiles.cpp)
    // Once per editor: remembers that the welcome card or the tour has been closed.
    void markTourSeen();

    // ---- members, in this order (defaults as constructed)
    window::Connection* world = nullptr;  // [editor-thread] the private X connection; setup makes
    window::View* view = nullptr;         // [editor-thread] the child window; setup makes
    qlui::PanelRenderer* vg = nullptr;    // [editor-thread] the drawing context; realise makes
    qlui::PanelFonts fonts;               // set on realise
    std::atomic<bool> running{false};     // the loop keeps going while set
    std::thread thread;                   // the editor thread
    Quillimore* plugin = nullptr;         // the owning instance; null after Close
    qlui::HitMap hitMap;                  // the controls of the last drawn frame
    Ctrl hoverCtrl = Ctrl::NoElement;
    int32_t hoverIndex = -1;
    bool dragging = false;
    int32_t dragParam = -1;
    bool dragHorizontal = false;
    float dragLength = 160;
    float dragStartX = 0;
    float dragStartY = 0;
    float dragStartValue = 0;
    int32_t heldNote = -1;
    float heldPressure = 0;
    float heldTime = 0;
    int32_t selectedPc = 0;
    bool clearArmed = false;
    int32_t hintLanguage = 0;
    bool hintLanguageChosen = false;
    bool firstRunChecked = false;
    bool firstRunDone = false;
    bool tourChecked = false;
    bool tourDone = false;
    bool tourVisible = false;
    int32_t tourStep = -1;
    bool tourLong = false;
    bool sympathyRaised = false;
    bool presetMenuOpen = false;
    int32_t presetCategory = 1;
    bool memoryMenuOpen = false;
    int32_t memoryDeleteArmed = -1;
    std::string memoryDeleteName;
    bool bodyMenuOpen = false;
    int32_t seenRecallCount = 0;
    int32_t flashFrames = 0;
    std::string fieldText;  // UTF-8
    int32_t fieldCaret = 0;
    int32_t fieldAnchor = 0;
    int32_t fieldKind = qlui::PanelState::kNone;
    int32_t renameRow = -1;
    int32_t presetDeleteArmed = -1;
    std::string presetDeleteName;
    int32_t blinkFrames = 0;
    // X focus is per window: whether the view holds the keyboard focus it took (grabKeyboard),
    // so releaseKeyboard and the end of the loop give it back.
    bool focusTaken = false;
    float drawWidth = 960;
    float drawHeight = 660;
    float surfaceWidth = 960;
    float surfaceHeight = 660;
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
    bool resizing = false;
    float gripStartX = 0;
    float gripStartScale = 1;
    int32_t gripWidth = 0;
    int32_t gripHeight = 0;
    bool gripMoved = false;  // the drag changed the size by more than the grip's dead band
    int32_t seenParentWidth = 0;
    int32_t seenParentHeight = 0;
    int32_t stableFrames = 0;
    SizeAgreement sizes;  // what has been asked of the host and what its answers showed
    uint32_t hostSaidSeen = 0;  // the host's said sizes compared so far (PluginBase's count)
    uint32_t lastClickMs = 0;
    float lastClickX = -1e9f;
    float lastClickY = -1e9f;

    // ---- window-layer state of the editor thread
    bool fullBlit = true;   // the next frame sends the whole window (exposed, resized, moved)
    bool frameChanged = false;  // the last renderFrame drew something new into the buffer
    // One record and one box list kept from frame to frame: buildState resets the record but keeps
    // its text and list storage, so a steady frame allocates nothing.
    qlui::PanelState frameState;
    std::vector<window::Box> frameBoxes;

private:
    std::shared_ptr<EditorSetup> setup_;  // [main-thread] the handshake of Open
};

// The event function: hands one window event to the render step or the input handlers.
// [editor-thread] Returns false only when the event failed (a realise that could not be done).
bool QuillimoreUI_onEvent(QuillimoreUI* ui, const window::Event& event);

// The panel's fit into a drawing area of w × h pixels: scale and the offsets of its origin.
struct PanelFit {
    float scale = 1, offsetX = 0, offsetY = 0;
};
PanelFit fitPanel(float w, float h);

}  // namespace quillimore
