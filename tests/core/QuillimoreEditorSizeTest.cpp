// Tests of the editor size rule for host proposals and resize-grip requests.
#include <cmath>
#include <string>
#include <utility>

#include "tests/support/PluginFixture.h"

namespace quillimore::test {
namespace {

using EditorSize = PluginFixture;

TEST_F(EditorSize, HostProposalsFollowTheWidth) {
    TestPlug& p = makePlug();
    struct Case { int w, h; int ew, eh; bool unchanged; };
    const Case cases[] = {
        {500, 900, 672, 462, false}, {960, 660, 960, 660, true}, {1200, 800, 1200, 825, false},
        {4000, 100, 3072, 2112, false}, {672, 462, 672, 462, true},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(p.ConstrainEditorResize(w, h), c.unchanged) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.ew);
        EXPECT_EQ(h, c.eh);
    }
}

TEST_F(EditorSize, GripRequestsAskTheHostUnlessItMustNotBeAskedFromTheEditor) {
    struct Case { const char* host; bool asks; };
    const Case cases[] = {{"Bitwig Studio", true}, {"Nuendo 13", false}, {"Cubase Pro", false}};
    for (const Case& c : cases) {
        TestPlug& p = makePlug();
        p.SetHost(c.host);
        EXPECT_EQ(p.hostTakesUIThreadResize(), c.asks) << c.host;
        EXPECT_TRUE(p.requestEditorResize(1000, 1));
        EXPECT_EQ(p.editorWidth.load(), 1000);
        EXPECT_EQ(p.editorHeight.load(), 688);
        // A host that is asked keeps its size until it says it resized its window.
        EXPECT_EQ(p.GetEditorWidth(), c.asks ? 960 : 1000) << c.host;
        EXPECT_EQ(p.editorRequests().empty(), !c.asks) << c.host;
        EXPECT_FALSE(p.requestEditorResize(1000, 5)) << "the same size again does nothing";
    }
}

// The rule's bounds are the panel's 70 to 320 % in the screen's pixels, and the height still
// follows the width; the host proposes in its own units. Until the host has shown its units, a
// width that fits the rule read either as pixels or as logical pixels of the screen's scale
// stands.
TEST_F(EditorSize, HostProposalsAreBoundedInPixelsAtTheEditorsScale) {
    struct Case { float scale; float units; int w, h; int ew, eh; bool unchanged; };
    const Case cases[] = {
        // a host in the screen's pixels
        {1.5f, 1, 500, 900, 1008, 693, false}, {1.5f, 1, 1440, 990, 1440, 990, true},
        {1.5f, 1, 5000, 100, 4608, 3168, false}, {1.5f, 1, 960, 660, 1008, 693, false},
        {2, 1, 1344, 924, 1344, 924, true}, {2, 1, 6144, 4224, 6144, 4224, true}, {2, 1, 7000, 1, 6144, 4224, false},
        // a host in logical pixels: 960 units are 1440 pixels
        {1.5f, 1.5f, 960, 660, 960, 660, true}, {1.5f, 1.5f, 600, 400, 672, 462, false},
        {1.5f, 1.5f, 3100, 10, 3072, 2112, false}, {1.5f, 1.5f, 827, 600, 827, 569, false},
        {2, 2, 672, 462, 672, 462, true}, {2, 2, 500, 500, 672, 462, false},
        // units not yet shown
        {1.5f, 0, 960, 660, 960, 660, true}, {1.5f, 0, 1440, 990, 1440, 990, true},
        {1.5f, 0, 500, 900, 1008, 693, false}, {1.5f, 0, 6000, 10, 4608, 3168, false},
        {1, 0, 600, 400, 672, 462, false},
    };
    for (const Case& c : cases) {
        TestPlug& p = makePlug();
        p.setScreenScale(c.scale);
        p.SetHostUnits(iplug::HostUnits(c.units));
        int w = c.w, h = c.h;
        const std::string what = std::to_string(c.scale) + ", units " + std::to_string(c.units) + ": " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(p.ConstrainEditorResize(w, h), c.unchanged) << what;
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.ew, c.eh)) << what;
        // What the rule gave stands when proposed again.
        EXPECT_TRUE(p.ConstrainEditorResize(w, h)) << what;
    }
}

// Every size the plug-in gives a host in logical pixels is in those: the size it opens at, a
// grip's request and a new scale's request.
TEST_F(EditorSize, SizesGivenToAHostInLogicalPixelsAreInItsUnits) {
    TestPlug& p = makePlug();
    p.setScreenScale(1.5f);
    p.SetHostUnits(iplug::HostUnits(1.5f));
    p.editorWidth.store(827);
    p.editorHeight.store(569);
    p.CloseWindow();  // shows the saved size as the next opening will
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(827, 569));
    EXPECT_TRUE(p.requestEditorResize(1440, 1));
    iplug::EditorRequest r;
    ASSERT_TRUE(p.editorRequests().pop(r));
    EXPECT_EQ(std::make_pair(r.width, r.height), std::make_pair(960, 660));
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(960, 660));
}

// The grip's request is pixels: the host is asked for them, the saved size keeps panel units.
TEST_F(EditorSize, GripRequestsAskInPixelsAndKeepPanelUnits) {
    TestPlug& p = makePlug();
    p.setScreenScale(1.5f);
    EXPECT_TRUE(p.requestEditorResize(1640, 1));
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(1093, 752));
    iplug::EditorRequest r;
    ASSERT_TRUE(p.editorRequests().pop(r));
    EXPECT_EQ(std::make_pair(r.width, r.height), std::make_pair(1640, 1128));
    EXPECT_TRUE(p.requestEditorResize(100, 1));  // raised to the smallest size, 70 % of the panel
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(672, 462));
    ASSERT_TRUE(p.editorRequests().pop(r));
    EXPECT_EQ(std::make_pair(r.width, r.height), std::make_pair(1008, 693));
}

TEST_F(EditorSize, TheHostsScaleWinsOverTheScreensAndOddScalesAreRefused) {
    TestPlug& p = makePlug();
    EXPECT_FLOAT_EQ(p.editorScale(), 1);
    p.setScreenScale(1.5f);
    EXPECT_FLOAT_EQ(p.editorScale(), 1.5f);
    for (float odd : {0.f, -1.f, 0.1f, 11.f, std::nanf(""), INFINITY}) {
        EXPECT_FALSE(p.OnHostContentScale(odd)) << odd;
        EXPECT_FLOAT_EQ(p.editorScale(), 1.5f) << odd;
    }
    // Without an open editor the framework's size follows at once: what the host reads next.
    EXPECT_TRUE(p.OnHostContentScale(2));
    EXPECT_FLOAT_EQ(p.editorScale(), 2);
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(1920, 1320));
    EXPECT_TRUE(p.editorRequests().empty());
    p.setScreenScale(1);  // a later editor's screen does not override the host
    EXPECT_FLOAT_EQ(p.editorScale(), 2);
    EXPECT_EQ(p.editorPixels(1200), 2400);
    EXPECT_EQ(p.editorPanelUnits(2401), 1201);
}

}  // namespace
}  // namespace quillimore::test
