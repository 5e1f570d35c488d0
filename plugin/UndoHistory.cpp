// UndoHistory: stack rules of undo, redo and coalesced pushes.
#include "plugin/UndoHistory.h"

#include <chrono>

namespace quillimore {

// Integer division runs before the conversion, so the fraction of a millisecond is dropped:
// 1,234,567,890 ns gives 1234.0, not 1234.56789.
double steadyMillis() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<double>(ns / 1000000);
}

void UndoHistory::mark(const UndoSnap& before) {
  markSnap_ = before;
  marked_ = true;
}

void UndoHistory::push(const UndoSnap& current, double nowMs) {
  // Merge: pushes at 0, 300 and 650 ms all fall into one step, because each is compared with the
  // previous push (300 < 400, then 350 < 400). Clearing the mark keeps the step already on top,
  // which holds the state before the run began.
  if (nowMs - lastPushMs_ < kMergeWindowMs && !undoStack_.empty()) {
    marked_ = false;
    lastPushMs_ = nowMs;
    redoStack_.clear();
    return;
  }
  lastPushMs_ = nowMs;
  // A marked state is the state before the change, so undoing returns to it. Without a mark,
  // `current` is the state after the change.
  undoStack_.push_back(marked_ ? markSnap_ : current);
  marked_ = false;
  // Erasing the oldest entry keeps at most 80 steps after any push.
  if (undoStack_.size() > kMaxSteps) undoStack_.erase(undoStack_.begin());
  redoStack_.clear();
}

std::optional<UndoSnap> UndoHistory::undo(const UndoSnap& current) { return travel(undoStack_, redoStack_, current); }

std::optional<UndoSnap> UndoHistory::redo(const UndoSnap& current) { return travel(redoStack_, undoStack_, current); }

std::optional<UndoSnap> UndoHistory::travel(std::vector<UndoSnap>& from, std::vector<UndoSnap>& to,
                                            const UndoSnap& current) {
  if (from.empty()) return std::nullopt;
  // Saving `current` on the opposite stack lets the reverse move return to the exact state being
  // left.
  to.push_back(current);
  UndoSnap step = from.back();
  from.pop_back();
  // The next push must start a new step, never merge into the one below.
  lastPushMs_ = -1e18;
  return step;
}

}  // namespace quillimore
