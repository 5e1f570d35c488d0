// Tests of A/B switching, together with undo as the plug-in composes them.
#include <gtest/gtest.h>

#include "plugin/AbSlots.h"
#include "plugin/UndoHistory.h"

using namespace quillimore;

namespace {

// The sound and the slots of an instance, with its switch and undo as the plug-in runs them.
struct Instrument {
  std::array<double, kParamCount> params{};
  double forget = 7, engrave = 120;
  AbSlots ab;
  UndoHistory history;
  double nowMs = 10000;

  UndoSnap capture() const {
    UndoSnap s;
    s.params = params;
    s.forget = forget;
    s.engrave = engrave;
    s.a = ab.halves[0];
    s.b = ab.halves[1];
    s.abSide = ab.side;
    return s;
  }
  void apply(const UndoSnap& s) {
    for (int i = 0; i < kForget; ++i) params[i] = s.params[i];
    forget = s.forget;
    engrave = s.engrave;
    ab.halves = {s.a, s.b};
    ab.side = s.abSide;
  }
  AbHalf grab() const {
    AbHalf h;
    h.valid = true;
    h.params = params;
    h.forget = params[kForget];
    h.engrave = params[kEngrave];
    return h;
  }
  void applyHalf(const AbHalf& h) {
    for (int i = 0; i < kForget; ++i) params[i] = h.params[i];
    if (h.hasMachine) {
      forget = h.forget;
      engrave = h.engrave;
    }
  }
  void abSwitch(int side) {
    if (!ab.wouldSwitch(side)) return;
    history.mark(capture());
    if (auto next = ab.switchTo(side, grab())) applyHalf(*next);
    history.push(capture(), nowMs += 1000);
  }
  void undo() {
    if (auto s = history.undo(capture())) apply(*s);
  }
};

}  // namespace

TEST(AbSwitch, EmptyTargetKeepsTheSoundAndStoresItInTheSlotLeft) {
  Instrument in;
  in.params[0] = 11;
  in.abSwitch(1);
  EXPECT_EQ(in.ab.side, 1);
  EXPECT_EQ(in.params[0], 11.0);
  EXPECT_TRUE(in.ab.halves[0].valid);
  EXPECT_EQ(in.ab.halves[0].params[0], 11.0);
  EXPECT_FALSE(in.ab.halves[1].valid);

  in.params[0] = 22;  // edit the sound heard on B
  in.abSwitch(0);
  EXPECT_EQ(in.ab.side, 0);
  EXPECT_EQ(in.params[0], 11.0);  // A's sound comes back
  EXPECT_EQ(in.ab.halves[1].params[0], 22.0);
  in.abSwitch(7);  // any non-zero side is B
  EXPECT_EQ(in.ab.side, 1);
  EXPECT_EQ(in.params[0], 22.0);
}

TEST(AbSwitch, SwitchingToTheActiveSideDoesNothing) {
  Instrument in;
  in.abSwitch(0);
  EXPECT_EQ(in.history.undoCount(), 0u);
  EXPECT_FALSE(in.ab.halves[0].valid);
  AbSlots slots;
  EXPECT_FALSE(slots.switchTo(0, AbHalf{}).has_value());
  EXPECT_EQ(slots.halves[0], AbHalf{});
}

TEST(AbSwitch, UndoOfASwitchRestoresSoundSlotsAndSide) {
  Instrument in;
  in.params[0] = 11;
  in.abSwitch(1);
  in.params[0] = 22;
  in.abSwitch(0);
  const UndoSnap beforeSecond = [&] {
    Instrument copy = in;
    copy.undo();
    return copy.capture();
  }();
  in.undo();
  EXPECT_EQ(in.ab.side, 1);
  EXPECT_EQ(in.params[0], 22.0);
  EXPECT_FALSE(in.ab.halves[1].valid);  // B was empty before it was left
  EXPECT_EQ(in.ab.halves[0].params[0], 11.0);
  EXPECT_EQ(in.capture(), beforeSecond);
}

TEST(AbSwitch, HalfWithoutMachineValuesLeavesForgetAndEngrave) {
  Instrument in;
  in.ab.halves[1].valid = true;
  in.ab.halves[1].params[0] = 5;
  in.ab.halves[1].forget = 60;  // as restored from a project: hasMachine false
  in.forget = 14;
  in.abSwitch(1);
  EXPECT_EQ(in.params[0], 5.0);
  EXPECT_EQ(in.forget, 14.0);

  in.ab.halves[0].hasMachine = true;
  in.ab.halves[0].forget = 3;
  in.abSwitch(0);
  EXPECT_EQ(in.forget, 3.0);
}
