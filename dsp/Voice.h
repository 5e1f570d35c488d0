// Voice: one sounding note: exciter, modal bank, partner banks, envelopes and ladder filter.
#pragma once

#include "dsp/Body.h"
#include "dsp/Kernels.h"
#include "dsp/Partner.h"
#include "dsp/Rng.h"
#include "dsp/VoiceParams.h"

#include <cstdint>
#include <span>

namespace quillimore::dsp {

inline constexpr int kMaxPartners = 3;

// Resonator coefficients are refreshed once per block of this many samples of a voice.
inline constexpr int kVoiceBlock = 512;

// [audio-thread, no allocation] The n (<= kVoiceBlock) values n calls of rng.normal() would
// give, in the same order and leaving rng in the same state, computed a vector at a time (so
// within a few ulp of the library's, not bit for bit).
void drawNormals(Rng& rng, double* out, int n) noexcept;

// [audio-thread, no allocation] ages[i] for n (<= kVoiceBlock) samples from `start`, each the
// previous one plus `step` rounded as a running sum rounds it, bit for bit; returns the age
// after the last one.
double runningAges(double start, double step, int n, double* ages) noexcept;

// A plain value record; only the engine touches it, on the audio thread. Mode arrays are laid
// out as structure of arrays with fixed sizes so the per-sample loops vectorise across modes.
// Kept modes are a prefix of each array; the arrays are zero-padded up to a multiple of four so
// the loops run whole lanes without a scalar tail (padding modes have all-zero coefficients).
struct Voice {
    VoiceParams params{};
    double sampleRate = 48000.0;
    bool active = false;
    bool held = false;
    int32_t note = -1;
    int32_t velocity = 100;
    double age = 0.0;            // s since note-on
    double releaseStart = -1.0;  // age at release, -1 while held
    double targetFreq = 261.63;  // f0, Hz
    double currentFreq = 261.63; // gliding frequency, Hz
    double baseFreq = 261.63;    // f0 the mode tables were built for
    int32_t silentSamples = 0;   // consecutive output samples below 1e-5
    int32_t modeCount = 0;

    alignas(64) double modeFreq[kModeCount]{}; // Hz at baseFreq
    alignas(64) double modeAmp[kModeCount]{};
    alignas(64) double modeQ[kModeCount]{};
    alignas(64) double b0[kModeCount]{};
    alignas(64) double b2[kModeCount]{};
    alignas(64) double a1[kModeCount]{};
    alignas(64) double a2[kModeCount]{};
    alignas(64) double z1[kModeCount]{};
    alignas(64) double z2[kModeCount]{};

    // The multipliers and rate the coefficients were last worked out for (NaN after noteOn): a
    // block update whose inputs have not moved leaves the coefficients as they are.
    double coefMainMul = 0.0;
    double coefPartnerRatio = 0.0;
    double coefRate = 0.0;
    double energy = 0.0;   // smoothed output level of the main bank
    int32_t blockPos = 0;  // 0..511 within the voice's own coefficient block

    int32_t partnerCount = 0;
    double partnerWeight[kMaxPartners]{};
    int32_t partnerModeCount[kMaxPartners]{};
    alignas(64) double partnerFreq[kMaxPartners][kModeCount]{};
    alignas(64) double partnerAmp[kMaxPartners][kModeCount]{};
    alignas(64) double partnerQ[kMaxPartners][kModeCount]{};
    // The partner banks' resonators packed one after another, each padded to four, with the
    // bank's weight folded into b0 and b2: one bank call rings them all and gives their weighted
    // sum (the resonators are linear, so scaling the input side scales the output). Bank 0
    // starts at 0; partnerPadded is the packed length.
    alignas(64) double partnerB0[kMaxPartners * kModeCount]{};
    alignas(64) double partnerB2[kMaxPartners * kModeCount]{};
    alignas(64) double partnerA1[kMaxPartners * kModeCount]{};
    alignas(64) double partnerA2[kMaxPartners * kModeCount]{};
    alignas(64) double partnerZ1[kMaxPartners * kModeCount]{};
    alignas(64) double partnerZ2[kMaxPartners * kModeCount]{};
    int32_t partnerPadded = 0;
    double partnerGain = 0.0;
    double agcTarget = 0.0;       // largest allowed partner-to-main power ratio
    double mainPower = 0.0;
    double partnerPower = 0.0;
    double partnerPowerSlow = 0.0;
    double agcGain = 1.0;
    double agcCoef[4]{};          // one-pole coefficients for 10, 100, 300 and 500 ms

    bool couplingOn = false;
    alignas(64) double ink[kModeCount]{}; // per kept mode, trace ink normalised to a maximum of 1
    double couplingNorm = 0.0;
    double bankNorm = 0.0;   // loudness normaliser before the filter
    double velGain = 0.0;    // velocity gain after the filter
    double ownNorm = 0.0;    // differs from bankNorm only in a bare twin
    double releaseEnv = 1.0;
    double releaseRate = 0.5; // per second
    int32_t fadeLen = 96;     // note-on fade-in, samples
    Rng rng{};
    double noiseEnv = 1.0;
    double noiseDecay = 1.0;  // noiseEnv's factor per sample, set by noteOn for the noise kind
    double noiseLevel = 1.0;  // the noise exciters' velocity level, set by noteOn
    double noiseState = 0.0;
    double phase = 0.0;
    double driftPrev = 0.0;
    double driftTarget = 0.0;
    double driftCounter = 1e9;
    double ladder[4]{};
    double prevFilterIn = 0.0;
    double resonanceDamp = 1.0;
    double resonanceDampCoef = 1.0;
    double couplingDamp = 1.0;
    double couplingDampCoef = 1.0;
    int32_t cutoffPhase = 0;   // samples since the note-on modulo kCutoffSpan
    double cutoffAnchor = 1.0; // e^(-3.2 age) at the start of the cutoff's current span
    double chunkEnergy = 0.0;  // sum of squared bank outputs of the open chunk
    int32_t chunkSamples = 0;  // samples of the open chunk

    // [audio-thread, no allocation] Starts (or restarts in place) the note. `ratios` is the body
    // extended to kModeCount; `trace` holds traceCount memory values (nullptr with 0 is none);
    // glideFrom is the previous note's frequency in Hz (0 = none); counter seeds the noise.
    void noteOn(int note, int vel, const VoiceParams& p, std::span<const double> ratios,
                const double* trace, int traceCount, const Partner* partners, int partnerCountIn,
                double glideFrom, uint64_t counter) noexcept;

    // [audio-thread] Recomputes every kept resonator's coefficients (glide, Mallet pitch rise).
    // The engine calls it whenever blockPos is 0.
    void blockUpdate() noexcept;

    // [audio-thread] Renders n samples (never past the current 512-sample block) added into
    // out[0..n-1]; when out2 is given also adds the voice's own-gain rendering into it.
    void renderChunk(double* out, int n, double* out2) noexcept;

    // [audio-thread] Releases the note; the whole voice then decays at `rate` per second.
    void noteOff(double rate) noexcept;

    // [audio-thread] One exciter sample with its envelope; does not advance age.
    double exciterSample() noexcept;

    // renderChunk in three stages, so the engine can run several voices' ladders side by side:
    // the ladder is a long serial chain per voice, and interleaving independent voices lets the
    // CPU overlap them. Each stage does exactly what renderChunk does, sample for sample.

    // [audio-thread] Everything before the filter for n (<= the rest of the block) samples:
    // the filter input u, the cutoff fc and the effective resonance res of every sample. A
    // chunk may be rendered in several pieces; finishChunk() closes it.
    void renderFilterInput(int n, double* u, double* fc, double* res) noexcept;

    // [audio-thread] Updates the level follower `energy` from the chunk just rendered. The
    // follower moves once per chunk whatever its length, so the chunk must be the one the
    // 512-sample grid and the engine's call define, not a piece of it.
    void finishChunk() noexcept;

    // [audio-thread] The ladder filters of `lanes` voices (1..kLadderLanes) with the same
    // oversampling and rate, over n samples; out[l][i] receives the filter output G of voice l.
    static void runLadders(Voice* const* voices, int lanes, int n, const double* const* u,
                           const double* const* fc, const double* const* res, double* const* out) noexcept;

    // [audio-thread] Adds velGain x G into out (and the twin rendering into out2), counts silence.
    void mixFilterOutput(int n, const double* g, double* out, double* out2) noexcept;

    // Every voice of a bank fits in one ladder call.
    static constexpr int kLadderLanes = kMaxLadderLanes;

private:
    // exciterSample with e^(-12 age) (the bow's swell), past the release the envelope's fall
    // e^((release - age) / release time) and, for the Breath, Mallet and Bow, the sample's
    // normal draw given, so that a piece computes them all at once.
    double exciterSampleWith(double bowSwell, double releaseFall, double normal) noexcept;
    // [audio-thread] The exciter's n samples of a piece at the given ages (age is left at the
    // last); swell, fall and normals as for exciterSampleWith, nullptr where not needed.
    void excitePiece(int n, const double* ages, const double* swell, const double* fall, const double* normals,
                     double* x) noexcept;
    // The attack-decay-sustain-release level at `at` (s), clamped to 0..1.
    double envelopeAt(double at, double releaseFall) const noexcept;
    // One step of the Breath, Mallet and Bow filters for a normal draw: the envelope `env` falls
    // by `decay`, the returned filter state is also left in `state`. Static so that a piece's
    // loop keeps both in registers instead of storing them into the voice at every sample.
    static double breathStep(double nv, double decay, double& env, double& state) noexcept
    {
        env *= decay;
        state = 0.92 * state + 0.08 * nv * env;
        return state;
    }
    static double malletStep(double nv, double decay, double& env, double& state) noexcept
    {
        env *= decay;
        state = 0.7 * state + 0.3 * nv * env;
        return state;
    }
    static double bowStep(double nv, double swell, double decay, double& env, double& state) noexcept
    {
        env *= decay;
        state = 0.95 * state + 0.05 * nv * env * (1.0 - swell);
        return state;
    }
    // The Breath, Mallet and Bow draw exactly one normal value per sample.
    bool drawsOneNormal() const noexcept { return params.oscillator == 0 && params.noiseKind >= 0 && params.noiseKind <= 2; }

    // renderFilterInput for n <= kVoiceBlock samples.
    void renderPiece(int n, double* u, double* fc, double* res) noexcept;
    double loudnessScale(double f0, double qb) const noexcept;
};

} // namespace quillimore::dsp
