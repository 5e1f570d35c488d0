// The modules' editors on screens of 1, 1.5 and 2 times the standard density: Xft.dpi 96, 144
// and 192 in the server's resource database, where xrdb puts it. Both formats are driven as a
// host drives them, in pixels throughout: the host's window takes the size the plug-in gives
// and the sizes it asks for later, the resize grip is dragged with real pointer input, the host
// resizes its window, and a project saved on one screen is reopened on the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/EditorHosts.h"
#include "tests/window/ModuleEditorFixture.h"
#include "tests/window/XParent.h"

namespace quillimore::test {
namespace {

using namespace hosts;

class ModuleEditorScale : public ModuleEditorFixture, public ::testing::WithParamInterface<const char*> {
protected:
    ModuleEditorScale() : ModuleEditorFixture("quillimore_scale") {}
    void SetUp() override {
        ModuleEditorFixture::SetUp();
        if (HasFatalFailure()) return;
        noWelcomeCard();
    }
    void TearDown() override {
        setXftDpi(0);
        ModuleEditorFixture::TearDown();
    }
    std::unique_ptr<EditorHost> makeHost() {
        if (std::strcmp(GetParam(), "vst3") == 0) return std::make_unique<Vst3EditorHost>();
        return std::make_unique<ClapEditorHost>();
    }
};

TEST_P(ModuleEditorScale, SizesArePixelsAndTheSavedSizeKeepsItsLookFromScreenToScreen) {
    std::vector<uint8_t> project;  // saved on the previous screen
    Size units{960, 660};          // the editor size it holds, in panel units
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        const double s = dpi / 96.0;
        setXftDpi(dpi);
        std::unique_ptr<EditorHost> host = makeHost();
        ASSERT_TRUE(host->ok());
        if (!project.empty()) {
            ASSERT_TRUE(host->load(project));
        }

        // Opening: the host's window takes the size the plug-in gives; a first opening learns
        // the screen's scale from its editor and then asks for the panel's size in its pixels.
        const Size first = host->size();
        XParent parent(first.first, first.second);
        ASSERT_TRUE(parent.ok());
        ASSERT_TRUE(host->open(parent));
        const Size opened{static_cast<int>(std::lround(units.first * s)), static_cast<int>(std::lround(units.second * s))};
        EXPECT_EQ(host->size(), first) << "the host's window, until the host says it has another";
        if (first != opened) {
            // The host's window was made before the editor knew the screen: it is asked for the
            // editor's pixels at once, well before the size follower's quiet frames could ask.
            std::optional<Size> asked;
            EXPECT_TRUE(eventually(
                [&] {
                    if (const std::optional<Size> a = host->takeResizeRequest()) asked = a;
                    return asked.has_value();
                },
                kAtOnce));
            EXPECT_EQ(asked, std::optional<Size>(opened));
            if (asked) {
                const Size given = host->constrain(*asked);
                host->setSize(given);
                parent.resize(given.first, given.second);
            }
        }
        const Size shown = host->constrain(opened);
        ASSERT_TRUE(host->follow(parent, shown));
        ASSERT_TRUE(savedSizeBecomes(*host, units));
        // The follower settles on the size before anything else changes it.
        std::this_thread::sleep_for(kSettle);

        // The grip, dragged 240 pixels right: the window follows the pointer one to one and the
        // host is asked for those pixels.
        const double fit = std::min(shown.first / 960.0, shown.second / 660.0);
        const int gx = static_cast<int>(std::lround((shown.first - 960 * fit) / 2 + kGripX * fit));
        const int gy = static_cast<int>(std::lround((shown.second - 660 * fit) / 2 + kGripY * fit));
        parent.moveTo(gx, gy);
        parent.button(true);
        for (int step = 1; step <= 8; ++step) {
            parent.moveTo(gx + 30 * step, gy);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        parent.button(false);
        std::optional<Size> asked;
        ASSERT_TRUE(eventually([&] {
            if (const std::optional<Size> a = host->takeResizeRequest()) asked = a;
            return asked && std::abs(asked->first - static_cast<int>(960 * fit + 240)) <= 2;
        })) << (asked ? std::to_string(asked->first) + "x" + std::to_string(asked->second) : "nothing asked");
        EXPECT_EQ(asked->second, heightFor(asked->first));
        const Size grown = host->constrain(*asked);
        host->setSize(grown);
        parent.resize(grown.first, grown.second);
        ASSERT_TRUE(host->follow(parent, grown));
        EXPECT_TRUE(savedSizeBecomes(*host, {static_cast<int>(std::lround(grown.first / s)),
                                             static_cast<int>(std::lround(grown.second / s))}));
        std::this_thread::sleep_for(kSettle);

        // The host resizes its window to a size it proposed: the view follows and the size is
        // kept in panel units, 1100 wide whatever the screen.
        const Size proposed = host->constrain({static_cast<int>(std::lround(1100 * s)), 1});
        EXPECT_EQ(proposed.second, heightFor(proposed.first));
        host->setSize(proposed);
        parent.resize(proposed.first, proposed.second);
        const Size following{proposed.first, (proposed.first * 660 + 480) / 960};
        ASSERT_TRUE(host->follow(parent, following));
        units = {static_cast<int>(std::lround(following.first / s)), static_cast<int>(std::lround(following.second / s))};
        EXPECT_NEAR(units.first, 1100, 1);
        EXPECT_NEAR(units.second, 756, 1);
        ASSERT_TRUE(savedSizeBecomes(*host, units));
        project = host->save();

        // The same instance opened again starts at that size at once.
        host->close();
        EXPECT_EQ(host->size(), (Size{static_cast<int>(std::lround(units.first * s)), static_cast<int>(std::lround(units.second * s))}));
    }
}

// A host's scale replaces the screen's: the size the host reads before opening is already in
// its pixels, and a new scale under an open editor asks for the same look in the new pixels.
TEST_P(ModuleEditorScale, TheHostsScaleSetsTheSizeAndAChangeKeepsTheLook) {
    setXftDpi(144);  // the host's scale wins over the screen's
    std::unique_ptr<EditorHost> host = makeHost();
    ASSERT_TRUE(host->ok());
    EXPECT_FALSE(host->setHostScale(0));
    ASSERT_TRUE(host->setHostScale(2));
    EXPECT_EQ(host->size(), (Size{1920, 1320}));
    XParent parent(1920, 1320);
    ASSERT_TRUE(parent.ok());
    ASSERT_TRUE(host->open(parent));
    EXPECT_EQ(host->size(), (Size{1920, 1320}));
    ASSERT_TRUE(host->follow(parent, {1920, 1320}));
    // Nothing more is asked once the follower has settled.
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(host->takeResizeRequest(), std::nullopt);

    ASSERT_TRUE(host->setHostScale(1));
    EXPECT_TRUE(host->follow(parent, {960, 660}));
    EXPECT_TRUE(savedSizeBecomes(*host, {960, 660}));
    host->close();
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ModuleEditorScale, ::testing::Values("vst3", "clap"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quillimore::test
