// Quillimore: everything on the host's audio thread - preparation, MIDI, blocks, the trace.
#include <algorithm>
#include <cmath>

#include "plugin/FloatModeScope.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

// Host output channels across the buses: Main 0-1, Bare 2-3, Wear 4-5.
constexpr int kMaxOutputChannels = 6;

struct ExciterChoice {
    int noiseKind;
    int oscillator;
};

// Exciter parameter value -> noise kind and oscillator of the voice.
ExciterChoice exciterChoice(int value) noexcept {
    static constexpr ExciterChoice kTable[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 1}, {1, 2}};
    if (value < 0 || value > 5) return {2, 0};
    return kTable[value];
}

int oversamplingFor(int quality) noexcept {
    switch (quality) {
        case 1: return 4;
        case 2: return 8;
        default: return 1;
    }
}

}  // namespace

double Quillimore::audioNow() const noexcept {
    const double samples = static_cast<double>(samplesProcessed.load(std::memory_order_relaxed));
    return sampleRate < 1.0 ? samples : samples / sampleRate;
}

void Quillimore::OnReset() { prepare(); }

void Quillimore::OnOutputBusesChanged() { sizeBareBank(); }

void Quillimore::sizeBareBank() {
    const bool bareBuses = IsOutputBusActive(1) || IsOutputBusActive(2);
    engine.setBareLines(bareBuses);
    // resize() to the size already held neither frees nor allocates.
    const size_t scratch = static_cast<size_t>(std::max(8192, GetBlockSize()));
    for (std::vector<double>* v : {&bareBufL, &bareBufR, &bare2BufL, &bare2BufR}) {
        if (bareBuses) {
            v->resize(scratch);
        } else {
            std::vector<double>().swap(*v);
        }
    }
}

void Quillimore::prepare() {
    sampleRate = GetSampleRate();
    sizeBareBank();
    engine.prepare(sampleRate);
    sustainDown = false;
    std::fill(std::begin(sustainedNotes), std::end(sustainedNotes), false);
    inkTracker.prepare();
    // resize() to the size already held neither frees nor allocates, so a host that stops and
    // restarts processing at the same block size costs the audio thread no allocation.
    const size_t scratch = static_cast<size_t>(std::max(8192, GetBlockSize()));
    spareRight.resize(scratch);
    lastTraceStamp = ~uint64_t{0};
    prepared.store(true, std::memory_order_release);
}

dsp::VoiceParams Quillimore::snapshotVoiceParams() const noexcept {
    dsp::VoiceParams p;
    p.body = static_cast<int>(paramValue(kBody));
    const ExciterChoice ex = exciterChoice(static_cast<int>(paramValue(kExciter)));
    p.noiseKind = ex.noiseKind;
    p.oscillator = ex.oscillator;
    p.imprint = paramValue(kImprint) / 100.0;
    p.bare = paramValue(kBare) / 100.0;
    p.carve = paramValue(kCarve) / 100.0;
    p.bodyDecay = paramValue(kBodyDecay);
    p.inharm = paramValue(kInharm) / 100.0;
    p.sympathy = paramValue(kSympathy) / 100.0;
    p.attackMs = paramValue(kAttack);
    p.envDecayMs = paramValue(kEnvDecay);
    p.sustain = paramValue(kSustain) / 100.0;
    p.releaseMs = paramValue(kRelease);
    p.cutoffHz = paramValue(kCutoff);
    p.resonance = paramValue(kResonance) / 100.0;
    p.envAmt = paramValue(kEnvAmt);
    p.lfoRateHz = paramValue(kLfoRate);
    p.lfoAmt = paramValue(kLfoAmt);
    p.glideMs = paramValue(kGlide);
    p.oversampling = oversamplingFor(static_cast<int>(paramValue(kQuality)));
    p.tilt = character[0].load(std::memory_order_relaxed);
    p.stretch = character[1].load(std::memory_order_relaxed);
    p.coupling = character[2].load(std::memory_order_relaxed);
    p.drive = character[3].load(std::memory_order_relaxed);
    return p;
}

void Quillimore::startNote(int note, int keyVelocity, double trackerVelocity, int channel,
                           double now) noexcept {
    notesPlayed.fetch_add(1, std::memory_order_relaxed);
    dsp::InkEvent ev;
    if (inkTracker.noteOn(note, trackerVelocity, channel, now, ev)) {
        inkRing.push(ev);  // dropped when the idle tick has fallen 64 intervals behind
    }
    engine.noteOn(note, keyVelocity, snapshotVoiceParams(), static_cast<int>(paramValue(kVoices)));
}

// [audio-thread] A choke ends the note at once, even while the sustain pedal would hold it.
void Quillimore::ProcessNoteChoke(int channel, int key) {
    if (key < 0 || key > 127) return;
    inkTracker.noteOff(key, channel & 0x0F, audioNow());
    sustainedNotes[key] = false;
    engine.noteOff(key, paramValue(kDamper) / 100.0);
}

void Quillimore::ProcessMidiMsg(const iplug::IMidiMsg& msg) {
    const int hi = msg.mStatus >> 4;
    const int ch = msg.mStatus & 0x0F;
    const int d1 = msg.mData1 & 0x7F;
    const int d2 = msg.mData2 & 0x7F;
    const double now = audioNow();
    const double damper = paramValue(kDamper) / 100.0;
    switch (hi) {
        case 9:
            if (d2 != 0) {
                sustainedNotes[d1] = false;
                startNote(d1, d2, std::min(1.0, d2 / 127.0), ch, now);
                return;
            }
            [[fallthrough]];  // a note-on of velocity 0 is a note-off
        case 8:
            inkTracker.noteOff(d1, ch, now);
            if (sustainDown) {
                sustainedNotes[d1] = true;
            } else {
                engine.noteOff(d1, damper);
            }
            return;
        case 11:
            if (d1 == 64) {
                const bool down = d2 / 127.0 >= 0.5;
                if (sustainDown && !down) {
                    for (int n = 0; n < 128; ++n) {
                        if (!sustainedNotes[n]) continue;
                        engine.noteOff(n, damper);
                        sustainedNotes[n] = false;
                    }
                }
                sustainDown = down;
            } else if (d1 == 123) {
                engine.releaseAllHeld();
            }
            return;
        case 10:
            if (pressureSource.load(std::memory_order_relaxed)) return;
            if (inkTracker.isActive() && !inkTracker.isReleased() && inkTracker.followedNote() == d1) {
                inkTracker.pressure(d2 / 127.0, ch, now);
            }
            return;
        case 13:
            if (pressureSource.load(std::memory_order_relaxed)) return;
            inkTracker.pressure(d1 / 127.0, ch, now);
            return;
        case 12:
            pendingProgram.store(d1);
            return;
        default:
            return;  // pitch bend and system messages
    }
}

void Quillimore::drainEditorNotes(double now) noexcept {
    const bool velocityOnly = pressureSource.load(std::memory_order_relaxed);
    const double damper = paramValue(kDamper) / 100.0;
    constexpr int kEditorChannel = dsp::InkTracker::kEditorChannel;  // never a MIDI channel
    EditorNoteEvent e;
    while (noteRing.pop(e)) {
        const int note = e.note & 0x7F;
        switch (e.kind) {
            case EditorNoteEvent::kNoteOn: {
                const double scaled = std::round(static_cast<double>(e.value) * 127.0);
                const int key = static_cast<int>(std::clamp(std::isfinite(scaled) ? scaled : 1.0, 1.0, 127.0));
                startNote(note, key, std::min(1.0, key / 127.0), kEditorChannel, now);
                if (!velocityOnly) inkTracker.pressure(e.value, kEditorChannel, now);
                break;
            }
            case EditorNoteEvent::kNoteOff:
                inkTracker.noteOff(note, kEditorChannel, now);
                engine.noteOff(note, damper);
                break;
            case EditorNoteEvent::kPressure:
                if (!velocityOnly) inkTracker.pressure(e.value, kEditorChannel, now);
                break;
            default:
                break;
        }
    }
}

void Quillimore::ProcessBlock(iplug::sample**, iplug::sample** outputs, int nFrames) {
    FloatModeScope floatMode;
    if (!prepared.load(std::memory_order_acquire)) prepare();
    syncTraceIfStale();
    drainEditorNotes(audioNow());
    if (nFrames > 0 && outputs != nullptr) renderBlock(outputs, nFrames);
    samplesProcessed.fetch_add(static_cast<uint64_t>(std::max(nFrames, 0)), std::memory_order_relaxed);
}

void Quillimore::renderBlock(iplug::sample** outputs, int nFrames) noexcept {
    const int nChannels = std::min(MaxNChannels(iplug::kOutput), kMaxOutputChannels);
    bool connected[kMaxOutputChannels] = {};
    for (int c = 0; c < nChannels; ++c) {
        connected[c] = IsChannelConnected(iplug::kOutput, c) && outputs[c] != nullptr;
    }
    if (outputs[0] == nullptr) return;  // the framework hands scratch for unconnected channels
    const bool bareBus = connected[2] && connected[3];
    const bool wearBus = connected[4] && connected[5];
    const bool bareWanted = bareBus || wearBus;
    // Without bare scratch (the Bare and Wear buses were off at activation) the bare voices do
    // not start, the main bus still runs in whole chunks and the bare channels get silence.
    const int capacity = static_cast<int>(spareRight.size());
    const int bareCapacity = static_cast<int>(std::min(bareBufL.size(), bare2BufL.size()));
    engine.setBareEnabled(bareWanted && bareCapacity > 0);

    const int voices = static_cast<int>(paramValue(kVoices));
    const double delayMs = paramValue(kDelay);
    const double delayMix = paramValue(kDelayMix) / 100.0;
    const double verbSize = paramValue(kVerbSize) / 100.0;
    const double verbMix = paramValue(kVerbMix) / 100.0;
    const double levelDb = paramValue(kLevel);

    const int chunk = std::max(1, bareWanted && bareCapacity > 0 ? std::min(capacity, bareCapacity) : capacity);
    for (int f = 0; f < nFrames; f += chunk) {
        const int n = std::min(chunk, nFrames - f);
        double* left = outputs[0] + f;
        double* right = connected[1] ? outputs[1] + f : (n <= capacity ? spareRight.data() : left);
        const bool withBare = bareWanted && n <= bareCapacity;
        double* bL = withBare ? bareBufL.data() : nullptr;
        double* bR = withBare ? bareBufR.data() : nullptr;
        double* b2L = withBare && bareBus ? bare2BufL.data() : nullptr;
        double* b2R = withBare && bareBus ? bare2BufR.data() : nullptr;
        engine.process(left, right, n, voices, delayMs, delayMix, verbSize, verbMix, levelDb, bL, bR,
                       b2L, b2R);
        if (withBare) {
            if (bareBus) {
                std::copy_n(bare2BufL.data(), n, outputs[2] + f);
                std::copy_n(bare2BufR.data(), n, outputs[3] + f);
            }
            if (wearBus) {
                // When channel 1 is not connected the left side stands in for the right.
                const double* mainR = connected[1] ? right : left;
                for (int i = 0; i < n; ++i) {
                    outputs[4][f + i] = left[i] - bareBufL[i];
                    outputs[5][f + i] = mainR[i] - bareBufR[i];
                }
            }
        } else if (bareWanted) {
            for (int c = 2; c < 6; ++c) {
                if (connected[c] && ((c < 4 && bareBus) || (c >= 4 && wearBus))) {
                    std::fill_n(outputs[c] + f, n, 0.0);
                }
            }
        }
    }
}

void Quillimore::syncTraceIfStale() noexcept {
    // The shared memory as the idle tick last copied it: the region itself is never touched
    // here, so a region cut under the instance cannot fault the audio thread.
    const uint32_t seq = audioCopySeq.load(std::memory_order_acquire);
    if (seq & 1) return;  // the idle tick is writing the copy; the next block tries again
    const uint64_t rev = audioCopyStamp.load(std::memory_order_relaxed);
    const int32_t gen = generation.load(std::memory_order_acquire);
    if (rev == lastTraceStamp && gen == lastGeneration) return;
    if (gen & 1) return;  // a sealed-copy write is under way; the next block tries again

    double out[dsp::kModeCount];
    if (hearBare.load(std::memory_order_relaxed)) {
        std::fill(std::begin(out), std::end(out), 0.0);
    } else {
        const double s = paramValue(kSource) / 100.0;
        for (int i = 0; i < dsp::kModeCount; ++i) {
            out[i] = s * sealTrace[i].load(std::memory_order_relaxed) +
                     (1.0 - s) * audioCopyTrace[i].load(std::memory_order_relaxed);
        }
    }
    // Seqlock read: the fence orders the relaxed reads of both copies before the re-checks.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (generation.load(std::memory_order_relaxed) != gen) return;
    if (audioCopySeq.load(std::memory_order_relaxed) != seq) return;

    std::copy(std::begin(out), std::end(out), engine.trace);
    lastTraceStamp = rev;
    lastGeneration = gen;
    engine.traceStamp = rev ^ (static_cast<uint64_t>(static_cast<uint32_t>(gen)) << 32);
}

void Quillimore::uiSetHearBare(bool on) {
    hearBare.store(on);
    generation.fetch_add(2);
}

}  // namespace quillimore
