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
