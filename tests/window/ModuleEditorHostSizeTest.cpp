// The modules' editors agreeing their size with hosts that answer a size request in different
// ways: as asked, as asked after telling the plug-in the screen's scale, in their own logical
// pixels (1.5 times larger), not at all, and (VST3) in the documented order, where getSize still
// gives the old size while the host handles the request. Each opens, takes grip drags of real
// pointer input both ways, is closed and reopened, and is reloaded in a new instance, at Xft.dpi
// 96, 144 and 192: the size settles after the host's first answer, with at most one request per
// change, and comes back the same.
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
#include <vector>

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
    bool givesScale = false;  // the host tells the plug-in the screen's scale before it opens it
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
        makeHost();
    }
    // A new instance in the host (a project reloaded starts with one).
    void makeHost() {
        if (std::string(GetParam().format) == "vst3") {
            host = std::make_unique<Vst3EditorHost>();
        } else {
            host = std::make_unique<ClapEditorHost>();
        }
        ASSERT_TRUE(host->ok());
        if (GetParam().givesScale) ASSERT_TRUE(host->setHostScale(GetParam().dpi / 96.0f));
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
    const bool refuses = c.answer == Answer::kRefuses;

    // A first opening: the host read the size before the editor knew the screen's scale, unless
    // it gave the scale itself.
    const Size read = host->size();
    EXPECT_EQ(read, c.givesScale ? panel : (Size{960, 660}));
    EXPECT_LE(open(), 1u) << "at the opening";
    // A host that refuses keeps the window it made; the others end at the panel's pixels.
    const Size opened = refuses ? EditorHost::made(c.answer, read) : panel;
    EXPECT_EQ(text(window()), text(opened));
    // A host that already made its window the editor's pixels is not asked at all.
    if (EditorHost::made(c.answer, read) == panel) {
        EXPECT_EQ(host->requests(), 0u) << "its window already had the size";
    }

    // The grip dragged 150 pixels inwards, then 300 outwards: the window follows the hand where
    // the host gives sizes at all, asked once each.
    Size shown = opened;
    for (const int dx : {-150, 300}) {
        SCOPED_TRACE("grip " + std::to_string(dx));
        const Size before = window();
        EXPECT_EQ(dragGrip(dx), 1u) << "requests for one drag";
        const Size chosen{before.first + dx, heightFor(before.first + dx)};
        const Size dragged = refuses ? opened : chosen;
        EXPECT_TRUE(near(window(), dragged, 3)) << text(window()) << ", not " << text(dragged);
        shown = window();
    }
    // The state keeps the window's size in panel units.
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

    // The project saved and reloaded in a new instance: the size it left, at most one request.
    // A host that refuses keeps what it made from the size it read, which a new instance gives
    // before it knows the screen; the saved size stays as it was all the same.
    const std::vector<uint8_t> state = host->save();
    host->close();
    parent.reset();
    host.reset();
    makeHost();
    ASSERT_TRUE(host->load(state));
    const Size reread = host->size();
    EXPECT_LE(open(), 1u) << "after the reload";
    const Size reloaded = refuses ? EditorHost::made(c.answer, reread) : shown;
    EXPECT_TRUE(near(window(), reloaded, 2)) << text(window()) << ", not " << text(reloaded);
    EXPECT_TRUE(savedSizeBecomes(*host, units));
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.format) + "_" + info.param.name + "_" + std::to_string(info.param.dpi);
}

std::vector<Case> hostAnswers() {
    std::vector<Case> cases;
    for (const int dpi : {96, 144, 192}) {
        for (const char* format : {"vst3", "clap"}) {
            cases.push_back({format, Answer::kExact, "exact", dpi});
            cases.push_back({format, Answer::kExact, "scale", dpi, true});
            cases.push_back({format, Answer::kLogical, "logical", dpi});
            cases.push_back({format, Answer::kRefuses, "refuses", dpi});
            if (std::string(format) == "vst3") cases.push_back({format, Answer::kDocumented, "documented", dpi});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(HostAnswers, ModuleEditorHostSize, ::testing::ValuesIn(hostAnswers()), caseName);

}  // namespace
}  // namespace quillimore::test
