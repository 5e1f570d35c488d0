// The editor's sizing arithmetic without a window: the size follower's phases, the resize grip,
// and the fit into a parent smaller than the view.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/editor/EditorFixture.h"

namespace quillimore::test {
namespace {

class EditorSizing : public EditorFixture {
protected:
    // The sizes the plug-in asked the host for, oldest first; the queue is emptied.
    static std::vector<std::pair<int, int>> resizeRequests(Quillimore& p) {
        std::vector<std::pair<int, int>> out;
        iplug::EditorRequest r;
        while (p.editorRequests().pop(r)) {
            if (r.kind == iplug::EditorRequest::kResize) out.emplace_back(r.width, r.height);
        }
        return out;
    }
    // `passes` loop passes that each see the parent at w × h.
    static void passes(QuillimoreUI& ui, int passes, int w, int h) {
        for (int i = 0; i < passes; ++i) ui.externalSizeTick(w, h);
    }
    using Sizes = std::vector<std::pair<int, int>>;
};

TEST_F(EditorSizing, TheSavedSizeIsAskedForOnceAfterThirtyStablePasses) {
    QuillimoreUI& ui = makeEditor();
    Quillimore& p = *ui.plugin;
    p.editorWidth.store(1200);
    p.editorHeight.store(825);
    passes(ui, 30, 960, 660);  // the first pass only notices the size
    EXPECT_TRUE(resizeRequests(p).empty());
    EXPECT_EQ(ui.sizePhase, 0);
    passes(ui, 1, 960, 660);
    EXPECT_EQ(resizeRequests(p), (Sizes{{1200, 825}}));
    EXPECT_EQ(ui.sizePhase, 1);
    // The host complies; its size is accepted without asking or saving again.
    passes(ui, 31, 1200, 825);
    EXPECT_EQ(ui.sizePhase, 2);
    EXPECT_TRUE(resizeRequests(p).empty());
    passes(ui, 100, 1200, 825);
    EXPECT_TRUE(resizeRequests(p).empty());
    EXPECT_EQ(p.editorWidth.load(), 1200);
}

TEST_F(EditorSizing, WhatTheFollowerDoesByPhaseAndHost) {
    struct Case {
        const char* what;
        const char* host;
        std::pair<int, int> saved, opened, later;
        Sizes asked;                 // after the later size has been stable
        std::pair<int, int> stored;  // editorWidth, editorHeight at the end
    } cases[] = {
        {"saved size within the dead band asks nothing", "", {970, 670}, {960, 660}, {960, 660}, {}, {970, 670}},
        {"host resizes its window: stored by the width and asked",
         "", {960, 660}, {960, 660}, {1000, 700}, {{1000, 688}}, {1000, 688}},
        {"a host change of 10 px is ignored", "", {960, 660}, {960, 660}, {970, 668}, {}, {960, 660}},
        {"a host that must not be asked: never asked, host sizes still stored",
         "Nuendo", {1200, 825}, {960, 660}, {1000, 700}, {}, {1000, 688}},
    };
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        Quillimore& p = *ui.plugin;
        if (*c.host) p.SetHost(c.host);
        p.editorWidth.store(c.saved.first);
        p.editorHeight.store(c.saved.second);
        passes(ui, 31, c.opened.first, c.opened.second);
        EXPECT_EQ(ui.sizePhase, 2) << c.what;
        resizeRequests(p);
        passes(ui, 31, c.later.first, c.later.second);
        EXPECT_EQ(resizeRequests(p), c.asked) << c.what;
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), c.stored) << c.what;
    }
}

TEST_F(EditorSizing, TheGripFollowsThePointerWithinTheBounds) {
    struct Case {
        float deviceScale;  // 0: no view
        float dx;           // pointer travel from the press, window pixels
        std::pair<int, int> stored;
        std::pair<int, int> grip;  // the pixel size the window is set to
    } cases[] = {
        {0, 480, {1440, 990}, {1440, 990}},
        {1, -5000, {672, 462}, {672, 462}},
        {1, 5000, {3072, 2112}, {3072, 2112}},
        {1.5f, 480, {960, 660}, {1440, 990}},     // host units: pixels / 1.5
        {1.5f, -5000, {672, 462}, {672, 462}},    // asks 448 x 308, which the size rule raises
        {1.5f, 5000, {2048, 1408}, {3072, 2112}},
        {1, 5, {800, 550}, {960, 660}},           // 5 pixels or less send nothing
        {1, 6, {966, 664}, {966, 664}},
    };
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        Quillimore& p = *ui.plugin;
        p.editorWidth.store(800);
        p.editorHeight.store(550);
        ui.deviceScale = c.deviceScale;
        ui.gripPress(952);
        ASSERT_TRUE(ui.resizing);
        EXPECT_EQ(std::make_pair(ui.gripWidth, ui.gripHeight), std::make_pair(960, 660));
        QuillimoreUI_onEvent(&ui, [&] {
            window::Event e;
            e.kind = window::Event::kMotion;
            e.x = 952 + c.dx;
            e.y = 100;  // the pointer's height does not matter
            return e;
        }());
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), c.stored)
            << "scale " << c.deviceScale << ", " << c.dx << " px";
        EXPECT_EQ(std::make_pair(ui.gripWidth, ui.gripHeight), c.grip) << "scale " << c.deviceScale << ", " << c.dx;
        window::Event release;
        release.kind = window::Event::kButtonRelease;
        release.button = 1;
        QuillimoreUI_onEvent(&ui, release);
        EXPECT_FALSE(ui.resizing);
    }
}

TEST_F(EditorSizing, TheGripStaysQuietInAHostThatMustNotBeAskedFromTheEditor) {
    QuillimoreUI& ui = makeEditor();
    ui.plugin->SetHost("Cubase");
    ui.gripPress(952);
    EXPECT_FALSE(ui.resizing);
}

TEST_F(EditorSizing, APartlyShownViewFitsThePanelIntoWhatTheParentShows) {
    QuillimoreUI& ui = makeEditor();
    ui.applySurfaceSize(800, 600, 960, 660);
    EXPECT_EQ(ui.surfaceWidth, 960);
    EXPECT_EQ(ui.surfaceHeight, 660);
    EXPECT_EQ(ui.drawWidth, 800);
    EXPECT_EQ(ui.drawHeight, 600);
    ASSERT_TRUE(ui.renderFrame());
    EXPECT_FLOAT_EQ(ui.scale, 800.0f / 960.0f);
    EXPECT_FLOAT_EQ(ui.offsetY, (600 - 660 * ui.scale) / 2);
}

}  // namespace
}  // namespace quillimore::test
