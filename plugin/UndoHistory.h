// UndoHistory: the undo and redo stacks with the mark, the 400 ms coalescing and the 80-step cap.
//
// [editor-thread] only, so it takes no lock. The owner captures and applies snapshots; this type
// decides which snapshot goes where. Time is handed in by the caller (steady milliseconds), which
// keeps the coalescing testable without waiting.
#pragma once

#include <optional>
#include <vector>

#include "plugin/UndoSnap.h"

namespace quillimore {

// The steady clock in whole milliseconds (nanoseconds / 1e6, truncated), as a double.
double steadyMillis();

class UndoHistory {
 public:
  static constexpr std::size_t kMaxSteps = 80;
  static constexpr double kMergeWindowMs = 400.0;

  // Remembers the state before a change the editor is about to make.
  void mark(const UndoSnap& before);

  // Commits a change. `current` is the state after it, pushed only when nothing was marked.
  // Pushes closer than 400 ms to the previous one merge into the step on top (the window slides,
  // and the step kept is the state before the first change of the run). Empties the redo stack.
  void push(const UndoSnap& current, double nowMs);

  // One step back: `current` goes onto the redo stack and the step to apply is returned;
  // nullopt (nothing changes) when there is nothing to undo.
  std::optional<UndoSnap> undo(const UndoSnap& current);
  // One step forward, the mirror of undo.
  std::optional<UndoSnap> redo(const UndoSnap& current);

  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  std::size_t undoCount() const { return undoStack_.size(); }
  std::size_t redoCount() const { return redoStack_.size(); }
  bool marked() const { return marked_; }

 private:
  // Takes the top of `from` to apply and leaves `current` on `to`: undo and redo alike.
  std::optional<UndoSnap> travel(std::vector<UndoSnap>& from, std::vector<UndoSnap>& to, const UndoSnap& current);

  std::vector<UndoSnap> undoStack_;  // back() is the top
  std::vector<UndoSnap> redoStack_;
  UndoSnap markSnap_;
  bool marked_ = false;
  double lastPushMs_ = -1e18;
};

}  // namespace quillimore
