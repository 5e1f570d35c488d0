// Tests of the one-producer, one-consumer ring used between the editor, audio and idle threads.
#include "plugin/EditorNoteEvent.h"
#include "plugin/SpscRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using quillimore::EditorNoteEvent;
using quillimore::SpscRing;

TEST(SpscRing, KeepsOrderAndDropsTheNewEntryWhenFull) {
    SpscRing<EditorNoteEvent, 128> ring;
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(ring.push({EditorNoteEvent::kNoteOn, uint8_t(i), 0.5f}));
    }
    // The 129th event is dropped; the ring keeps the first 128.
    EXPECT_FALSE(ring.push({EditorNoteEvent::kNoteOff, 99, 0.f}));
    EditorNoteEvent e;
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(ring.pop(e));
        EXPECT_EQ(e.note, i);
        EXPECT_EQ(e.kind, EditorNoteEvent::kNoteOn);
    }
    EXPECT_FALSE(ring.pop(e));
    // After draining, the ring takes entries again.
    EXPECT_TRUE(ring.push({EditorNoteEvent::kNoteOff, 7, 0.f}));
    ASSERT_TRUE(ring.pop(e));
    EXPECT_EQ(e.note, 7);
}

TEST(SpscRing, SurvivesTheWrapOfItsCounters) {
    SpscRing<int, 64> ring;
    ring.write.store(0xFFFFFFF0u);
    ring.read.store(0xFFFFFFF0u);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(ring.push(i));
    EXPECT_FALSE(ring.push(64));
    EXPECT_EQ(ring.size(), 64u);
    int v = -1;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(ring.pop(v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(ring.pop(v));
    EXPECT_LT(ring.write.load(), 0x100u);  // wrapped past zero
}

TEST(SpscRing, HandsEveryEntryAcrossThreadsInOrder) {
    SpscRing<uint32_t, 64> ring;
    constexpr uint32_t kCount = 200000;
    // The producer retries a full ring here so that every value crosses; the consumer checks
    // that each arrives once, whole and in order.
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            while (!ring.push(i)) std::this_thread::yield();
        }
    });
    std::vector<uint32_t> received;
    received.reserve(kCount);
    uint32_t v;
    while (received.size() < kCount) {
        if (ring.pop(v)) {
            received.push_back(v);
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(received[i], i);
    EXPECT_FALSE(ring.pop(v));
}
