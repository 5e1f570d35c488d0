// EditorRequestQueue: editor-to-host requests (gestures, values, group edits, resizes) handed
// from the thread that makes them to the thread allowed to call the host.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace iplug {

struct EditorRequest {
  enum Kind : uint8_t { kBeginEdit, kValue, kEndEdit, kBeginGroup, kEndGroup, kResize };
  Kind kind = kValue;
  int paramIdx = -1;
  double normalized = 0.;  // kValue
  int width = 0;           // kResize
  int height = 0;
};

// Bounded ring, one consumer. Producers ([editor-thread] or [main-thread], never the audio thread)
// are serialised by a lock of their own; the consumer ([main-thread] for VST3, [audio-thread] for
// CLAP) is lock-free. When the ring runs short, values and resizes are dropped first: every
// accepted begin keeps a slot for its end, so a host never sees a gesture that does not close.
class EditorRequestQueue {
 public:
  static constexpr uint32_t kCapacity = 1024;

  explicit EditorRequestQueue(int nParams = 0);

  // [editor-thread | main-thread] Returns false when the record was dropped.
  bool push(const EditorRequest& request);
  // [consumer] Oldest record first; false when empty.
  bool pop(EditorRequest& out);
  bool empty() const;

 private:
  uint32_t freeSlots() const;
  bool append(const EditorRequest& request);

  std::vector<EditorRequest> ring_;
  std::atomic<uint32_t> write_{0};
  std::atomic<uint32_t> read_{0};

  // Producer side, under producerLock_.
  std::mutex producerLock_;
  std::vector<uint16_t> openPerParam_;  // accepted begins still waiting for their end
  uint32_t reservedEnds_ = 0;           // slots kept for those ends and for an open group's end
  uint16_t openGroups_ = 0;
};

}  // namespace iplug
