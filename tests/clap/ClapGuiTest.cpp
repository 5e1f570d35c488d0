// The gui extension: X11 embedded only, the size rule, opening and closing the editor, and
// the editor's gestures and resize requests reaching the host.
#include <chrono>
#include <thread>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

class ClapGui : public ClapInstanceTest {
 protected:
  // Looks the gui extension up again on every call instead of caching it; only EmbeddedX11Only
  // asserts that it is present.
  const clap_plugin_gui* gui() { return inst_->extension<clap_plugin_gui>(CLAP_EXT_GUI); }
  // The editor opens only in this order: create with embedded X11, then set_parent. A failed
  // ASSERT here returns only from this helper, so the calling test keeps running with the failure
  // recorded.
  void openEditor() {
    ASSERT_TRUE(gui()->create(inst_->plugin(), CLAP_WINDOW_API_X11, false));
    clap_window w{};
    w.api = CLAP_WINDOW_API_X11;
    // The handle is only passed along to set_parent; no X11 call in this file uses it.
    w.x11 = 0x1234;
    // Attaching the parent is what opens the editor: right after this the probe reports one open
    // and editorOpen 1.
    ASSERT_TRUE(gui()->set_parent(inst_->plugin(), &w));
  }
};

TEST_F(ClapGui, EmbeddedX11Only) {
  ASSERT_NE(gui(), nullptr);
  EXPECT_TRUE(gui()->is_api_supported(inst_->plugin(), "x11", false));
  // The same API asked for as a floating window is refused, because only embedding is supported.
  EXPECT_FALSE(gui()->is_api_supported(inst_->plugin(), "x11", true));
  EXPECT_FALSE(gui()->is_api_supported(inst_->plugin(), "cocoa", false));
  // A null API name gives false rather than a crash.
  EXPECT_FALSE(gui()->is_api_supported(inst_->plugin(), nullptr, false));
  const char* api = nullptr;
  // Starts as true so that the later EXPECT_FALSE shows the plug-in really wrote the flag.
  bool floating = true;
  ASSERT_TRUE(gui()->get_preferred_api(inst_->plugin(), &api, &floating));
  EXPECT_STREQ(api, "x11");
  EXPECT_FALSE(floating);
  // create refuses exactly what is_api_supported refused: floating X11 and any other API.
  EXPECT_FALSE(gui()->create(inst_->plugin(), "x11", true));
  EXPECT_FALSE(gui()->create(inst_->plugin(), "win32", false));
}

TEST_F(ClapGui, SizesFollowThePanelRule) {
  ASSERT_TRUE(gui()->create(inst_->plugin(), "x11", false));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui()->get_size(inst_->plugin(), &w, &h));
  // The default size, and the panel ratio that every adjusted size keeps, is 960 x 660.
  EXPECT_EQ(w, 960u);
  EXPECT_EQ(h, 660u);
  EXPECT_TRUE(gui()->can_resize(inst_->plugin()));
  clap_gui_resize_hints hints{};
  ASSERT_TRUE(gui()->get_resize_hints(inst_->plugin(), &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically);
  EXPECT_TRUE(hints.preserve_aspect_ratio);
  // Compares the ratios by cross-multiplying, so no division rounds: w/h equals 960/660 exactly
  // when w*660 equals h*960.
  EXPECT_EQ(hints.aspect_ratio_width * 660, hints.aspect_ratio_height * 960);
  // The cases fit a rule that keeps the width and derives the height (1200 x 800 gives
  // 1200*660/960 = 825), then clamps the pair between 672 x 462 (0.7 of 960 x 660) and 3072 x 2112
  // (3.2 of it). 500 x 900 and 0 x 0 land on the minimum; 4000 x 100 and UINT32_MAX x 5 land on
  // the maximum.
  const struct {
    std::uint32_t w, h, wantW, wantH;
  } cases[] = {{500, 900, 672, 462},   {960, 660, 960, 660},   {1200, 800, 1200, 825},
               {4000, 100, 3072, 2112}, {0, 0, 672, 462},       {UINT32_MAX, 5, 3072, 2112}};
  for (const auto& c : cases) {
    std::uint32_t aw = c.w, ah = c.h;
    // adjust_size rewrites both values in place and succeeds for every case, even zero and
    // UINT32_MAX.
    ASSERT_TRUE(gui()->adjust_size(inst_->plugin(), &aw, &ah));
    // Streaming the requested size names the case that failed.
    EXPECT_EQ(aw, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(ah, c.wantH) << c.w << "x" << c.h;
  }
  // A size that adjust_size would change is refused. The adjusted 1200 x 825 is accepted, and
  // get_size then reports it.
  EXPECT_FALSE(gui()->set_size(inst_->plugin(), 1200, 800));
  EXPECT_TRUE(gui()->set_size(inst_->plugin(), 1200, 825));
  ASSERT_TRUE(gui()->get_size(inst_->plugin(), &w, &h));
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(h, 825u);
}

TEST_F(ClapGui, OpenHideShowDestroyOpenAndCloseTheEditor) {
  // show cannot open anything before set_parent has given the editor a window.
  EXPECT_FALSE(gui()->show(inst_->plugin())) << "no parent yet";
  openEditor();
  Probe p = readProbe(*inst_);
  EXPECT_EQ(p.opens, 1u);
  EXPECT_EQ(p.editorOpen, 1u);
  // hide closes the editor: closes becomes 1 and editorOpen becomes 0.
  ASSERT_TRUE(gui()->hide(inst_->plugin()));
  p = readProbe(*inst_);
  EXPECT_EQ(p.closes, 1u);
  EXPECT_EQ(p.editorOpen, 0u);
  ASSERT_TRUE(gui()->show(inst_->plugin()));
  // The second show finds the editor already open, so opens stays at 2 rather than 3.
  ASSERT_TRUE(gui()->show(inst_->plugin()));
  p = readProbe(*inst_);
  EXPECT_EQ(p.opens, 2u) << "showing an open editor opens nothing more";
  // destroy closes the editor that show reopened, which brings closes to 2.
  gui()->destroy(inst_->plugin());
  p = readProbe(*inst_);
  EXPECT_EQ(p.closes, 2u);
  EXPECT_EQ(p.editorOpen, 0u);
}

TEST_F(ClapGui, DestroyingTheInstanceClosesAnOpenEditor) {
  openEditor();
  // openEditorsInModule counts editors across the whole module, not just this instance.
  ASSERT_EQ(readProbe(*inst_).openEditorsInModule, 1u);
  inst_.reset();  // must close the editor, join its thread and not crash
  // A fresh instance reads the same module-wide counter, so a leftover editor from the destroyed
  // instance would still show as 1.
  inst_ = makeInstance();
  ASSERT_NE(inst_, nullptr);
  EXPECT_EQ(readProbe(*inst_).openEditorsInModule, 0u) << "the destroyed instance left its editor open";
}

// The test plug-in's editor thread makes one gesture on Gain (to 25 %) and asks for 1200 x 825.
TEST_F(ClapGui, EditorGesturesReachTheHostInProcess) {
  // The instance is activated so that process can run and carry the editor's queued edits out.
  start();
  openEditor();
  // The input list is empty, so every output event comes from the editor thread's gesture.
  host::ClapEventList none;
  inst_->process(16, none);
  const auto& out = inst_->outEvents().records();
  // The single gesture arrives as exactly three events: begin, value, end.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out[1].type, CLAP_EVENT_PARAM_VALUE);
  // 25 % arrives as 25.0, not as a normalised 0.25.
  EXPECT_EQ(out[1].value, 25.0) << "values go out in plain units";
  EXPECT_EQ(out[2].type, CLAP_EVENT_PARAM_GESTURE_END);
  // All three events belong to parameter 0, Gain.
  for (const auto& r : out) EXPECT_EQ(r.paramId, 0u);
  // The resize request goes to the host from the main thread, on the next tick.
  std::uint32_t w = 0, h = 0;
  // process alone sends no resize request: that request waits for the main-thread tick.
  EXPECT_FALSE(inst_->lastResizeRequest(&w, &h));
  // fireTimers runs the host's timer on this thread, which the host treats as its main thread.
  inst_->fireTimers();
  ASSERT_TRUE(inst_->lastResizeRequest(&w, &h));
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(h, 825u);
  // No host function was called from the editor thread or any other thread but the main one.
  EXPECT_FALSE(inst_->calledOffMainThread());
}

// A host may keep a plug-in processing while its own engine calls nothing (its audio stopped or
// not connected): the editor's size request still reaches it, on its main thread.
TEST_F(ClapGui, AResizeRequestReachesAProcessingHostThatCallsNoProcess) {
  start();
  openEditor();
  // Only the timer fires here, with no process call in between, and it alone delivers the resize
  // request.
  inst_->fireTimers();
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(inst_->lastResizeRequest(&w, &h));
  EXPECT_EQ(w, 1200u);
  EXPECT_EQ(h, 825u);
  EXPECT_FALSE(inst_->calledOffMainThread());
  // The instance is active, so no flush is requested; compare WhileInactiveTheHostIsAskedToFlush,
  // where one is.
  EXPECT_EQ(inst_->flushRequests(), 0u) << "the gestures still wait for a process call";
}

TEST_F(ClapGui, AFullHostQueueKeepsEditsInOrderForTheNextCall) {
  start();
  openEditor();
  host::ClapEventList none;
  // A host queue that takes one event lets only the gesture begin through on this call.
  inst_->outEvents().setCapacity(1);
  inst_->process(16, none);
  ASSERT_EQ(inst_->outEvents().records().size(), 1u);
  // With the limit lifted, the next process call delivers what was held back. The order begin,
  // value, end must survive the split.
  inst_->outEvents().setCapacity(SIZE_MAX);
  inst_->process(16, none);
  const auto& out = inst_->outEvents().records();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out[1].type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out[2].type, CLAP_EVENT_PARAM_GESTURE_END);
}

// The instance is never started, so no process call will come to carry the editor's edits.
TEST_F(ClapGui, WhileInactiveTheHostIsAskedToFlush) {
  openEditor();
  EXPECT_EQ(inst_->flushRequests(), 0u);
  // Waits 25 ms so that the next idle tick is due when the timer fires.
  std::this_thread::sleep_for(std::chrono::milliseconds(25));  // the next tick is due
  inst_->fireTimers();
  // The tick asks the host for at least one params flush, so that the queued edits can go out.
  EXPECT_GE(inst_->flushRequests(), 1u);
  host::ClapEventList none;
  // flushParams on the main thread writes the queued gesture into the output events, as process
  // would.
  inst_->flushParams(none);
  const auto& out = inst_->outEvents().records();
  ASSERT_EQ(out.size(), 3u);
  // out[1] is the value event, again 25.0 in plain units.
  EXPECT_EQ(out[1].value, 25.0);
}

}  // namespace
}  // namespace quillimore::test
