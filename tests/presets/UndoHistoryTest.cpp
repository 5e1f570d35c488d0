// Tests of the undo stacks: coalescing within 400 ms, the 80-step cap and redo clearing.
#include <gtest/gtest.h>

#include "plugin/UndoHistory.h"

using namespace quillimore;

namespace {

// A state told apart by its first parameter value.
UndoSnap state(double v) {
  UndoSnap s;
  s.params[0] = v;
  return s;
}

// One editor edit as the editor makes it: mark, change, push.
void edit(UndoHistory& h, double& current, double next, double nowMs) {
  h.mark(state(current));
  current = next;
  h.push(state(current), nowMs);
}

}  // namespace

TEST(UndoCoalescing, TenMovesHundredMillisecondsApartAreOneStep) {
  UndoHistory h;
  double v = 0;
  for (int i = 1; i <= 10; ++i) edit(h, v, i, 1000.0 + 100.0 * i);
  EXPECT_EQ(h.undoCount(), 1u);
  const auto back = h.undo(state(v));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->params[0], 0.0);  // the state before the first move
}

TEST(UndoCoalescing, TheWindowSlidesAcrossALongGesture) {
  UndoHistory h;
  double v = 0;
  for (int i = 1; i <= 50; ++i) edit(h, v, i, 300.0 * i);  // 15 s in all, never 400 ms apart
  EXPECT_EQ(h.undoCount(), 1u);
}

TEST(UndoCoalescing, MovesFiveHundredMillisecondsApartAreTwoSteps) {
  UndoHistory h;
  double v = 0;
  edit(h, v, 1, 1000);
  edit(h, v, 2, 1500);
  EXPECT_EQ(h.undoCount(), 2u);
  EXPECT_EQ(h.undo(state(v))->params[0], 1.0);
  EXPECT_EQ(h.undo(state(1))->params[0], 0.0);
}

TEST(UndoCoalescing, ExactlyFourHundredMillisecondsStartsANewStep) {
  UndoHistory h;
  double v = 0;
  edit(h, v, 1, 1000);
  edit(h, v, 2, 1400);
  EXPECT_EQ(h.undoCount(), 2u);
}

TEST(UndoCoalescing, PushWithoutMarkStoresTheCurrentState) {
  UndoHistory h;
  h.push(state(7), 0);
  EXPECT_FALSE(h.marked());
  EXPECT_EQ(h.undo(state(8))->params[0], 7.0);
}

TEST(UndoRedo, NewChangeAfterUndoClearsRedo) {
  UndoHistory h;
  double v = 0;
  edit(h, v, 1, 1000);
  edit(h, v, 2, 2000);
  const auto back = h.undo(state(v));
  v = back->params[0];
  EXPECT_TRUE(h.canRedo());
  edit(h, v, 5, 2100);  // within 400 ms of the last push, but an undo came between
  EXPECT_FALSE(h.canRedo());
  EXPECT_EQ(h.undoCount(), 2u);  // a new step, not merged into the older one
  EXPECT_EQ(h.undo(state(v))->params[0], 1.0);
}

TEST(UndoRedo, RedoReturnsTheStateUndoneFrom) {
  UndoHistory h;
  double v = 0;
  edit(h, v, 1, 1000);
  edit(h, v, 2, 2000);
  v = h.undo(state(v))->params[0];
  v = h.undo(state(v))->params[0];
  EXPECT_EQ(v, 0.0);
  v = h.redo(state(v))->params[0];
  EXPECT_EQ(v, 1.0);
  v = h.redo(state(v))->params[0];
  EXPECT_EQ(v, 2.0);
  EXPECT_FALSE(h.canRedo());
  EXPECT_EQ(h.undoCount(), 2u);
}

TEST(UndoRedo, EmptyStacksChangeNothing) {
  UndoHistory h;
  EXPECT_FALSE(h.undo(state(1)).has_value());
  EXPECT_FALSE(h.redo(state(1)).has_value());
  EXPECT_EQ(h.undoCount(), 0u);
  EXPECT_EQ(h.redoCount(), 0u);
}

TEST(UndoCap, EightyFiveChangesKeepTheNewestEighty) {
  UndoHistory h;
  double v = 0;
  for (int i = 1; i <= 85; ++i) edit(h, v, i, 1000.0 * i);
  EXPECT_EQ(h.undoCount(), 80u);
  double oldest = -1;
  while (auto back = h.undo(state(v))) {
    v = back->params[0];
    oldest = v;
  }
  EXPECT_EQ(oldest, 5.0);  // steps before values 0..4 are gone
  EXPECT_EQ(h.redoCount(), 80u);
}

TEST(UndoClock, SteadyMillisecondsAreWholeAndMonotonic) {
  const double a = steadyMillis();
  const double b = steadyMillis();
  EXPECT_EQ(a, static_cast<double>(static_cast<long long>(a)));
  EXPECT_LE(a, b);
}
