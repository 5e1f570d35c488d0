// State: exactly the plug-in's chunk, written and read through streams that move few bytes a
// call; damaged state is refused and changes nothing.
#include <random>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

using ClapState = ClapInstanceTest;

// Sets the given values through a main-thread flush with every event at time 0, so no activation
// is needed.
void setParams(host::ClapInstance& inst, std::initializer_list<std::pair<clap_id, double>> values) {
  host::ClapEventList events;
  for (auto [id, v] : values) events.paramValue(0, id, v);
  inst.flushParams(events);
}

TEST_F(ClapState, RoundTripsThroughShortReadsAndWrites) {
  // Every value is set away from its default, so a load that did nothing would fail the
  // comparison.
  setParams(*inst_, {{0, 12.5}, {1, 13}, {2, 2}, {3, 555}});
  // Chunks of 1, 3 and 7 bytes force many partial stream calls; SIZE_MAX allows everything in one
  // call.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096},
                            SIZE_MAX}) {
    const auto bytes = inst_->saveState(chunk);
    ASSERT_TRUE(bytes.has_value()) << chunk;
    // Compared with an unlimited save: how the bytes are split across calls must not change them.
    ASSERT_EQ(bytes, inst_->saveState()) << "the same bytes whatever the write size";
    // A fresh instance with default values is loaded each pass, so only the saved bytes can supply
    // the values.
    auto other = makeInstance();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->loadState(*bytes, chunk)) << chunk;
    for (clap_id id = 0; id < 4; ++id) EXPECT_EQ(other->paramValue(id), inst_->paramValue(id));
  }
}

TEST_F(ClapState, TheStreamHoldsExactlyTheChunk) {
  const auto bytes = inst_->saveState();
  ASSERT_TRUE(bytes.has_value());
  // Magic, four doubles and the nine probe words: nothing before, nothing after.
  ASSERT_EQ(bytes->size(), 4u + 4 * 8 + 11 * 4);
  std::uint32_t magic = 0;
  // Copies the magic out in host byte order to avoid an unaligned read.
  std::memcpy(&magic, bytes->data(), 4);
  EXPECT_EQ(magic, 0x51545354u);
}

// A VST3 module saves the same chunk followed by its bypass flag; the CLAP side reads the chunk
// and leaves what follows.
TEST_F(ClapState, AChunkFollowedByAVst3BypassFlagLoads) {
  setParams(*inst_, {{0, 44}, {2, 1}});
  auto bytes = inst_->saveState();
  ASSERT_TRUE(bytes.has_value());
  // These four bytes follow the chunk and must be left unread, without failing the load.
  const std::uint8_t bypassOn[4] = {1, 0, 0, 0};
  bytes->insert(bytes->end(), bypassOn, bypassOn + 4);
  auto other = makeInstance();
  ASSERT_NE(other, nullptr);
  // The load reads five bytes per call.
  ASSERT_TRUE(other->loadState(*bytes, 5));
  EXPECT_EQ(other->paramValue(0), 44.0);
  EXPECT_EQ(other->paramValue(2), 1.0);
}

TEST_F(ClapState, DamagedStateIsRefusedAndChangesNothing) {
  setParams(*inst_, {{0, 33}});
  const auto good = inst_->saveState();
  ASSERT_TRUE(good.has_value());
  // A fixed seed makes the random bytes the same on every run.
  std::mt19937 rng(7);
  std::vector<std::uint8_t> random(200);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  const std::vector<std::vector<std::uint8_t>> bad = {
      {}, random, {good->begin(), good->begin() + 20}, {good->begin(), good->begin() + 3}};
  for (const auto& bytes : bad) {
    EXPECT_FALSE(inst_->loadState(bytes)) << bytes.size() << " bytes";
    // Each refused load leaves Gain at 33, its value from before the load.
    EXPECT_EQ(inst_->paramValue(0), 33.0);
  }
}

TEST_F(ClapState, StreamErrorsFailCleanly) {
  const auto* state = inst_->extension<clap_plugin_state>(CLAP_EXT_STATE);
  ASSERT_NE(state, nullptr);
  // A write that reports an error makes save fail.
  clap_ostream failingOut{nullptr, [](const clap_ostream*, const void*, std::uint64_t) {
                            return std::int64_t{-1};
                          }};
  EXPECT_FALSE(state->save(inst_->plugin(), &failingOut));
  // A write that moves nothing counts as a failure too.
  clap_ostream stuckOut{nullptr, [](const clap_ostream*, const void*, std::uint64_t) {
                          return std::int64_t{0};
                        }};
  EXPECT_FALSE(state->save(inst_->plugin(), &stuckOut));
  // A read that reports an error makes load fail.
  clap_istream failingIn{nullptr, [](const clap_istream*, void*, std::uint64_t) {
                           return std::int64_t{-1};
                         }};
  EXPECT_FALSE(state->load(inst_->plugin(), &failingIn));
  // Null streams fail on both sides rather than being dereferenced.
  EXPECT_FALSE(state->save(inst_->plugin(), nullptr));
  EXPECT_FALSE(state->load(inst_->plugin(), nullptr));
}

}  // namespace
}  // namespace quillimore::test
