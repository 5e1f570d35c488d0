// Tests of opening and closing the editor through the editor hooks.
#include "plugin/EditorHooks.h"
#include "tests/support/PluginFixture.h"

namespace quillimore::test {
namespace {

struct FakeEditor {
    Quillimore* plug;
};
int gLiveEditors = 0;
std::vector<std::pair<int, int>> gOpenedAt;
bool gMemoryWasOpenAtLastClose = false;

void* fakeOpen(void*, int w, int h, Quillimore& plug) {
    ++gLiveEditors;
    gOpenedAt.emplace_back(w, h);
    return new FakeEditor{&plug};
}

void fakeClose(void* e) {
    auto* editor = static_cast<FakeEditor*>(e);
    gMemoryWasOpenAtLastClose = editor->plug->machine.isOpen();
    --gLiveEditors;
    delete editor;
}

class EditorHosting : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        setEditorHooks({&fakeOpen, &fakeClose});
        gLiveEditors = 0;
        gOpenedAt.clear();
    }
    void TearDown() override {
        PluginFixture::TearDown();
        setEditorHooks({});
    }
};

TEST_F(EditorHosting, OpeningTwiceLeavesOneEditorAtTheSavedSize) {
    TestPlug& p = makePlug();
    int parent = 0;
    p.editorWidth.store(1200);
    p.editorHeight.store(825);
    EXPECT_EQ(p.OpenWindow(&parent), &parent);
    EXPECT_EQ(p.OpenWindow(&parent), &parent);
    EXPECT_EQ(gLiveEditors, 1);
    ASSERT_EQ(gOpenedAt.size(), 2u);
    EXPECT_EQ(gOpenedAt[1], std::make_pair(1200, 825));
    EXPECT_EQ(p.GetEditorWidth(), 1200);
    p.CloseWindow();
    EXPECT_EQ(gLiveEditors, 0);
    EXPECT_EQ(p.editor, nullptr);
}

TEST_F(EditorHosting, ATinySavedSizeOpensAtTheDefaultAndIsKept) {
    TestPlug& p = makePlug();
    int parent = 0;
    p.editorWidth.store(90);
    p.OpenWindow(&parent);
    ASSERT_EQ(gOpenedAt.size(), 1u);
    EXPECT_EQ(gOpenedAt[0], std::make_pair(960, 660));
    EXPECT_EQ(p.editorWidth.load(), 90);
    p.CloseWindow();
}

// The editor is opened in panel units; the host is told pixels at the editor's scale, and a
// host scale arriving while it is open asks the host for the same visual size.
TEST_F(EditorHosting, TheHostIsToldPixelsAndAScaleChangeKeepsTheVisualSize) {
    TestPlug& p = makePlug();
    int parent = 0;
    p.setScreenScale(1.5f);
    p.editorWidth.store(1200);
    p.editorHeight.store(825);
    ASSERT_EQ(p.OpenWindow(&parent), &parent);
    ASSERT_EQ(gOpenedAt.size(), 1u);
    EXPECT_EQ(gOpenedAt[0], std::make_pair(1200, 825));
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(1800, 1238));
    EXPECT_TRUE(p.OnHostContentScale(2));
    iplug::EditorRequest r;
    ASSERT_TRUE(p.editorRequests().pop(r));
    EXPECT_EQ(r.kind, iplug::EditorRequest::kResize);
    EXPECT_EQ(std::make_pair(r.width, r.height), std::make_pair(2400, 1650));
    EXPECT_TRUE(p.OnHostContentScale(2));  // the same scale again asks nothing
    EXPECT_TRUE(p.editorRequests().empty());
    p.CloseWindow();
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(2400, 1650));
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(1200, 825));
}

// The saved size is panel units: a project saved on a standard screen reopens at the same
// visual size on a screen of twice the density, and one saved there reads back the same.
TEST_F(EditorHosting, ASavedSizeReopensAtTheSameVisualSizeOnADenserScreen) {
    TestPlug& standard = makePlug();
    standard.requestEditorResize(1200, 825);
    iplug::IByteChunk saved;
    ASSERT_TRUE(standard.SerializeState(saved));

    TestPlug& dense = makePlug();
    dense.setScreenScale(2);
    ASSERT_GT(dense.UnserializeState(saved, 0), 0);
    EXPECT_EQ(std::make_pair(dense.editorWidth.load(), dense.editorHeight.load()), std::make_pair(1200, 825));
    EXPECT_EQ(std::make_pair(dense.GetEditorWidth(), dense.GetEditorHeight()), std::make_pair(2400, 1650));
    int parent = 0;
    ASSERT_NE(dense.OpenWindow(&parent), nullptr);
    ASSERT_FALSE(gOpenedAt.empty());
    EXPECT_EQ(gOpenedAt.back(), std::make_pair(1200, 825));
    dense.CloseWindow();

    iplug::IByteChunk again;
    ASSERT_TRUE(dense.SerializeState(again));
    TestPlug& back = makePlug();
    ASSERT_GT(back.UnserializeState(again, 0), 0);
    EXPECT_EQ(std::make_pair(back.GetEditorWidth(), back.GetEditorHeight()), std::make_pair(1200, 825));
}

// The size a host reads is its window's while the editor is open: a project loaded meanwhile
// changes the saved size, which the host reads once the editor has closed.
TEST_F(EditorHosting, AStateLoadedUnderAnOpenEditorShowsItsSizeAtTheNextOpening) {
    TestPlug& saver = makePlug();
    saver.editorWidth.store(1200);
    saver.editorHeight.store(825);
    iplug::IByteChunk saved;
    ASSERT_TRUE(saver.SerializeState(saved));

    TestPlug& p = makePlug();
    int parent = 0;
    ASSERT_NE(p.OpenWindow(&parent), nullptr);
    ASSERT_GT(p.UnserializeState(saved, 0), 0);
    EXPECT_EQ(std::make_pair(p.editorWidth.load(), p.editorHeight.load()), std::make_pair(1200, 825));
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(960, 660));
    p.CloseWindow();
    EXPECT_EQ(std::make_pair(p.GetEditorWidth(), p.GetEditorHeight()), std::make_pair(1200, 825));
}

TEST_F(EditorHosting, DestroyingAnInstanceClosesItsEditorBeforeReleasingTheMemory) {
    TestPlug& p = makePlug();
    int parent = 0;
    p.OpenWindow(&parent);
    plugs.clear();
    EXPECT_EQ(gLiveEditors, 0);
    EXPECT_TRUE(gMemoryWasOpenAtLastClose);
}

// A wrapper asks first whether an editor can come up at all, and offers the host no view when not.
TEST_F(EditorHosting, WithoutHooksNoEditorComesUp) {
    TestPlug& p = makePlug();
    EXPECT_TRUE(p.CanOpenWindow());
    setEditorHooks({});
    EXPECT_FALSE(p.CanOpenWindow());
    int parent = 0;
    EXPECT_EQ(p.OpenWindow(&parent), nullptr);
    p.CloseWindow();
}

}  // namespace
}  // namespace quillimore::test
