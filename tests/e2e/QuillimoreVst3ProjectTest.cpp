// Quillimore.vst3 end to end, the project side: a state saved by the host brings a fresh instance
// back to the same sound, also when the host sends every saved parameter value back around the
// state as hosts do, and MIDI program changes on every channel recall factory presets on the
// next idle tick; changes the state holds beside the parameters mark the host's project.
#include <algorithm>
#include <cstring>
#include <random>

#include "E2eSupport.h"
#include "abi/vst3/MidiMapping.h"
#include "plugin/StateChunk.h"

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

// A second of audio: an instance's hidden MIDI parameters take their first values as where
// they stand until then (a host restoring them), so what comes after is played.
void settle(Player& p) {
    p.render(48000, 256);
    for (auto& channel : p.out) channel.clear();
}

TEST_F(ProjectState, AFreshInstanceRestoredFromTheProjectRendersTheSameAudio) {
    Player original(app, 3, 48000, 256);
    ASSERT_TRUE(original.ok());
    settle(original);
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
    for (Player* p : {&restored, &unrestored}) settle(*p);  // the original's history of silence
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
    settle(p);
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

// ---- A host's project: the state and every parameter's value, hidden ones included --------------

enum : vst::ParamID { kBodyId = 4 };
constexpr int kLoadBlocks = 8;
constexpr int kBlock = 256;

// What a host keeps of an instance: its state and the value of every parameter it lists (the 64
// hidden MIDI ones too), as read from the controller when the project was saved.
struct SavedProject {
    std::vector<uint8_t> state;
    std::vector<std::pair<vst::ParamID, double>> values;
};

SavedProject saveProject(qhost::Vst3Instance& inst) {
    SavedProject project;
    EXPECT_TRUE(inst.getState(project.state));
    for (int i = 0; i < inst.parameterCount(); ++i) {
        vst::ParameterInfo info{};
        EXPECT_TRUE(inst.parameterInfo(i, info));
        project.values.emplace_back(info.id, inst.getParamNormalized(info.id));
    }
    return project;
}

quillimore::RestoredState decode(const std::vector<uint8_t>& state) {
    const std::optional<quillimore::RestoredState> r = quillimore::readState(std::span<const uint8_t>(state), 0);
    EXPECT_TRUE(r);
    return r ? *r : quillimore::RestoredState{};
}

// The ways hosts hand a saved project back: the state, and every saved value sent again through
// the audio thread's parameter queue after it, before it, half before and half after, spread
// over several blocks, or set on the controller first and queued after the state as well.
enum class Load { StateOnly, ValuesAfter, ValuesBefore, HalfBeforeHalfAfter, SplitAcrossBlocks, ControllerThenQueue };

const char* nameOf(Load how) {
    switch (how) {
        case Load::StateOnly: return "state only";
        case Load::ValuesAfter: return "values after the state";
        case Load::ValuesBefore: return "values before the state";
        case Load::HalfBeforeHalfAfter: return "half before, half after";
        case Load::SplitAcrossBlocks: return "values split across blocks";
        case Load::ControllerThenQueue: return "controller, then queue";
    }
    return "?";
}

// Loads `project` into `p` the way `how` says, always in kLoadBlocks blocks of silence, so every
// instance loaded here has played the same stretch before a test plays it. Values go in no fixed
// order.
void loadProject(Player& p, const SavedProject& project, Load how) {
    std::vector<std::pair<vst::ParamID, double>> values = project.values;
    std::shuffle(values.begin(), values.end(), std::mt19937(static_cast<unsigned>(how) + 11));
    const size_t n = values.size();
    const auto queue = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) p.inst->parameterChanges().add(values[i].first, 0, values[i].second);
    };
    const auto setState = [&] { ASSERT_EQ(p.inst->setState(project.state), vst::kResultOk); };
    int blocks = 0;
    const auto block = [&] {
        p.render(kBlock, kBlock);
        ++blocks;
    };
    switch (how) {
        case Load::StateOnly:
            setState();
            break;
        case Load::ValuesAfter:
            setState();
            queue(0, n);
            block();
            break;
        case Load::ValuesBefore:
            queue(0, n);
            block();
            setState();
            break;
        case Load::HalfBeforeHalfAfter:
            queue(0, n / 2);
            block();
            setState();
            queue(n / 2, n);
            block();
            break;
        case Load::SplitAcrossBlocks:
            setState();
            for (int k = 0; k < kLoadBlocks; ++k) {
                queue(n * static_cast<size_t>(k) / kLoadBlocks, n * static_cast<size_t>(k + 1) / kLoadBlocks);
                block();
            }
            break;
        case Load::ControllerThenQueue:
            for (const auto& [id, value] : values) EXPECT_EQ(p.inst->setParamNormalized(id, value), vst::kResultOk) << id;
            setState();
            queue(0, n);
            block();
            break;
    }
    while (blocks < kLoadBlocks) block();
    for (auto& channel : p.out) channel.clear();
}

// The project a user saved, whose sound is far from "Init": a factory preset picked by a MIDI
// program change on channel 1 ("Worn threshold"; the state holds its name and character), then
// Cutoff, Body, Exciter and Level changed. The track name, A/B (both halves kept, B playing) and
// the Program Change switch, which only the editor changes, are put into the state as the
// editor leaves them, and the instance loads that state before the host saves its project.
class ProjectHost : public E2eFixture {
protected:
    SavedProject makeProject(bool followProgramChange) {
        Player original(app, 1, 48000, kBlock);
        EXPECT_TRUE(original.ok());
        if (!original.ok()) return {};
        settle(original);
        original.inst->parameterChanges().add(programParam(original, 0), 0, 1.0 / 127.0);
        original.render(kBlock, kBlock);
        tick();
        original.inst->parameterChanges().add(kCutoffId, 0, 0.42);
        original.inst->parameterChanges().add(kBodyId, 0, 0.7);
        original.inst->parameterChanges().add(kExciterId, 0, 0.8);
        original.inst->parameterChanges().add(kLevelId, 0, 0.5);
        original.render(kBlock, kBlock);
        std::vector<uint8_t> played;
        EXPECT_TRUE(original.inst->getState(played));
        const quillimore::RestoredState r = decode(played);
        quillimore::StateRecord edited;
        for (int i = 0; i < quillimore::kParamCount; ++i)
            edited.params[static_cast<size_t>(i)] = r.params[static_cast<size_t>(i)].value_or(0.0);
        edited.editorWidth = r.editorWidth;
        edited.editorHeight = r.editorHeight;
        edited.seal = r.seal;
        edited.link = r.link;
        edited.link.trackNameOverride = "Lead line";
        edited.link.followProgramChange = followProgramChange;
        edited.ab.side = 1;
        edited.ab.halves[1].valid = true;
        edited.ab.halves[1].params = edited.params;
        edited.ab.halves[1].character = r.link.character;
        edited.ab.halves[0].valid = true;
        edited.ab.halves[0].params = edited.params;
        edited.ab.halves[0].params[quillimore::kCutoff] = 300.0;
        std::vector<uint8_t> state = quillimore::encodeState(edited);
        const uint8_t notBypassed[4] = {0, 0, 0, 0};  // the wrapper's own int32 behind the chunk
        state.insert(state.end(), std::begin(notBypassed), std::end(notBypassed));
        EXPECT_EQ(original.inst->setState(state), vst::kResultOk);
        original.render(kBlock, kBlock);
        return saveProject(*original.inst);
    }
};

// A value a host hands back normalised comes back within rounding of the plain value saved
// (0.55 x 100 is 55.000000000000007): far below anything a preset recall or a control moves.
constexpr double kRoundTrip = 1e-12;

void expectSavedSound(const quillimore::RestoredState& now, const quillimore::RestoredState& saved) {
    EXPECT_EQ(now.link.presetName, saved.link.presetName);
    EXPECT_EQ(now.link.character, saved.link.character);
    EXPECT_EQ(now.link.trackNameOverride, saved.link.trackNameOverride);
    EXPECT_EQ(now.link.followProgramChange, saved.link.followProgramChange);
    EXPECT_EQ(now.ab, saved.ab);
    EXPECT_EQ(now.seal, saved.seal);
    EXPECT_EQ(now.editorWidth, saved.editorWidth);
    EXPECT_EQ(now.editorHeight, saved.editorHeight);
    for (int i = 0; i < quillimore::kParamCount; ++i) {
        const double want = saved.params[static_cast<size_t>(i)].value_or(-1.0);
        EXPECT_NEAR(now.params[static_cast<size_t>(i)].value_or(-1.0), want, kRoundTrip * std::max(1.0, std::fabs(want)))
            << "parameter " << i;
    }
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return INFINITY;
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

TEST_F(ProjectHost, EveryWayOfSendingTheSavedValuesBackRestoresTheSavedProject) {
    const SavedProject project = makeProject(true);
    ASSERT_FALSE(project.state.empty());
    const quillimore::RestoredState saved = decode(project.state);
    ASSERT_EQ(saved.link.presetName, "Worn threshold");
    ASSERT_EQ(saved.link.trackNameOverride, "Lead line");
    ASSERT_EQ(saved.ab.side, 1);
    ASSERT_NE(saved.link.character, quillimore::kDefaultCharacter);

    const Load ways[] = {Load::StateOnly, Load::ValuesAfter, Load::ValuesBefore, Load::HalfBeforeHalfAfter,
                         Load::SplitAcrossBlocks, Load::ControllerThenQueue};
    std::vector<std::unique_ptr<Player>> players;
    for (Load how : ways) {
        players.push_back(std::make_unique<Player>(app, 1, 48000, kBlock));
        ASSERT_TRUE(players.back()->ok());
        SCOPED_TRACE(nameOf(how));
        ASSERT_NO_FATAL_FAILURE(loadProject(*players.back(), project, how));
    }
    Player init(app, 1, 48000, kBlock);  // the same silence, no project
    ASSERT_TRUE(init.ok());
    init.render(kLoadBlocks * kBlock, kBlock);
    for (auto& channel : init.out) channel.clear();
    // A program change taken from the restored values would be recalled by these.
    for (int i = 0; i < 3; ++i) tick();

    for (size_t w = 0; w < players.size(); ++w) {
        SCOPED_TRACE(nameOf(ways[w]));
        Player& p = *players[w];
        std::vector<uint8_t> now;
        ASSERT_TRUE(p.inst->getState(now));
        expectSavedSound(decode(now), saved);
        if (ways[w] == Load::StateOnly) continue;  // the values were not sent back
        for (const auto& [id, value] : project.values) EXPECT_NEAR(p.inst->getParamNormalized(id), value, kRoundTrip) << "host reads " << id;
    }
    // No tick from here on: every instance plays from the same machine memory.
    for (auto& p : players) playPhrase(*p);
    playPhrase(init);
    const Player& reference = *players[0];
    ASSERT_GT(reference.energy(0), 1e-6);
    EXPECT_GT(largestDifference(reference.out[0], init.out[0]), 0.01) << "the project must not sound like Init";
    for (size_t w = 1; w < players.size(); ++w) {
        SCOPED_TRACE(nameOf(ways[w]));
        // The same rounding in the sound: some 1e-14 where a recall moves it by a third.
        for (int c = 0; c < 2; ++c) EXPECT_LT(largestDifference(players[w]->out[c], reference.out[c]), 1e-9) << "channel " << c;
    }
}

// After the restore, the host plays a MIDI program change of the track into the mapping
// parameter: the preset comes with the Program Change switch on, nothing with it off.
TEST_F(ProjectHost, ALiveProgramChangeAfterTheRestoreFollowsTheSwitch) {
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "switch on" : "switch off");
        const SavedProject project = makeProject(follow);
        ASSERT_FALSE(project.state.empty());
        Player p(app, 1, 48000, kBlock);
        ASSERT_TRUE(p.ok());
        ASSERT_NO_FATAL_FAILURE(loadProject(p, project, Load::ValuesAfter));
        tick();
        p.inst->parameterChanges().add(programParam(p, 0), 0, 5.0 / 127.0);  // "Clipped"
        p.render(kBlock, kBlock);
        tick();
        std::vector<uint8_t> now;
        ASSERT_TRUE(p.inst->getState(now));
        const quillimore::RestoredState r = decode(now);
        if (follow) {
            EXPECT_EQ(r.link.presetName, "Clipped");
            EXPECT_NEAR(p.inst->getParamNormalized(kExciterId), 0.2, 1e-9) << "Mallet";
        } else {
            expectSavedSound(r, decode(project.state));
        }
        EXPECT_NEAR(p.inst->getParamNormalized(programParam(p, 0)), 5.0 / 127.0, 1e-12) << "where it stands now";
    }
}

// The host hears of a change the state holds beside the parameters once, at the next idle tick;
// not of ticks that change nothing, of its own parameter changes, or of a restore.
TEST_F(ProjectHost, OnlyChangesOutsideTheParametersMarkTheProject) {
    const SavedProject project = makeProject(true);
    Player p(app, 1, 48000, kBlock);
    ASSERT_TRUE(p.ok());
    settle(p);
    const auto marks = [&] { return p.inst->handler().count('d'); };
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(marks(), 0) << "idle ticks";
    p.inst->parameterChanges().add(kCutoffId, 0, 0.2);
    p.render(kBlock, kBlock);
    tick();
    EXPECT_EQ(marks(), 0) << "a parameter the host changed itself";
    ASSERT_NO_FATAL_FAILURE(loadProject(p, project, Load::ValuesAfter));
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(marks(), 0) << "a restore with its values sent back";

    // A program change recalls a preset: its name and character live only in the state.
    p.inst->parameterChanges().add(programParam(p, 0), 0, 9.0 / 127.0);
    p.render(kBlock, kBlock);
    tick();
    EXPECT_EQ(marks(), 1);
    for (const auto& c : p.inst->handler().calls()) {
        if (c.kind == 'd') {
            EXPECT_EQ(c.value, 1.0) << "setDirty(true)";
        }
    }
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(marks(), 1) << "told once";
}

}  // namespace
}  // namespace e2e
