// The size the editor agrees with a host, without a window: hosts that give what is asked, give
// it in logical pixels (1.5 times larger), refuse, or stop at their screen, through an opening,
// a grip change and five reopenings; and the request policy case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/SizeAgreement.h"

namespace quillimore {
namespace {

using Size = SizeAgreement::Size;

std::string text(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// A host as the editor sees it: the window it makes from the size it is told, and its answer to
// a request.
struct Host {
    enum Kind { kExact, kLogical, kRefuses, kScreen };
    Kind kind;
    const char* name;
    Size made(Size told) const { return kind == kLogical ? times(told, 1.5f) : told; }
    Size answer(Size asked, Size window) const {
        switch (kind) {
            case kExact: return asked;
            case kLogical: return times(asked, 1.5f);
            case kRefuses: return window;
            case kScreen: return {std::min(asked.w, 1920), std::min(asked.h, 1200)};
        }
        return window;
    }
    static Size times(Size s, float f) {
        return {static_cast<int>(std::lround(s.w * f)), static_cast<int>(std::lround(s.h * f))};
    }
};

// One opening of the editor in `host`, run until the host's window settles.
class Session {
public:
    Session(const Host& host, Size told, Size wanted) : host_(host) {
        agreement.open(told, wanted, true);
        window = host.made(told);
        run(agreement.firstSeen(window));
    }
    // The user's change with the grip; the requests it made until the window settled.
    int choose(Size chosen) {
        const int before = requests;
        run(agreement.choose(chosen, window));
        return requests - before;
    }

    SizeAgreement agreement;
    Size window{};
    Size kept{};
    int requests = 0;

private:
    void run(SizeAgreement::Steps steps) {
        for (int answers = 0; answers < 10; ++answers) {
            if (steps.keep) kept = *steps.keep;
            if (steps.ask) {
                ++requests;
                window = host_.answer(*steps.ask, window);
            }
            steps = agreement.settled(window);
            if (!steps.ask && !steps.keep && !agreement.awaiting()) return;
        }
        ADD_FAILURE() << host_.name << ": the size never settles";
    }
    const Host& host_;
};

bool near(Size a, Size b, int slack) { return std::abs(a.w - b.w) <= slack && std::abs(a.h - b.h) <= slack; }

TEST(SizeAgreement, EachHostSettlesAfterItsFirstAnswerAndReopensAtTheSameSize) {
    const Host hosts[] = {{Host::kExact, "exact"}, {Host::kLogical, "logical pixels"}, {Host::kRefuses, "refuses"}};
    for (const Host& host : hosts) {
        for (const float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(std::string(host.name) + " at scale " + std::to_string(scale));
            // A first opening: the host read the panel's size before the editor knew the screen.
            const Size panel{static_cast<int>(std::lround(960 * scale)), static_cast<int>(std::lround(660 * scale))};
            Session first(host, {960, 660}, panel);
            EXPECT_LE(first.requests, 1) << "at the opening";
            const Size opened = host.kind == Host::kRefuses ? Size{960, 660} : panel;
            EXPECT_EQ(text(first.window), text(opened));
            EXPECT_FLOAT_EQ(first.agreement.multiple(), host.kind == Host::kLogical ? 1.5f : 1.0f);

            // The grip dragged 150 pixels inwards: a window that much smaller where the host
            // gives sizes at all, asked once.
            const Size chosen{opened.w - 150, SizeAgreement::heightFor(opened.w - 150)};
            EXPECT_EQ(first.choose(chosen), 1);
            const Size after = host.kind == Host::kRefuses ? opened : chosen;
            EXPECT_TRUE(near(first.window, after, 2)) << text(first.window);
            EXPECT_TRUE(near(first.kept, first.window, 2)) << "kept " << text(first.kept);

            // Closing and reopening five times: the host is told the kept size each time.
            Size kept = first.kept;
            for (int cycle = 1; cycle <= 5; ++cycle) {
                Session again(host, kept, kept);
                EXPECT_LE(again.requests, 1) << "reopening " << cycle;
                EXPECT_TRUE(near(again.window, first.window, 2)) << "reopening " << cycle << ": " << text(again.window);
                EXPECT_TRUE(near(again.kept.w ? again.kept : kept, kept, 1)) << "reopening " << cycle;
                if (again.kept.w) kept = again.kept;
            }
        }
    }
}

// Where the multiple shows only in a change's answer, that change is final at the host's size,
// the user's choice is kept, and the next change follows the hand.
TEST(SizeAgreement, AMultipleFirstSeenInAnAnswerDividesTheNextRequests) {
    const Host logical{Host::kLogical, "logical pixels"};
    SizeAgreement a;
    a.open({1440, 990}, {1440, 990}, true);  // this host's window happens to be what it was told
    EXPECT_FALSE(a.firstSeen({1440, 990}).ask);
    SizeAgreement::Steps s = a.choose({1290, 887}, {1440, 990});
    ASSERT_TRUE(s.ask);
    EXPECT_EQ(text(*s.ask), "1290x887");
    const Size given = logical.answer(*s.ask, {1440, 990});
    s = a.settled(given);
    EXPECT_FALSE(s.ask) << "no second request to correct the answer";
    ASSERT_TRUE(s.keep);
    EXPECT_EQ(text(*s.keep), "1290x887") << "the size the user chose";
    EXPECT_NEAR(a.multiple(), 1.5f, 0.001f);
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(text(*s.frame), "1290x887") << "the host's window in its own pixels";
    s = a.choose({1785, 1227}, given);  // 150 pixels narrower than the host's window
    ASSERT_TRUE(s.ask);
    EXPECT_EQ(text(*s.ask), "1190x818");
    EXPECT_TRUE(near(logical.answer(*s.ask, given), {1785, 1227}, 2));
}

TEST(SizeAgreement, ARequestIsFinalButForOneRequestForTheProportion) {
    struct Case {
        const char* what;
        Size window, chosen;  // the host's window and the user's choice
        Size answer;          // the host's answer to the choice
        bool proportionAsked;
        Size answerToThat;
        Size kept;
    } cases[] = {
        {"given as asked", {960, 660}, {1200, 825}, {1200, 825}, false, {}, {1200, 825}},
        {"refused: the window is taken as it is", {960, 660}, {1200, 825}, {960, 660}, false, {}, {960, 660}},
        {"given smaller in the proportion: a limit, taken", {960, 660}, {2400, 1650}, {1600, 1100}, false, {}, {1600, 1100}},
        {"stopped at the screen's height: the proportion asked once", {960, 660}, {2400, 1650}, {2400, 1200}, true,
         {2400, 1200}, {2400, 1650}},
        {"the proportion's answer is final too", {960, 660}, {2400, 1650}, {1920, 1200}, true, {1750, 1200},
         {1920, 1320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SizeAgreement a;
        a.open(c.window, c.window, true);
        a.firstSeen(c.window);
        ASSERT_TRUE(a.choose(c.chosen, c.window).ask);
        SizeAgreement::Steps s = a.settled(c.answer);
        ASSERT_TRUE(s.keep);
        EXPECT_EQ(s.ask.has_value(), c.proportionAsked);
        if (s.ask) {
            EXPECT_EQ(text(*s.ask), text({c.answer.w, SizeAgreement::heightFor(c.answer.w)}));
            EXPECT_FALSE(a.settled(c.answerToThat).ask);
        }
        EXPECT_EQ(text(*s.keep), text(c.kept));
        EXPECT_FLOAT_EQ(a.multiple(), 1.0f) << "no steady multiple";
        EXPECT_FALSE(a.awaiting());
        EXPECT_FALSE(a.settled(c.proportionAsked ? c.answerToThat : c.answer).ask) << "the window stays";
    }
}

TEST(SizeAgreement, TheHostsWindowAtTheOpening) {
    struct Case {
        const char* what;
        Size told, wanted, window;
        bool mayAsk;
        bool asks;
        Size asked;
        float multiple;
    } cases[] = {
        {"already the size wanted: nothing asked", {960, 660}, {1440, 990}, {1440, 990}, true, false, {}, 1.5f},
        {"within 16 pixels: nothing asked", {960, 660}, {960, 660}, {970, 670}, true, false, {}, 1.0f},
        {"made at what it was told on a denser screen", {960, 660}, {1440, 990}, {960, 660}, true, true, {1440, 990}, 1.0f},
        {"made 1.5 times what it was told: asked in its pixels", {960, 660}, {960, 660}, {1440, 990}, true, true,
         {640, 440}, 1.5f},
        {"a window out of the proportion shows no multiple", {960, 660}, {960, 660}, {1440, 800}, true, true,
         {960, 660}, 1.0f},
        {"a host that must not be asked from the editor", {960, 660}, {1440, 990}, {960, 660}, false, false, {}, 1.0f},
    };
    for (const Case& c : cases) {
        SizeAgreement a;
        a.open(c.told, c.wanted, c.mayAsk);
        const SizeAgreement::Steps s = a.firstSeen(c.window);
        EXPECT_EQ(s.ask.has_value(), c.asks) << c.what;
        if (s.ask && c.asks) {
            EXPECT_EQ(text(*s.ask), text(c.asked)) << c.what;
        }
        EXPECT_FALSE(s.keep) << c.what << ": the opening keeps the saved size";
        EXPECT_FLOAT_EQ(a.multiple(), c.multiple) << c.what;
        ASSERT_TRUE(s.units) << c.what << ": the host's units are known from the opening on";
        EXPECT_TRUE(s.units->known()) << c.what;
    }
}

// A host in logical pixels says sizes in them too (the size it gave its window, the size it
// checked): a steady fraction of its window at the screen's scale shows its units, its window's
// own size shows pixels, and a size merely said beside a window that did not follow shows
// nothing.
TEST(SizeAgreement, TheHostsUnitsShowInTheSizesItSays) {
    struct Case {
        const char* what;
        float screen, before;  // the screen's scale, the units known before
        Size said, window;
        bool step;
        float after;
    } cases[] = {
        {"a third of its window less at 1.5x: logical pixels", 1.5f, 1, {960, 660}, {1440, 990}, true, 1.5f},
        {"rounded to whole units: still the screen's scale", 1.5f, 1, {827, 569}, {1241, 854}, true, 1.5f},
        {"half its window at 2x", 2, 1, {960, 660}, {1920, 1320}, true, 2},
        {"its window's own size: pixels", 1.5f, 1.5f, {1440, 990}, {1440, 990}, true, 1},
        {"the size asked, the window left as it was", 1.5f, 1, {1240, 853}, {1440, 990}, false, 1},
        {"a steady multiple that is not the screen's", 1.5f, 1, {1000, 688}, {1250, 860}, false, 1},
        {"the units already known", 2, 2, {860, 591}, {1720, 1182}, false, 2},
    };
    for (const Case& c : cases) {
        SizeAgreement said;
        said.open(c.said, c.window, true, iplug::HostUnits(c.before), c.screen);
        const SizeAgreement::Steps s = said.hostSaid(c.said, c.window);
        EXPECT_EQ(s.units.has_value(), c.step) << c.what;
        EXPECT_FLOAT_EQ(said.multiple(), c.after) << c.what;
    }
}

// The units outlast the opening that showed them: the next opening is told the kept size in
// them, its window needs nothing, and the grip asks in them.
TEST(SizeAgreement, UnitsKnownFromAnEarlierOpeningServeTheNext) {
    SizeAgreement a;
    a.open({827, 569}, {1241, 854}, true, iplug::HostUnits(1.5f), 1.5f);
    SizeAgreement::Steps s = a.firstSeen({1241, 854});
    EXPECT_FALSE(s.ask);
    ASSERT_TRUE(s.frame);
    EXPECT_EQ(text(*s.frame), "827x569");
    EXPECT_FLOAT_EQ(a.multiple(), 1.5f);
    s = a.choose({1541, 1059}, {1241, 854});
    ASSERT_TRUE(s.ask);
    EXPECT_EQ(text(*s.ask), "1027x706");
    s = a.settled({1541, 1059});  // the host's window at 1027 x 706 of its units
    EXPECT_FALSE(s.ask);
    ASSERT_TRUE(s.keep);
    EXPECT_EQ(text(*s.keep), "1541x1059") << "the user's choice";
    EXPECT_FALSE(s.units) << "nothing new shown";
}

// A host that keeps the window it made from what it read, which a new instance gives before it
// knows the screen: the saved size stays as it was, reload after reload.
TEST(SizeAgreement, AnOpeningTheHostRefusesKeepsTheSavedSize) {
    const Size saved{1440, 990};  // the editor's pixels at 1.5x for 960 x 660 saved
    Size kept = saved;
    for (int reload = 1; reload <= 3; ++reload) {
        SizeAgreement a;
        const Size read{static_cast<int>(std::lround(kept.w / 1.5)), static_cast<int>(std::lround(kept.h / 1.5))};
        a.open(read, kept, true, {}, 1.5f);
        ASSERT_TRUE(a.firstSeen(read).ask) << "reload " << reload;
        const SizeAgreement::Steps s = a.settled(read);  // refused
        EXPECT_FALSE(s.keep) << "reload " << reload << ": kept " << (s.keep ? text(*s.keep) : "");
        EXPECT_FALSE(s.ask);
        if (s.keep) kept = *s.keep;
    }
    EXPECT_EQ(text(kept), text(saved));
}

TEST(SizeAgreement, SizesTheHostChoosesItself) {
    SizeAgreement a;
    a.open({960, 660}, {960, 660}, true);
    a.firstSeen({960, 660});
    EXPECT_FALSE(a.settled({960, 660}).keep) << "nothing changed";
    EXPECT_FALSE(a.settled({970, 668}).keep) << "within 16 pixels";
    SizeAgreement::Steps s = a.settled({1000, 700});
    ASSERT_TRUE(s.keep && s.ask);
    EXPECT_EQ(text(*s.keep), "1000x688");
    EXPECT_EQ(text(*s.ask), "1000x688");
    s = a.settled({1000, 700});  // the host keeps its height
    EXPECT_FALSE(s.ask) << "asked once";
    s = a.settled({1200, 825});
    ASSERT_TRUE(s.keep);
    EXPECT_EQ(text(*s.keep), "1200x825");
    EXPECT_FALSE(s.ask) << "in the proportion already";
    // The user chooses the size the window has: nothing to ask.
    s = a.choose({1200, 825}, {1200, 825});
    EXPECT_FALSE(s.ask);
    ASSERT_TRUE(s.keep);

    SizeAgreement quiet;  // a host that must not be asked still has its sizes kept
    quiet.open({960, 660}, {1200, 825}, false);
    quiet.firstSeen({960, 660});
    s = quiet.settled({1000, 700});
    EXPECT_FALSE(s.ask);
    ASSERT_TRUE(s.keep);
    EXPECT_EQ(text(*s.keep), "1000x688");
}

}  // namespace
}  // namespace quillimore
