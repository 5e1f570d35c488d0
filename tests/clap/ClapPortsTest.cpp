// Audio ports and their three configurations; note ports; playing on each configuration.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

using ClapAudioPorts = ClapInstanceTest;

TEST_F(ClapAudioPorts, MainOnlyUntilTheHostSelects) {
  const auto* ports = inst_->extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_NE(ports, nullptr);
  // The instrument has no audio inputs.
  EXPECT_EQ(ports->count(inst_->plugin(), true), 0u);
  ASSERT_EQ(ports->count(inst_->plugin(), false), 1u);
  clap_audio_port_info info{};
  ASSERT_TRUE(ports->get(inst_->plugin(), 0, false, &info));
  EXPECT_EQ(info.id, 0u);
  EXPECT_EQ(info.channel_count, 2u);
  EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
  // There is no in-place pairing, since there is no input to pair with.
  EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
  // The port takes 64-bit samples, prefers them, and requires every port to use the same sample
  // size.
  EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                            CLAP_AUDIO_PORT_PREFERS_64BITS |
                            CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE);
  // Index 1 and the input side both fail while only the main output exists.
  EXPECT_FALSE(ports->get(inst_->plugin(), 1, false, &info));
  EXPECT_FALSE(ports->get(inst_->plugin(), 0, true, &info));
}

TEST_F(ClapAudioPorts, ThreeConfigurationsDescribedAndSelectable) {
  const auto* cfg = inst_->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  const auto* ports = inst_->extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_NE(cfg, nullptr);
  ASSERT_EQ(cfg->count(inst_->plugin()), 3u);
  struct Case {
    const char* name;
    std::uint32_t outputs;
    std::vector<std::string> portNames;
  };
  const Case cases[] = {{"Output", 1, {"Output"}},
                        {"Main + Bare", 2, {"Main", "Bare"}},
                        {"Main + Bare + Wear", 3, {"Main", "Bare", "Wear"}}};
  for (std::uint32_t i = 0; i < 3; ++i) {
    clap_audio_ports_config c{};
    ASSERT_TRUE(cfg->get(inst_->plugin(), i, &c));
    EXPECT_EQ(c.id, i);
    EXPECT_STREQ(c.name, cases[i].name);
    EXPECT_EQ(c.input_port_count, 0u);
    EXPECT_EQ(c.output_port_count, cases[i].outputs);
    EXPECT_FALSE(c.has_main_input);
    // With no main input, the type is an empty string rather than null, so hosts can still read it
    // as a string.
    EXPECT_STREQ(c.main_input_port_type, "") << "no main input: unspecified, yet a string";
    EXPECT_TRUE(c.has_main_output);
    EXPECT_EQ(c.main_output_channel_count, 2u);
    EXPECT_STREQ(c.main_output_port_type, CLAP_PORT_STEREO);

    // Selecting a configuration while inactive changes what the audio-ports extension reports
    // right away.
    ASSERT_TRUE(selectConfig(i));
    ASSERT_EQ(ports->count(inst_->plugin(), false), cases[i].outputs);
    for (std::uint32_t p = 0; p < cases[i].outputs; ++p) {
      clap_audio_port_info info{};
      ASSERT_TRUE(ports->get(inst_->plugin(), p, false, &info));
      EXPECT_EQ(info.name, cases[i].portNames[p]);
      EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
      // Only port 0 carries the main flag in every configuration.
      EXPECT_EQ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, p == 0);
    }
  }
  clap_audio_ports_config c{};
  // Index 3 is past the three configurations, both for describing and for selecting.
  EXPECT_FALSE(cfg->get(inst_->plugin(), 3, &c));
  EXPECT_FALSE(selectConfig(3));
}

TEST_F(ClapAudioPorts, NoSelectionWhileActive) {
  start();
  // A configuration cannot be selected while the instance is active; the port count stays at 1.
  EXPECT_FALSE(selectConfig(2));
  const auto* ports = inst_->extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  EXPECT_EQ(ports->count(inst_->plugin(), false), 1u);
  inst_->deactivate();
  // Once deactivated, the same selection is accepted.
  EXPECT_TRUE(selectConfig(2));
}

// One note at velocity 1 with Gain 50 %: Main 0.5, Bare 0.25, Wear 0.25 on every channel.
TEST_F(ClapAudioPorts, NotesPlayOnEveryConfigurationInBothSampleSizes) {
  for (bool use64 : {true, false}) {
    for (clap_id config = 0; config < 3; ++config) {
      host::ClapHostOptions options;
      options.use64 = use64;
      // A fresh instance each pass starts inactive on configuration 0, so that selectConfig can
      // run before start.
      inst_ = makeInstance(options);
      ASSERT_NE(inst_, nullptr);
      ASSERT_TRUE(selectConfig(config));
      start(44100., 256);
      // Configuration i gives i + 1 output ports.
      ASSERT_EQ(inst_->outputPortCount(), config + 1);
      host::ClapEventList events;
      events.noteOn(0, 60, 1.0);
      ASSERT_EQ(inst_->process(256, events), CLAP_PROCESS_CONTINUE);
      // Indexed by port: Main, then Bare, then Wear.
      const double expected[] = {0.5, 0.25, 0.25};
      for (std::uint32_t port = 0; port <= config; ++port) {
        for (std::uint32_t ch = 0; ch < 2; ++ch) {
          const std::vector<double> out = inst_->output(port, ch);
          ASSERT_EQ(out.size(), 256u);
          // The first and last samples match, so the level holds across all 256 frames of the
          // block.
          EXPECT_NEAR(out.front(), expected[port], 1e-6) << "port " << port << " ch " << ch;
          EXPECT_NEAR(out.back(), expected[port], 1e-6);
        }
      }
    }
  }
}

// Output constant masks belong to the plug-in: whatever the host left in them, after process
// no channel is marked constant (a host would otherwise read only each channel's first sample).
TEST_F(ClapAudioPorts, OutputsAreNeverMarkedConstant) {
  // Configuration 1 gives two ports, Main and Bare, with two channels each.
  ASSERT_TRUE(selectConfig(1));
  start(48000., 64);
  std::vector<double> samples(4 * 64, 0.0);
  // Four channels of 64 frames share one vector: port 0 uses channels 0 and 1, port 1 uses
  // channels 2 and 3.
  double* channels[4] = {&samples[0], &samples[64], &samples[128], &samples[192]};
  clap_audio_buffer outputs[2]{};
  for (int port = 0; port < 2; ++port) {
    outputs[port].data64 = &channels[2 * port];
    outputs[port].channel_count = 2;
    // Every mask bit is set, so a plug-in that left the mask alone would fail the checks below.
    outputs[port].constant_mask = ~std::uint64_t{0};  // stale bits from the host's last use
  }
  host::ClapEventList events;
  events.noteOn(0, 60, 1.0);
  clap_process process{};
  // In CLAP, a steady_time of -1 means the host gives no steady time.
  process.steady_time = -1;
  process.frames_count = 64;
  process.audio_outputs = outputs;
  process.audio_outputs_count = 2;
  process.in_events = events.list();
  // The struct is built by hand and process is called directly, so the test controls the masks it
  // passes in.
  ASSERT_EQ(inst_->plugin()->process(inst_->plugin(), &process), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(outputs[0].constant_mask, 0u);
  EXPECT_EQ(outputs[1].constant_mask, 0u);
  // samples[63] is the last frame of Main's left channel.
  EXPECT_NEAR(samples[63], 0.5, 1e-6) << "Main was rendered";
}

TEST_F(ClapAudioPorts, OneNoteInputTakingMidiAndClapNotes) {
  const auto* notes = inst_->extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->count(inst_->plugin(), false), 0u);
  ASSERT_EQ(notes->count(inst_->plugin(), true), 1u);
  clap_note_port_info info{};
  ASSERT_TRUE(notes->get(inst_->plugin(), 0, true, &info));
  EXPECT_EQ(info.id, 0u);
  // The note input accepts both MIDI and CLAP note events and names MIDI as its preferred dialect.
  EXPECT_EQ(info.supported_dialects, CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP);
  EXPECT_EQ(info.preferred_dialect, CLAP_NOTE_DIALECT_MIDI);
  EXPECT_FALSE(notes->get(inst_->plugin(), 1, true, &info));
  // There is one note input and no note output.
  EXPECT_FALSE(notes->get(inst_->plugin(), 0, false, &info));
}

TEST_F(ClapAudioPorts, BlockSizesAndSampleRatesAcrossTheRange) {
  const double rates[] = {8000., 44100., 96000., 768000.};
  const std::uint32_t blocks[] = {1, 2, 64, 1000, 16384};
  for (double rate : rates) {
    inst_ = makeInstance();
    ASSERT_NE(inst_, nullptr);
    // 16384 is both the announced maximum and the largest block below.
    start(rate, 16384);
    host::ClapEventList events;
    events.noteOn(0, 64, 1.0);
    for (std::uint32_t frames : blocks) {
      ASSERT_EQ(inst_->process(frames, events), CLAP_PROCESS_CONTINUE);
      // Only the first block carries the note; the later blocks carry no events, yet the note
      // keeps sounding at 0.5.
      events.clear();
      const std::vector<double> out = inst_->output(0, 1);
      ASSERT_EQ(out.size(), frames);
      EXPECT_NEAR(out.back(), 0.5, 1e-9) << rate << " Hz, " << frames << " frames";
    }
    // A block of no frames still takes its events.
    events.noteOff(0, 64);
    // A block with zero frames still consumes its events: the note-off takes effect, and the next
    // block is silent.
    EXPECT_EQ(inst_->process(0, events), CLAP_PROCESS_CONTINUE);
    events.clear();
    inst_->process(8, events);
    EXPECT_EQ(inst_->output(0, 0).back(), 0.0);
  }
}

// Some hosts pass more frames than they announced; the wrapper renders them in pieces.
TEST_F(ClapAudioPorts, BlocksLongerThanAnnouncedAreRenderedWhole) {
  start(48000., 64);
  host::ClapEventList events;
  events.noteOn(0, 60, 1.0);
  std::vector<double> left(1000, -1.0), right(1000, -1.0);
  double* channels[2] = {left.data(), right.data()};
  clap_audio_buffer out{};
  out.data64 = channels;
  out.channel_count = 2;
  clap_process p{};
  p.steady_time = -1;
  // 1000 frames against an announced maximum of 64 means 15 full pieces (960 frames) and one piece
  // of 40.
  p.frames_count = 1000;
  p.audio_outputs = &out;
  p.audio_outputs_count = 1;
  p.in_events = events.list();
  host::ClapOutputEventList sink;
  p.out_events = sink.list();
  ASSERT_EQ(inst_->plugin()->process(inst_->plugin(), &p), CLAP_PROCESS_CONTINUE);
  // Frames 63 and 64 sit on either side of the first piece boundary, and 999 is the last frame.
  // The buffers start at -1, so any frame left unrendered would show.
  for (std::size_t i : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{999}}) {
    EXPECT_EQ(left[i], 0.5) << i;
    EXPECT_EQ(right[i], 0.5) << i;
  }
}

TEST_F(ClapAudioPorts, ActivationRefusesBadSampleRates) {
  // Zero, negative, NaN and infinite rates are all refused.
  for (double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
    EXPECT_FALSE(inst_->activate(rate, 1, 512)) << rate;
  }
  // Each refusal leaves the instance inactive, so a valid rate still activates afterwards.
  EXPECT_TRUE(inst_->activate(48000., 1, 512));
}

TEST_F(ClapAudioPorts, ProcessBeforeActivationIsAnError) {
  clap_process p{};
  p.frames_count = 16;
  // With no activation, process fails even though the zeroed struct asks for only 16 frames and no
  // buffers.
  EXPECT_EQ(inst_->plugin()->process(inst_->plugin(), &p), CLAP_PROCESS_ERROR);
}

}  // namespace
}  // namespace quillimore::test
