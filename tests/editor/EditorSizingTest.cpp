// The editor's sizing without a window: the size follower's requests, the resize grip, and the fit
// into a parent smaller than the view.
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
    // The passes of an opening until the editor has taken the host's window: the first sees
    // it, three more see it steady.
    static constexpr int kOpening = 4;
    using Sizes = std::vector<std::pair<int, int>>;
};

// The host's window as the editor first sees it is what the host made of the size it read: the
// saved size is asked for at once when the window has another, and the host's answer is final.
TEST_F(EditorSizing, TheSavedSizeIsAskedForAtOnceOnlyWhenTheHostsWindowHasAnother) {
    struct Case {
        std::pair<int, int> opened;  // the host's window at the first pass
        Sizes asked;
        std::pair<int, int> frame;  // the host's window as the framework then has it
    } cases[] = {{{960, 660}, {{1200, 825}}, {1200, 825}}, {{1200, 825}, {}, {1200, 825}}, {{1190, 818}, {}, {1190, 818}}};
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        Quillimore& p = *ui.plugin;
        p.editorWidth.store(1200);
        p.editorHeight.store(825);
        p.SetEditorSize(1200, 825);  // what the host read, as the opening sets it
        passes(ui, kOpening - 1, c.opened.first, c.opened.second);
        EXPECT_TRUE(resizeRequests(p).empty()) << "a window just handed over may still be changing";
        passes(ui, 1, c.opened.first, c.opened.second);
        EXPECT_EQ(resizeRequests(p), c.asked) << c.opened.first;
        EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), c.opened) << "until the host's answer";
        // The host gives the size: nothing more is asked, the size is kept.
        passes(ui, 100, 1200, 825);
        EXPECT_TRUE(resizeRequests(p).empty()) << c.opened.first;
        EXPECT_FALSE(ui.sizes.awaiting());
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(1200, 825));
        EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), c.frame) << "the framework knows the host's window";
    }
}

// A host may hand its window over before it sizes it: a size seen for a pass or two is not what
// the host made of the size it read.
TEST_F(EditorSizing, AWindowStillBeingSizedAtTheOpeningIsNotTakenForTheHostsAnswer) {
    QuillimoreUI& ui = makeEditor();
    Quillimore& p = *ui.plugin;
    p.setScreenScale(1.5f);
    p.SetEditorSize(960, 660);  // what the host read, in its logical pixels
    passes(ui, 2, 960, 720);    // its window as it handed it over
    passes(ui, kOpening + 31, 1440, 990);
    EXPECT_TRUE(resizeRequests(p).empty());
    EXPECT_FLOAT_EQ(p.GetHostUnits().multiple(), 1.5f);
    int w = 960, h = 660;
    EXPECT_TRUE(p.ConstrainEditorResize(w, h)) << "960 x 660 of its units are the panel's pixels";
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(960, 660));
}

// A size the host says, against the window it then has, shows its units after an opening that
// could not: from then on the framework speaks them.
TEST_F(EditorSizing, TheHostsUnitsShowInASizeItSays) {
    QuillimoreUI& ui = makeEditor();
    Quillimore& p = *ui.plugin;
    p.setScreenScale(1.5f);
    p.SetEditorSize(1440, 990);
    passes(ui, kOpening + 31, 1440, 990);
    EXPECT_FLOAT_EQ(p.GetHostUnits().multiple(), 1.0f);
    p.HostSetEditorSize(800, 550);  // the host's window resized, and said, in its own units
    passes(ui, 31, 1200, 825);
    EXPECT_FLOAT_EQ(p.GetHostUnits().multiple(), 1.5f);
    EXPECT_TRUE(resizeRequests(p).empty()) << "a size in the proportion needs nothing";
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(800, 550));
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(800, 550));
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
        EXPECT_FALSE(ui.sizes.awaiting()) << c.what;
        resizeRequests(p);
        passes(ui, 31, c.later.first, c.later.second);
        EXPECT_EQ(resizeRequests(p), c.asked) << c.what;
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), c.stored) << c.what;
    }
}

// On a dense screen the follower compares and asks in pixels and stores panel units.
TEST_F(EditorSizing, TheFollowerCountsPixelsAndStoresPanelUnits) {
    struct Case {
        float editorScale;
        std::pair<int, int> saved;   // panel units
        std::pair<int, int> opened;  // the host's window, pixels, which the host keeps
        Sizes askedAtOpening;
        std::pair<int, int> later;  // the host resizes its window
        Sizes askedLater;
        std::pair<int, int> stored;
    } cases[] = {
        {1.5f, {960, 660}, {960, 660}, {{1440, 990}}, {1500, 1100}, {{1500, 1031}}, {1000, 687}},
        {1.5f, {960, 660}, {1440, 990}, {}, {1440, 990}, {}, {960, 660}},
        {2, {1200, 825}, {960, 660}, {{2400, 1650}}, {2000, 1375}, {}, {1000, 688}},
    };
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        Quillimore& p = *ui.plugin;
        p.setScreenScale(c.editorScale);
        p.editorWidth.store(c.saved.first);
        p.editorHeight.store(c.saved.second);
        passes(ui, kOpening + 31, c.opened.first, c.opened.second);
        EXPECT_EQ(resizeRequests(p), c.askedAtOpening) << c.editorScale;
        ASSERT_FALSE(ui.sizes.awaiting());
        passes(ui, 31, c.later.first, c.later.second);
        EXPECT_EQ(resizeRequests(p), c.askedLater) << c.editorScale;
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), c.stored) << c.editorScale;
    }
}

TEST_F(EditorSizing, TheGripFollowsThePointerWithinTheBounds) {
    // The grip counts in pixels: the window follows the pointer one to one, the host is asked
    // for the window's pixels, the bounds (70 to 320 % of the panel) are pixels at the editor's
    // scale, and the stored size is in panel units.
    struct Case {
        float editorScale;  // the screen's (Xft.dpi / 96)
        float dx;           // pointer travel from the press, window pixels
        std::pair<int, int> stored;
        std::pair<int, int> grip;  // the pixel size the window is set to
        Sizes asked;               // the host's requests
    } cases[] = {
        {1, 480, {1440, 990}, {1440, 990}, {{1440, 990}}},
        {1, -5000, {672, 462}, {672, 462}, {{672, 462}}},
        {1, 5000, {3072, 2112}, {3072, 2112}, {{3072, 2112}}},
        {1.5f, 200, {1093, 752}, {1640, 1128}, {{1640, 1128}}},  // 200 px wider, as dragged
        {1.5f, -5000, {672, 462}, {1008, 693}, {{1008, 693}}},
        {1.5f, 5000, {3072, 2112}, {4608, 3168}, {{4608, 3168}}},
        {2, -5000, {672, 462}, {1344, 924}, {{1344, 924}}},
        {2, 5000, {3072, 2112}, {6144, 4224}, {{6144, 4224}}},
        {1, 5, {800, 550}, {960, 660}, {}},  // 5 pixels or less send nothing
        {1, 6, {966, 664}, {966, 664}, {{966, 664}}},
    };
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        Quillimore& p = *ui.plugin;
        p.setScreenScale(c.editorScale);
        p.editorWidth.store(800);
        p.editorHeight.store(550);
        ui.scale = c.editorScale;  // the panel fills a window of 960 × 660 panel units
        ui.gripPress(952);
        ASSERT_TRUE(ui.resizing);
        const int w0 = static_cast<int>(960 * c.editorScale);
        EXPECT_EQ(std::make_pair(ui.gripWidth, ui.gripHeight), std::make_pair(w0, static_cast<int>(w0 * 660.f / 960.f + .5f)));
        resizeRequests(p);
        QuillimoreUI_onEvent(&ui, [&] {
            window::Event e;
            e.kind = window::Event::kMotion;
            e.x = 952 + c.dx;
            e.y = 100;  // the pointer's height does not matter
            return e;
        }());
        EXPECT_EQ(std::make_pair(ui.gripWidth, ui.gripHeight), c.grip) << "scale " << c.editorScale << ", " << c.dx;
        EXPECT_TRUE(resizeRequests(p).empty()) << "the host is asked once, on the release";
        window::Event release;
        release.kind = window::Event::kButtonRelease;
        release.button = 1;
        QuillimoreUI_onEvent(&ui, release);
        EXPECT_FALSE(ui.resizing);
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), c.stored)
            << "scale " << c.editorScale << ", " << c.dx << " px";
        EXPECT_EQ(resizeRequests(p), c.asked) << "scale " << c.editorScale << ", " << c.dx;
    }
}

// The host's answer to the grip is the window it keeps: one that grants the grip's size and then
// sizes its window otherwise before the follower's thirty quiet passes, or never grants it, has
// its own size saved, never one the window did not keep; only a broken proportion is asked again.
TEST_F(EditorSizing, AHostSizeSoonAfterTheGripIsFollowedAndSaved) {
    struct Case {
        const char* what;
        std::pair<int, int> granted;  // the host's window after the grip's request...
        int grantedPasses;            // ...for this many passes, fewer than the follower's thirty
        std::pair<int, int> later;    // then, stable
        Sizes asked;
        std::pair<int, int> stored;
    } cases[] = {
        {"granted, then sized back at once", {1200, 825}, 10, {960, 660}, {}, {960, 660}},
        {"never granted", {960, 660}, 0, {960, 660}, {}, {960, 660}},
        {"granted, then sized otherwise at once", {1200, 825}, 5, {1000, 700}, {{1000, 688}}, {1000, 688}},
        {"granted and kept", {1200, 825}, 10, {1200, 825}, {}, {1200, 825}},
    };
    for (const Case& c : cases) {
        QuillimoreUI& ui = makeEditor();
        Quillimore& p = *ui.plugin;
        p.editorWidth.store(960);
        p.editorHeight.store(660);
        passes(ui, 31, 960, 660);
        resizeRequests(p);
        ui.gripPress(952);
        window::Event motion;
        motion.kind = window::Event::kMotion;
        motion.x = 952 + 240;
        motion.y = 100;
        QuillimoreUI_onEvent(&ui, motion);
        window::Event release;
        release.kind = window::Event::kButtonRelease;
        release.button = 1;
        QuillimoreUI_onEvent(&ui, release);
        ASSERT_EQ(resizeRequests(p), (Sizes{{1200, 825}})) << c.what;
        passes(ui, c.grantedPasses, c.granted.first, c.granted.second);
        passes(ui, 31, c.later.first, c.later.second);
        EXPECT_EQ(resizeRequests(p), c.asked) << c.what;
        EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), c.stored) << c.what;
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
