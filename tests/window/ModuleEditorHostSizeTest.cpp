// The modules' editors agreeing their size with hosts that answer a size request in different
// ways: as asked, in their own logical pixels (1.5 times larger), not at all, and (VST3) in the
// documented order, where getSize still gives the old size while the host handles the request.
// Each opens, takes a grip drag of real pointer input, and is closed and reopened, at Xft.dpi 96
// and 144: the size settles after the host's first answer, with at most one request per change,
// and comes back the same.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "tests/window/EditorHosts.h"
#include "tests/window/ModuleEditorFixture.h"
#include "tests/window/XParent.h"

namespace quillimore::test {
namespace {

using namespace hosts;
using Clock = std::chrono::steady_clock;

// Nothing asked and nothing moved for this long: the size has settled. Twice the follower's
// thirty quiet frames, in which it takes the host's answer and would ask again.
constexpr std::chrono::milliseconds kQuiet = kSettle;

std::string text(Size s) { return std::to_string(s.first) + "x" + std::to_string(s.second); }
bool near(Size a, Size b, int slack) {
    return std::abs(a.first - b.first) <= slack && std::abs(a.second - b.second) <= slack;
}

struct Case {
    const char* format;
    Answer answer;
    const char* name;
    int dpi;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.format << ", " << c.name << ", Xft.dpi " << c.dpi; }

class ModuleEditorHostSize : public ModuleEditorFixture, public ::testing::WithParamInterface<Case> {
protected:
    ModuleEditorHostSize() : ModuleEditorFixture("quillimore_hostsize") {}
    void SetUp() override {
        ModuleEditorFixture::SetUp();
        if (HasFatalFailure()) return;
        noWelcomeCard();
        setXftDpi(GetParam().dpi);
        if (std::string(GetParam().format) == "vst3") {
            host = std::make_unique<Vst3EditorHost>();
        } else {
            host = std::make_unique<ClapEditorHost>();
        }
        ASSERT_TRUE(host->ok());
    }
    void TearDown() override {
        if (host) host->close();
        parent.reset();
        host.reset();
        setXftDpi(0);
        ModuleEditorFixture::TearDown();
    }

    // The host makes its window from the size it reads and opens the editor in it; the requests
    // until the size settled.
    uint64_t open() {
        const uint64_t before = host->requests();
        const Size read = host->size();
        const Size window = EditorHost::made(GetParam().answer, read);
        parent.reset();  // the previous opening's window is gone
        parent = std::make_unique<XParent>(window.first, window.second);
        EXPECT_TRUE(parent->ok());
        EXPECT_TRUE(host->open(*parent));
        settle();
        return host->requests() - before;
    }

    // Serves the plug-in as the host answers until the editor's view fills the host's window and
    // nothing has been asked or moved for kQuiet.
    void settle() {
        Clock::time_point quietSince = Clock::now();
        Size last = EditorHost::parentSize(*parent);
        const bool settled = eventually(
            [&] {
                if (host->serve(*parent, GetParam().answer)) quietSince = Clock::now();
                const Size now = EditorHost::parentSize(*parent);
                int w = 0, h = 0;
                if (now != last || !parent->childSize(w, h) || Size{w, h} != now) {
                    last = now;
                    quietSince = Clock::now();
                    return false;
                }
                return Clock::now() - quietSince >= kQuiet;
            },
            kPatience + kQuiet);
        EXPECT_TRUE(settled) << "the host's window is " << text(EditorHost::parentSize(*parent));
    }

    // The resize grip dragged dx pixels with real pointer input; the requests until it settled.
    uint64_t dragGrip(int dx) {
        const uint64_t before = host->requests();
        const Size shown = EditorHost::parentSize(*parent);
        const double fit = std::min(shown.first / 960.0, shown.second / 660.0);
        const int gx = static_cast<int>(std::lround((shown.first - 960 * fit) / 2 + kGripX * fit));
        const int gy = static_cast<int>(std::lround((shown.second - 660 * fit) / 2 + kGripY * fit));
        parent->moveTo(gx, gy);
        parent->button(true);
        constexpr int kSteps = 5;
        for (int step = 1; step <= kSteps; ++step) {
            parent->moveTo(gx + dx * step / kSteps, gy);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a hand's pace
        }
        parent->button(false);
        settle();
        return host->requests() - before;
    }

    Size window() { return EditorHost::parentSize(*parent); }

    std::unique_ptr<EditorHost> host;
    std::unique_ptr<XParent> parent;
};

TEST_P(ModuleEditorHostSize, SettlesAfterTheHostsFirstAnswerAndReopensAtTheSameSize) {
    const Case& c = GetParam();
    const double s = c.dpi / 96.0;
    const Size panel{static_cast<int>(std::lround(960 * s)), static_cast<int>(std::lround(660 * s))};

    // A first opening: the host read the size before the editor knew the screen's scale.
    const Size read = host->size();
    EXPECT_EQ(read, (Size{960, 660}));
    EXPECT_LE(open(), 1u) << "at the opening";
    // A host that refuses keeps the window it made; the others end at the panel's pixels.
    const Size opened = c.answer == Answer::kRefuses ? EditorHost::made(c.answer, read) : panel;
    EXPECT_EQ(text(window()), text(opened));
    // A host that already made its window the editor's pixels is not asked at all.
    if (EditorHost::made(c.answer, read) == panel) {
        EXPECT_EQ(host->requests(), 0u) << "its window already had the size";
    }

    // The grip dragged 150 pixels inwards: a window 150 pixels smaller where the host gives
    // sizes at all, asked for once.
    const uint64_t asked = dragGrip(-150);
    EXPECT_EQ(asked, 1u) << "requests for one drag";
    const Size chosen{opened.first - 150, heightFor(opened.first - 150)};
    const Size dragged = c.answer == Answer::kRefuses ? opened : chosen;
    EXPECT_TRUE(near(window(), dragged, 3)) << text(window()) << ", not " << text(dragged);
    // The state keeps the window's size in panel units.
    const Size shown = window();
    const Size units{static_cast<int>(std::lround(shown.first / s)), static_cast<int>(std::lround(shown.second / s))};
    EXPECT_TRUE(savedSizeBecomes(*host, units));

    // Closed and reopened in the same host: the same size each time, at most one request.
    for (int cycle = 1; cycle <= 2; ++cycle) {
        SCOPED_TRACE("reopening " + std::to_string(cycle));
        host->close();
        EXPECT_LE(open(), 1u);
        EXPECT_TRUE(near(window(), shown, 2)) << text(window()) << ", not " << text(shown);
        EXPECT_TRUE(savedSizeBecomes(*host, units));
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.format) + "_" + info.param.name + "_" + std::to_string(info.param.dpi);
}

INSTANTIATE_TEST_SUITE_P(
    HostAnswers, ModuleEditorHostSize,
    ::testing::Values(Case{"vst3", Answer::kExact, "exact", 96}, Case{"vst3", Answer::kExact, "exact", 144},
                      Case{"vst3", Answer::kLogical, "logical", 96}, Case{"vst3", Answer::kLogical, "logical", 144},
                      Case{"vst3", Answer::kRefuses, "refuses", 96}, Case{"vst3", Answer::kRefuses, "refuses", 144},
                      Case{"vst3", Answer::kDocumented, "documented", 96},
                      Case{"vst3", Answer::kDocumented, "documented", 144},
                      Case{"clap", Answer::kExact, "exact", 96}, Case{"clap", Answer::kExact, "exact", 144},
                      Case{"clap", Answer::kLogical, "logical", 96}, Case{"clap", Answer::kLogical, "logical", 144},
                      Case{"clap", Answer::kRefuses, "refuses", 96}, Case{"clap", Answer::kRefuses, "refuses", 144}),
    caseName);

}  // namespace
}  // namespace quillimore::test
