// QuillimoreEngine: the polyphonic sound engine with its main and bare voice banks and effects.
#pragma once

#include "dsp/Body.h"
#include "dsp/Partner.h"
#include "dsp/SchroederVerb.h"
#include "dsp/StereoDelay.h"
#include "dsp/Voice.h"
#include "dsp/VoiceParams.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quillimore::dsp {

inline constexpr int kMaxVoices = 16;

// Two banks of 16 voices: the main bank plays every note with the memory trace and partners;
// the bare bank plays the same notes, voice for voice, with no trace and no partners.
// Audio-thread operations take no lock and allocate nothing; only prepare() allocates.
// Large (two banks of voices with fixed mode arrays): keep it on the heap or as a member.
class QuillimoreEngine {
public:
    static constexpr std::array<double, kModeCount> kEmptyTrace{};

    double sampleRate = 48000.0;
    Voice voices[kMaxVoices];
    // bareVoices[i] is the twin of voices[i]. kMaxVoices of them while the bare lines exist,
    // none otherwise (a fifth of an instance's memory when the bare outputs are never used).
    std::vector<Voice> bareVoices;
    bool bareEnabled = false;     // written by the plug-in through setBareEnabled
    bool bareLines = true;        // [main-thread] written through setBareLines
    std::array<std::vector<double>, kBodyCount> bodyRatios; // each body extended to kModeCount
    double bodyPcs[kBodyCount][kModeCount]{};
    uint32_t bodyPcCount[kBodyCount]{};
    double trace[kModeCount]{};   // [audio-thread] written by the plug-in with traceStamp
    uint64_t traceStamp = 0;      // compared for equality only
    uint64_t cachedStamp = ~uint64_t{0};
    int32_t cachedBody = -1;
    Partner partners[kMaxPartners]{};
    int32_t partnerCount = 0;
    double lastFreq = 0.0;        // glide source, Hz; 0 = none
    uint64_t noteCounter = 3;
    StereoDelay mainDelay;
    SchroederVerb mainVerb;
    StereoDelay bareDelay;        // bare bank at the main bank's gain
    SchroederVerb bareVerb;
    StereoDelay bareOwnDelay;     // bare bank at its own gain
    SchroederVerb bareOwnVerb;

    // [audio-thread] Per-voice scratch of one 512-sample slice: filter input, cutoff,
    // resonance and filter output. Reused by both banks.
    alignas(64) double sliceU[kMaxVoices][kVoiceBlock]{};
    alignas(64) double sliceFc[kMaxVoices][kVoiceBlock]{};
    alignas(64) double sliceRes[kMaxVoices][kVoiceBlock]{};
    alignas(64) double sliceG[kMaxVoices][kVoiceBlock]{};

    // [main-thread] Idle voices with default parameters, empty lines.
    QuillimoreEngine() = default;

    // [main-thread & no audio running, or the first audio block] Sizes the lines for the rate and
    // builds the body tables the first time. Calling it again with the same rate allocates
    // nothing. A rate that is not a positive finite number is taken as 48 kHz.
    void prepare(double sr);

    // [main-thread & no audio running] Whether the bare bank (its voices, and its delay and
    // reverb lines: two of the three delays) exists. Off, it is freed now, later preparations
    // leave it out and the bare bank cannot be enabled; the bare outputs then stay silent. On,
    // it is made now (the lines at the last prepared rate) and kept by every preparation.
    // On by default.
    void setBareLines(bool on);

    // [audio-thread] Starts a note on a free or stolen voice (and its bare twin when enabled).
    void noteOn(int note, int velocity, const VoiceParams& params, int maxVoices) noexcept;

    // [audio-thread] Releases every held main voice playing `note`; damper 0..1 sets the rate.
    void noteOff(int note, double damper) noexcept;

    // [audio-thread] Hard release (25 ms) of every held note.
    void releaseAllHeld() noexcept;

    // [audio-thread] Turning the bare bank off silences its voices at once. Without the bare
    // bank (setBareLines(false)) it stays off.
    void setBareEnabled(bool on) noexcept;

    // [audio-thread] Renders n samples. bareL/bareR and bare2L/bare2R are optional pairs (both or
    // neither): the bare bank at the main gain and at its own gain. delayMix, verbSize and
    // verbMix are 0..1, levelDb the output level.
    void process(double* outL, double* outR, int n, int maxVoices, double delayMs, double delayMix,
                 double verbSize, double verbMix, double levelDb, double* bareL = nullptr,
                 double* bareR = nullptr, double* bare2L = nullptr, double* bare2R = nullptr) noexcept;

private:
    void searchPartners(int body) noexcept;
    int chooseVoice(int maxVoices) const noexcept;
    void renderBank(Voice* bank, double* out, double* out2, int n) noexcept;
};

} // namespace quillimore::dsp
