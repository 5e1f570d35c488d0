// Quillimore.vst3 end to end, the project side: a state saved by the host brings a fresh instance
// back to the same sound, and MIDI program changes on every channel recall factory presets on the
// next idle tick.
#include "E2eSupport.h"
#include "abi/vst3/MidiMapping.h"

namespace e2e {
namespace {

using ProjectState = E2eFixture;
using ProgramChanges = E2eFixture;

enum : vst::ParamID { kExciterId = 5, kBodyDecayId = 6, kDelayMixId = 22 };

// The hidden parameter a host sends MIDI program changes of `channel` to.
vst::ParamID programParam(Player& p, int channel) {
    void* obj = nullptr;
    EXPECT_EQ(p.inst->component()->queryInterface(vst::IMidiMapping::iid.bytes, &obj), vst::kResultOk);
    auto* mapping = static_cast<vst::IMidiMapping*>(obj);
    vst::ParamID id = 0;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, static_cast<vst::int16>(channel), vst::kCtrlProgramChange, id),
              vst::kResultTrue)
        << channel;
    mapping->release();
    return id;
}

// Three notes with intervals, then their release and the effects' tail; no idle tick runs, so
// nothing is engraved while it plays and both renders see the same memory.
void playPhrase(Player& p) {
    for (int pitch : {57, 64, 60}) {
        p.inst->events().noteOn(0, 0, pitch, 0.8f);
        p.render(4864, 256);
    }
    for (int pitch : {57, 64, 60}) p.inst->events().noteOff(0, 0, pitch);
    p.render(9728, 256);
}

TEST_F(ProjectState, AFreshInstanceRestoredFromTheProjectRendersTheSameAudio) {
    Player original(app, 3, 48000, 256);
    ASSERT_TRUE(original.ok());
    // A program change sets a sound with its own character values, which only the state carries.
    original.inst->parameterChanges().add(programParam(original, 0), 0, 7.0 / 127.0);  // "Fire door"
    original.render(256, 256);
    tick();
    original.inst->parameterChanges().add(kSourceId, 0, 0.5);
    original.inst->parameterChanges().add(kCutoffId, 0, 0.3);
    original.inst->parameterChanges().add(kDelayMixId, 0, 0.6);
    original.render(256, 256);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(original.inst->getState(saved));

    Player restored(app, 3, 48000, 256);
    Player unrestored(app, 3, 48000, 256);
    ASSERT_TRUE(restored.ok() && unrestored.ok());
    ASSERT_EQ(restored.inst->setState(saved), vst::kResultOk);
    for (Player* p : {&restored, &unrestored}) p->render(512, 256);  // the same two blocks as the original

    for (Player* p : {&original, &restored, &unrestored}) {
        for (auto& channel : p->out) channel.clear();
        playPhrase(*p);
    }
    ASSERT_GT(original.energy(0), 1e-6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(restored.out[c], original.out[c]) << "channel " << c;
    }
    EXPECT_NE(unrestored.out[0], original.out[0]) << "the comparison can tell two sounds apart";
}

TEST_F(ProgramChanges, ProgramFiveOnEveryChannelRecallsFactoryPresetFiveAtTheNextTick) {
    Player p(app, 1, 48000, 256);
    ASSERT_TRUE(p.ok());
    // "Clipped": exciter Mallet (1 of 0..5) where "Init" has Bow (2 of 0..5).
    for (int channel = 0; channel < 16; ++channel) {
        SCOPED_TRACE("MIDI channel " + std::to_string(channel + 1));
        const vst::ParamID program = programParam(p, channel);
        p.inst->parameterChanges().add(program, 0, 0.0);
        p.render(256, 256);
        tick();
        ASSERT_NEAR(p.inst->getParamNormalized(kExciterId), 0.4, 1e-9) << "program 0 is \"Init\"";

        p.inst->parameterChanges().add(program, 0, 5.0 / 127.0);
        p.render(256, 256);
        EXPECT_NEAR(p.inst->getParamNormalized(kExciterId), 0.4, 1e-9) << "the audio thread only notes it";
        tick();
        EXPECT_NEAR(p.inst->getParamNormalized(kExciterId), 0.2, 1e-9);
        // Body decay 71 on its exponential 15..3000 scale.
        EXPECT_NEAR(p.inst->getParamNormalized(kBodyDecayId), std::log(71.0 / 15.0) / std::log(200.0), 1e-6);
    }
}

}  // namespace
}  // namespace e2e
