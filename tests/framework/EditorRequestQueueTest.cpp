// EditorRequestQueue: order, bounds and the rule that an accepted gesture always closes.
#include "framework/EditorRequestQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using iplug::EditorRequest;
using iplug::EditorRequestQueue;

namespace {

// Builds a request of the given kind for one parameter index, with its normalised value.
EditorRequest req(EditorRequest::Kind kind, int idx = 0, double v = 0) {
  EditorRequest r;
  r.kind = kind;
  r.paramIdx = idx;
  r.normalized = v;
  return r;
}

// Pops until pop returns false, keeping the order in which requests came out.
std::vector<EditorRequest> drain(EditorRequestQueue& q) {
  std::vector<EditorRequest> out;
  EditorRequest r;
  while (q.pop(r)) out.push_back(r);
  return out;
}

}  // namespace

TEST(EditorRequestQueue, DeliversInOrder) {
  // The argument is the number of parameters: a request for an index at or beyond it is refused,
  // as the last check of the next-but-one test shows.
  EditorRequestQueue q(4);
  EXPECT_TRUE(q.push(req(EditorRequest::kBeginEdit, 2)));
  EXPECT_TRUE(q.push(req(EditorRequest::kValue, 2, 0.25)));
  EXPECT_TRUE(q.push(req(EditorRequest::kEndEdit, 2)));
  const auto out = drain(q);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].kind, EditorRequest::kValue);
  EXPECT_EQ(out[1].normalized, 0.25);
  EXPECT_TRUE(q.empty());
}

// Two gestures are opened, then values flood the queue; values stop being taken while room remains
// for the ends of the accepted begins, so after both ends the queue holds exactly kCapacity items.
TEST(EditorRequestQueue, FullQueueDropsValuesButNeverAnEnd) {
  EditorRequestQueue q(2);
  ASSERT_TRUE(q.push(req(EditorRequest::kBeginEdit, 0)));
  ASSERT_TRUE(q.push(req(EditorRequest::kBeginEdit, 1)));
  int accepted = 0;
  for (int i = 0; i < 5000; ++i) accepted += q.push(req(EditorRequest::kValue, i % 2, 0.5)) ? 1 : 0;
  EXPECT_LT(accepted, 5000);
  // A begin is refused when the queue is full, so no gesture opens that could not be closed.
  EXPECT_FALSE(q.push(req(EditorRequest::kBeginEdit, 0)));  // no room for a new gesture
  EXPECT_TRUE(q.push(req(EditorRequest::kEndEdit, 1)));
  EXPECT_TRUE(q.push(req(EditorRequest::kEndEdit, 0)));
  const auto out = drain(q);
  ASSERT_EQ(out.size(), EditorRequestQueue::kCapacity);
  EXPECT_EQ(out.back().kind, EditorRequest::kEndEdit);
}

// The begin for parameter 1 is refused while the queue is full; its later end is refused too, even
// with the queue drained, so the consumer never sees an end without its begin.
TEST(EditorRequestQueue, EndOfADroppedBeginIsDroppedToo) {
  EditorRequestQueue q(2);
  while (q.push(req(EditorRequest::kValue, 0))) {
  }
  EXPECT_FALSE(q.push(req(EditorRequest::kBeginEdit, 1)));
  EditorRequest r;
  while (q.pop(r)) {
  }
  EXPECT_FALSE(q.push(req(EditorRequest::kEndEdit, 1)));
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.push(req(EditorRequest::kValue, 7)));  // unknown parameter
}

TEST(EditorRequestQueue, ProducerAndConsumerOnTwoThreads) {
  // One parameter; the producer retries only the begin, while the value and end pushes may be
  // dropped or accepted as the queue allows.
  EditorRequestQueue q(1);
  constexpr int kGestures = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kGestures; ++i) {
      while (!q.push(req(EditorRequest::kBeginEdit, 0))) std::this_thread::yield();
      q.push(req(EditorRequest::kValue, 0, i));
      q.push(req(EditorRequest::kEndEdit, 0));
    }
  });
  int begins = 0, ends = 0, open = 0;
  double lastValue = -1;
  // The loop ends only after kGestures ends, which holds only if every accepted begin's end was
  // accepted too.
  while (ends < kGestures) {
    EditorRequest r;
    if (!q.pop(r)) continue;
    if (r.kind == EditorRequest::kBeginEdit) ++begins, ++open;
    if (r.kind == EditorRequest::kEndEdit) ++ends, --open;
    if (r.kind == EditorRequest::kValue) {
      // Values may be dropped, but those that arrive keep their order, so each is larger than the
      // last.
      EXPECT_GT(r.normalized, lastValue);
      lastValue = r.normalized;
    }
    ASSERT_GE(open, 0);
    // Begins and ends must alternate: at most one gesture is open at any moment, and never fewer
    // than none.
    ASSERT_LE(open, 1);
  }
  producer.join();
  // Every begin was retried until accepted, so exactly kGestures of them came through.
  EXPECT_EQ(begins, kGestures);
}
