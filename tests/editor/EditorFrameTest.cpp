// The editor's frame step without a window: the panel's fit into the window, a drawn frame's
// hits, and the double-click rule of the event function.
#include <gtest/gtest.h>

#include "tests/editor/EditorFixture.h"

namespace quillimore::test {
namespace {

TEST(PanelFit, ScaleAndOffsetsLetterboxThePanel) {
    struct Case {
        float w, h, scale, ox, oy;
    } cases[] = {
        {960, 660, 1, 0, 0},
        {1920, 660, 1, 480, 0},
        {960, 1320, 1, 0, 330},
        {1920, 1320, 2, 0, 0},
        {480, 330, 0.5f, 0, 0},
        {1000, 660, 1, 20, 0},
    };
    for (const Case& c : cases) {
        const PanelFit f = fitPanel(c.w, c.h);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(f.offsetX, c.ox) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(f.offsetY, c.oy) << c.w << "x" << c.h;
    }
}

class EditorFrame : public EditorFixture {};

TEST_F(EditorFrame, AFrameFillsTheHitMapAndKeepsTheFitForInput) {
    QuillimoreUI& ui = makeEditor();
    ui.drawWidth = 1920;
    ui.drawHeight = 660;
    ASSERT_TRUE(ui.renderFrame());
    EXPECT_FLOAT_EQ(ui.scale, 1);
    EXPECT_FLOAT_EQ(ui.offsetX, 480);
    bool grip = false;
    for (const qlui::Hit& h : ui.hitMap.items) grip = grip || h.ctrl == QuillimoreUI::Ctrl::ResizeGrip;
    EXPECT_TRUE(grip);
    EXPECT_GT(ui.hitMap.items.size(), 29u);  // at least every parameter's control
}

// The window is sent only what a frame changed: an unchanged pass sends nothing.
TEST_F(EditorFrame, AFrameIsMarkedChangedOnlyWhenItDrewSomethingNew) {
    QuillimoreUI& ui = makeEditor();
    ASSERT_TRUE(ui.renderFrame());
    EXPECT_TRUE(ui.frameChanged);
    ASSERT_TRUE(ui.renderFrame());
    EXPECT_FALSE(ui.frameChanged);
    ui.heldNote = 60;
    ui.heldPressure = 0.5f;
    ASSERT_TRUE(ui.renderFrame());
    EXPECT_TRUE(ui.frameChanged);
}

TEST_F(EditorFrame, NothingIsDrawnIntoASliverOrWithoutAPlugin) {
    QuillimoreUI& ui = makeEditor();
    for (auto [w, h] : {std::pair{1.0f, 660.0f}, std::pair{960.0f, 1.0f}}) {
        ui.drawWidth = w;
        ui.drawHeight = h;
        EXPECT_FALSE(ui.renderFrame()) << w << "x" << h;
    }
    QuillimoreUI detached;
    EXPECT_FALSE(detached.renderFrame());
}

// Presses go through the event function, so the rule is the one a window's events meet.
class DoubleClick : public EditorFixture {
protected:
    // The double-click flag of each press, seen by a probe in place of onPress: the flag is
    // what lastClickWasRecent answered.
    bool press(QuillimoreUI& ui, uint32_t ms, double x, double y) {
        const uint32_t before = ui.lastClickMs;
        window::Event e;
        e.kind = window::Event::kButtonPress;
        e.button = 1;
        e.time = ms;
        e.x = x;
        e.y = y;
        QuillimoreUI_onEvent(&ui, e);
        // A double click clears the memory; a single click stores its own time.
        return before != 0 && ui.lastClickMs == 0;
    }
};

TEST_F(DoubleClick, TimeAndDistanceDecide) {
    struct Case {
        uint32_t dt;
        double dx, dy;
        bool twice;
    } cases[] = {
        {399, 5, 5, true}, {400, 0, 0, false}, {0, 6, 0, false}, {0, 0, 6, false},
        {0, -5, -5, true}, {399, 0, -6, false},
    };
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        ASSERT_FALSE(press(ui, 1000, 100, 100));
        EXPECT_EQ(press(ui, 1000 + c.dt, 100 + c.dx, 100 + c.dy), c.twice) << c.dt << " ms, " << c.dx << "," << c.dy;
    }
}

TEST_F(DoubleClick, AThirdPressStartsANewPairAndTheClockMayWrap) {
    QuillimoreUI& ui = makeEditor();
    EXPECT_FALSE(press(ui, 0xFFFFFF00u, 10, 10));
    EXPECT_TRUE(press(ui, 0x00000010u, 10, 10));  // 272 ms later, across the wrap
    EXPECT_FALSE(press(ui, 0x00000020u, 10, 10));
    EXPECT_TRUE(press(ui, 0x00000030u, 10, 10));
}

TEST_F(DoubleClick, PressesDuringADragAreDroppedAndLeaveTheMemory) {
    struct Busy {
        const char* what;
        void (*set)(QuillimoreUI&);
    } busy[] = {
        {"parameter drag", [](QuillimoreUI& u) { u.dragging = true; }},
        {"held key", [](QuillimoreUI& u) { u.heldNote = 60; }},
        {"grip resize", [](QuillimoreUI& u) { u.resizing = true; }},
    };
    for (const Busy& b : busy) {
        QuillimoreUI& ui = makeEditor();
        press(ui, 1000, 10, 10);
        b.set(ui);
        press(ui, 1100, 10, 10);
        EXPECT_EQ(ui.lastClickMs, 1000u) << b.what;
    }
}

TEST_F(DoubleClick, OnlyTheFirstButtonPresses) {
    QuillimoreUI& ui = makeEditor();
    window::Event e;
    e.kind = window::Event::kButtonPress;
    e.button = 3;
    e.time = 500;
    QuillimoreUI_onEvent(&ui, e);
    EXPECT_EQ(ui.lastClickMs, 0u);
}

}  // namespace
}  // namespace quillimore::test
