// The modules' editors in hosts that count in their own logical pixels (a toolkit's high-density
// scaling), on screens of 1, 1.5 and 2 times the standard density. Such a host makes its window
// before it asks the plug-in anything, gives and reads every size in its own units and never
// says its scale: the editor must still open at the panel's pixels, follow a grip drag of real
// pointer input pixel for pixel and then keep still, come back at the size it left, and end in
// the panel's proportion when the user resizes the host's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/EditorHosts.h"
#include "tests/window/LogicalHosts.h"
#include "tests/window/ModuleEditorFixture.h"

namespace quillimore::test {
namespace {

using namespace hosts;
using Clock = std::chrono::steady_clock;

std::string text(Size s) { return std::to_string(s.first) + "x" + std::to_string(s.second); }
std::string text(const std::optional<Size>& s) { return s ? text(*s) : std::string("none"); }
bool near(Size a, Size b, int slack) {
    return std::abs(a.first - b.first) <= slack && std::abs(a.second - b.second) <= slack;
}

struct Case {
    const char* format;
    int dpi;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.format << ", Xft.dpi " << c.dpi; }

// What may move while the host's main loop runs.
struct Scene {
    uint64_t requests = 0;
    Size window;
    std::optional<Size> view;
    bool operator==(const Scene& o) const { return requests == o.requests && window == o.window && view == o.view; }
    bool operator!=(const Scene& o) const { return !(*this == o); }
};
std::string text(const Scene& s) {
    return "the host's window " + text(s.window) + ", the view " + text(s.view) + ", " + std::to_string(s.requests) +
           " requests";
}

class ModuleEditorLogicalHost : public ModuleEditorFixture, public ::testing::WithParamInterface<Case> {
protected:
    ModuleEditorLogicalHost() : ModuleEditorFixture("quillimore_logical") {}
    void SetUp() override {
        ModuleEditorFixture::SetUp();
        if (HasFatalFailure()) return;
        noWelcomeCard();
        setXftDpi(GetParam().dpi);
        host = makeHost();
        ASSERT_TRUE(host->ok());
    }
    void TearDown() override {
        if (host) {
            EXPECT_EQ(host->requestsOffMainThread(), 0u) << "size requests off the host's main thread";
        }
        host.reset();
        setXftDpi(0);
        ModuleEditorFixture::TearDown();
    }

    double scale() const { return GetParam().dpi / 96.0; }
    std::unique_ptr<LogicalHost> makeHost() const {
        if (std::string(GetParam().format) == "vst3") return std::make_unique<LogicalVst3Host>(scale());
        return std::make_unique<LogicalClapHost>(scale());
    }
    // The panel's 960 x 660 in the screen's pixels.
    Size panel() const { return physical({960, 660}, scale()); }

    Scene scene() { return {host->requests(), host->window(), host->view()}; }
    bool viewFills() { return host->view() == host->window(); }

    // Opens the editor in a new window of the host and lets it settle; the requests meanwhile.
    uint64_t open() {
        const uint64_t before = host->requests();
        EXPECT_TRUE(host->open());
        settle();
        return host->requests() - before;
    }

    // Runs the host's main loop until nothing has been asked and nothing has moved for kSettle:
    // twice the follower's quiet frames, after which it would have asked again.
    void settle() {
        Scene last = scene();
        Clock::time_point quietSince = Clock::now();
        const bool settled = eventually(
            [&] {
                host->pump();
                const Scene now = scene();
                if (now != last) {
                    last = now;
                    quietSince = Clock::now();
                    return false;
                }
                return Clock::now() - quietSince >= kSettle;
            },
            kPatience + kSettle);
        EXPECT_TRUE(settled) << "still moving: " << text(last);
    }

    // A settled editor over a further kSettle of the host's main loop: nothing asked, nothing
    // moved, so no answer of the host sets off another request.
    ::testing::AssertionResult staysStill() {
        const Scene before = scene();
        Scene now = before;
        const bool moved = eventually(
            [&] {
                host->pump();
                now = scene();
                return now != before;
            },
            kSettle);
        if (!moved) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "settled at " << text(before) << ", then " << text(now);
    }

    // The resize grip dragged dx pixels with real pointer input, the host's main loop running as
    // a hand moves; the requests until it settled.
    uint64_t dragGrip(int dx) {
        const uint64_t before = host->requests();
        const Size shown = host->window();
        const double fit = std::min(shown.first / 960.0, shown.second / 660.0);
        const int gx = static_cast<int>(std::lround((shown.first - 960 * fit) / 2 + kGripX * fit));
        const int gy = static_cast<int>(std::lround((shown.second - 660 * fit) / 2 + kGripY * fit));
        host->pointerTo(gx, gy);
        host->button(true);
        constexpr int kSteps = 5;
        for (int step = 1; step <= kSteps; ++step) {
            host->pointerTo(gx + dx * step / kSteps, gy);
            const Clock::time_point next = Clock::now() + std::chrono::milliseconds(20);  // a hand's pace
            while (Clock::now() < next) {
                host->pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        host->button(false);
        settle();
        return host->requests() - before;
    }

    std::unique_ptr<LogicalHost> host;
};

TEST_P(ModuleEditorLogicalHost, OpensAtThePanelsPixelsAndFollowsTheGripPixelForPixel) {
    EXPECT_LE(open(), 1u) << "requests at the opening";
    EXPECT_TRUE(near(host->window(), panel(), 2)) << text(host->window()) << ", not " << text(panel());
    EXPECT_TRUE(viewFills()) << "the view " << text(host->view()) << " in " << text(host->window());

    for (const int dx : {-200, 300}) {
        SCOPED_TRACE("the grip dragged " + std::to_string(dx) + " pixels");
        const int width = host->window().first + dx;
        EXPECT_LE(dragGrip(dx), 1u) << "requests for one drag";
        const Size meant{width, heightFor(width)};
        EXPECT_TRUE(near(host->window(), meant, 3)) << text(host->window()) << ", not " << text(meant);
        EXPECT_TRUE(viewFills()) << "the view " << text(host->view()) << " in " << text(host->window());
        EXPECT_TRUE(staysStill());
    }
}

TEST_P(ModuleEditorLogicalHost, ReopensAndReloadsAtTheSizeItLeft) {
    open();
    dragGrip(-200);  // a size of the user's own
    const Size left = host->window();

    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE("reopening " + std::to_string(cycle));
        host->close();
        EXPECT_LE(open(), 1u) << "requests at the reopening";
        EXPECT_TRUE(near(host->window(), left, 2)) << text(host->window()) << ", not " << text(left);
    }

    // Saved, and loaded into a new instance of a new host, as a project is reopened.
    const std::vector<uint8_t> project = host->save();
    ASSERT_FALSE(project.empty());
    host.reset();
    host = makeHost();
    ASSERT_TRUE(host->ok());
    ASSERT_TRUE(host->load(project));
    EXPECT_LE(open(), 1u) << "requests at the opening of the loaded project";
    EXPECT_TRUE(near(host->window(), left, 2)) << text(host->window()) << ", not " << text(left);
}

TEST_P(ModuleEditorLogicalHost, AUserResizeOfTheHostsWindowEndsInThePanelsProportion) {
    open();
    // Logical sizes wider and taller than the panel's proportion, their widths inside the size
    // rule on every screen: the width the user gave stays and the height follows it.
    for (const Size& logical : {Size{1100, 700}, Size{800, 700}}) {
        SCOPED_TRACE("the user resized the host's window to " + text(logical) + " of its units");
        host->userResize(logical);
        settle();
        const Size shown = host->window();
        EXPECT_NEAR(shown.first, physical(logical.first, scale()), 3) << text(shown);
        EXPECT_NEAR(shown.second, heightFor(shown.first), 3) << text(shown);
        EXPECT_TRUE(viewFills()) << "the view " << text(host->view()) << " in " << text(shown);
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.format) + "_" + std::to_string(info.param.dpi);
}

INSTANTIATE_TEST_SUITE_P(LogicalPixels, ModuleEditorLogicalHost,
                         ::testing::Values(Case{"vst3", 96}, Case{"vst3", 144}, Case{"vst3", 192}, Case{"clap", 96},
                                           Case{"clap", 144}, Case{"clap", 192}),
                         caseName);

}  // namespace
}  // namespace quillimore::test
