// VST3 ABI declarations: ids, field offsets and text conversions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "abi/vst3/AudioProcessor.h"
#include "abi/vst3/Component.h"
#include "abi/vst3/EditController.h"
#include "abi/vst3/PlugView.h"
#include "abi/vst3/PluginFactory.h"

// fromWords builds an id from four 32-bit words, and matches() compares an id with raw bytes.
// Together these checks tie the word form to the byte order stored in iid.bytes. A different
// interface's id must not match, and a null pointer must compare false rather than be read.
TEST(Vst3Abi, InterfaceIdsAreWordsMostSignificantByteFirst) {
  const unsigned char funknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(vst::FUnknown::iid.bytes, funknown, 16), 0);
  // Only the first four bytes are compared for this id.
  const unsigned char component[4] = {0xE8, 0x31, 0xFF, 0x31};
  EXPECT_EQ(std::memcmp(vst::IComponent::iid.bytes, component, 4), 0);
  EXPECT_TRUE(vst::IAudioProcessor::iid.matches(vst::Uid::fromWords(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D).bytes));
  EXPECT_FALSE(vst::IAudioProcessor::iid.matches(vst::IComponent::iid.bytes));
  EXPECT_FALSE(vst::IAudioProcessor::iid.matches(nullptr));
  // This id is compared in full, all sixteen bytes.
  const unsigned char contentScale[16] = {0x65, 0xED, 0x96, 0x90, 0x8A, 0xC4, 0x45, 0x25,
                                          0x8A, 0xAD, 0xEF, 0x7A, 0x72, 0xEA, 0x70, 0x3F};
  EXPECT_EQ(std::memcmp(vst::IPlugViewContentScaleSupport::iid.bytes, contentScale, 16), 0);
}

// Each case pairs offsetof on a declared struct with the byte offset the host's layout puts that
// field at. A wrong offset would make every later field of the struct be read from the wrong
// place. The loop reports each mismatch by name instead of stopping at the first one.
TEST(Vst3Abi, FieldOffsetsMatchTheHostLayout) {
  struct Case {
    size_t actual, expected;
    const char* what;
  };
  const Case cases[] = {
      {offsetof(vst::ProcessData, numSamples), 8, "ProcessData.numSamples"},
      {offsetof(vst::ProcessData, outputs), 32, "ProcessData.outputs"},
      {offsetof(vst::ProcessData, inputEvents), 56, "ProcessData.inputEvents"},
      {offsetof(vst::ProcessData, processContext), 72, "ProcessData.processContext"},
      {offsetof(vst::AudioBusBuffers, channelBuffers32), 16, "AudioBusBuffers.buffers"},
      {offsetof(vst::ProcessSetup, sampleRate), 16, "ProcessSetup.sampleRate"},
      {offsetof(vst::Event, type), 18, "Event.type"},
      {offsetof(vst::Event, noteOn), 24, "Event.union"},
      {offsetof(vst::NoteOnEvent, velocity), 8, "NoteOn.velocity"},
      {offsetof(vst::ParameterInfo, stepCount), 772, "ParameterInfo.stepCount"},
      {offsetof(vst::ParameterInfo, flags), 788, "ParameterInfo.flags"},
      {offsetof(vst::BusInfo, busType), 268, "BusInfo.busType"},
      {offsetof(vst::PClassInfo2, classFlags), 116, "PClassInfo2.classFlags"},
      {offsetof(vst::PClassInfoW, sdkVersion), 568, "PClassInfoW.sdkVersion"},
      {offsetof(vst::ProcessContext, samplesToNextClock), 104, "ProcessContext.samplesToNextClock"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Both conversions take the size of their target: toUtf16 a count of units and toUtf8 a count of
// bytes, each including the terminator.
TEST(Vst3Abi, TextFieldsConvertAndStayTerminated) {
  vst::String128 wide;
  vst::toUtf16("Caf\xC3\xA9 \xF0\x9F\x8E\xB9", wide, 128);  // "Café 🎹"
  // Index 3 is the accented letter, a single UTF-16 unit. After the space at index 4, the last
  // character lies outside the 16-bit range and takes two units starting at index 5.
  EXPECT_EQ(wide[3], 0xE9);
  EXPECT_EQ(wide[5], 0xD83C);  // surrogate pair
  char back[64];
  vst::toUtf8(wide, 128, back, sizeof back);
  EXPECT_STREQ(back, "Caf\xC3\xA9 \xF0\x9F\x8E\xB9");
  // Cut at a character boundary, never inside one.
  char small[5];
  // Five bytes cannot hold "Caf" plus the accented letter's two bytes plus the terminator, which
  // would need six. The letter is dropped whole, and four bytes are used: "Caf" and the
  // terminator.
  vst::toUtf8(wide, 128, small, sizeof small);
  EXPECT_STREQ(small, "Caf");
  vst::TChar tiny[4];
  // Four units hold three letters and the terminator, so "abcdef" is cut to "abc" and tiny[3] is
  // zero.
  vst::toUtf16("abcdef", tiny, 4);
  EXPECT_EQ(tiny[3], 0);
  char field[4];
  // copyAscii cuts the same way: a four-byte field keeps three characters and a terminator.
  vst::copyAscii("VemoAudio", field, sizeof field);
  EXPECT_STREQ(field, "Vem");
  // A lone surrogate from a host becomes '?'.
  const vst::TChar bad[2] = {0xDC00, 0};
  // bad holds a low surrogate with no high one before it, which has no UTF-8 form of its own.
  vst::toUtf8(bad, 2, back, sizeof back);
  EXPECT_STREQ(back, "?");
}
