// Tests of the editor size rule for host proposals and resize-grip requests.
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
        EXPECT_EQ(p.GetEditorWidth(), 1000);
        EXPECT_EQ(p.editorRequests().empty(), !c.asks) << c.host;
        EXPECT_FALSE(p.requestEditorResize(1000, 5)) << "the same size again does nothing";
    }
}

}  // namespace
}  // namespace quillimore::test
