// EditorRequestQueue: reservation rule and the ring itself.
#include "framework/EditorRequestQueue.h"

namespace iplug {

// The ring is allocated once. A non-positive nParams leaves no known parameter, so every kValue
// and edit record is refused.
EditorRequestQueue::EditorRequestQueue(int nParams)
    : ring_(kCapacity), openPerParam_(static_cast<size_t>(nParams > 0 ? nParams : 0), 0) {}

uint32_t EditorRequestQueue::freeSlots() const {
  // The counters run freely and wrap, and their unsigned difference is still the fill. The acquire
  // on read_ pairs with pop's release, so a slot counted free has already been copied out.
  return kCapacity - (write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
}

bool EditorRequestQueue::append(const EditorRequest& request) {
  // Only a producer holding the lock writes write_, so a relaxed load is enough here.
  const uint32_t w = write_.load(std::memory_order_relaxed);
  // 1024 divides 2^32, so w % kCapacity keeps hitting the right slot when the counter wraps.
  ring_[w % kCapacity] = request;
  // The release publishes the record before the consumer's acquire load can see the new count.
  write_.store(w + 1, std::memory_order_release);
  return true;
}

bool EditorRequestQueue::push(const EditorRequest& request) {
  std::lock_guard<std::mutex> hold(producerLock_);
  const uint32_t free = freeSlots();
  const bool paramKnown = request.paramIdx >= 0 && request.paramIdx < static_cast<int>(openPerParam_.size());
  switch (request.kind) {
    case EditorRequest::kBeginEdit:
    case EditorRequest::kBeginGroup: {
      // Room for this record, for its own end and for every end already promised.
      if (free < reservedEnds_ + 2) return false;
      if (request.kind == EditorRequest::kBeginEdit) {
        // The per-parameter count stops at UINT16_MAX; a begin past that is refused so the count
        // of owed ends stays exact.
        if (!paramKnown || openPerParam_[static_cast<size_t>(request.paramIdx)] == UINT16_MAX) return false;
        ++openPerParam_[static_cast<size_t>(request.paramIdx)];
      } else {
        if (openGroups_ == UINT16_MAX) return false;
        ++openGroups_;
      }
      ++reservedEnds_;
      return append(request);
    }
    case EditorRequest::kEndEdit:
      if (paramKnown && openPerParam_[static_cast<size_t>(request.paramIdx)] > 0) {
        --openPerParam_[static_cast<size_t>(request.paramIdx)];
        --reservedEnds_;
        return append(request);  // its slot was kept when the begin was accepted
      }
      // An end whose begin was dropped (or never sent) is dropped with it.
      return false;
    case EditorRequest::kEndGroup:
      if (openGroups_ > 0) {
        --openGroups_;
        --reservedEnds_;
        return append(request);
      }
      return false;
    case EditorRequest::kValue:
      if (!paramKnown) return false;
      [[fallthrough]];
    case EditorRequest::kResize:
      // Values and resizes may use only slots beyond those kept for ends: with 3 reserved, they
      // need at least 4 free.
      if (free < reservedEnds_ + 1) return false;
      return append(request);
  }
  return false;
}

bool EditorRequestQueue::pop(EditorRequest& out) {
  const uint32_t r = read_.load(std::memory_order_relaxed);
  // Equal counters mean empty. The acquire here sees the record the producer wrote before its
  // release.
  if (r == write_.load(std::memory_order_acquire)) return false;
  out = ring_[r % kCapacity];
  // The release lets a producer count this slot free only after it has been copied out.
  read_.store(r + 1, std::memory_order_release);
  return true;
}

bool EditorRequestQueue::empty() const {
  return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
}

}  // namespace iplug
