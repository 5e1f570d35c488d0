// The instance's life cycle as a host drives it: activation prepares the plug-in, reset clears
// it, and the calls out of order fail without harm.
#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

using ClapLifecycle = ClapInstanceTest;

TEST_F(ClapLifecycle, ActivationResetsParametersAndPreparesTheInstrument) {
  Probe p = readProbe(*inst_);
  EXPECT_EQ(p.resets, 0u);
  EXPECT_EQ(p.changesFrom(0), 0);
  start();
  p = readProbe(*inst_);
  EXPECT_EQ(p.resets, 1u);
  EXPECT_EQ(p.changesFrom(0), kTestParams) << "every parameter reported once, source reset";
  host::ClapEventList events;
  events.noteOn(0, 60, 1.0);
  inst_->process(8, events);
  EXPECT_EQ(inst_->output(0, 0).back(), 0.5);
  // The host's reset clears held notes on the audio thread.
  inst_->plugin()->reset(inst_->plugin());
  events.clear();
  inst_->process(8, events);
  EXPECT_EQ(inst_->output(0, 0).back(), 0.0);
  EXPECT_EQ(readProbe(*inst_).resets, 2u);
  inst_->deactivate();
  start(96000., 64);
  EXPECT_EQ(readProbe(*inst_).resets, 3u);
}

TEST_F(ClapLifecycle, CallsOutOfOrderFailHarmlessly) {
  const clap_plugin* p = inst_->plugin();
  EXPECT_FALSE(p->start_processing(p)) << "not active yet";
  p->stop_processing(p);
  p->deactivate(p);
  EXPECT_TRUE(p->init(p)) << "a second init changes nothing";
  ASSERT_TRUE(p->activate(p, 48000., 1, 128));
  EXPECT_FALSE(p->activate(p, 44100., 1, 128)) << "already active";
  EXPECT_EQ(p->get_extension(p, "clap.unknown"), nullptr);
  EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
  EXPECT_EQ(p->process(p, nullptr), CLAP_PROCESS_ERROR);
  p->on_main_thread(p);  // unrequested: harmless
  p->deactivate(p);
}

TEST_F(ClapLifecycle, HostWithoutOptionalExtensionsStillPlays) {
  host::ClapHostOptions bare;
  bare.timerSupport = false;
  bare.params = false;
  bare.state = false;
  bare.gui = false;
  inst_ = makeInstance(bare);
  ASSERT_NE(inst_, nullptr);
  start();
  host::ClapEventList events;
  events.noteOn(0, 72, 1.0);
  EXPECT_EQ(inst_->process(32, events), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(inst_->output(0, 1).back(), 0.5);
}

}  // namespace
}  // namespace quillimore::test
