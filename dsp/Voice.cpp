// Voice start: turns the body's ratios, the memory trace, the partners and the parameters into
// mode frequencies, amplitudes and Q values, partner banks and the loudness normalisation.
#include "dsp/Voice.h"

#include "dsp/ModePower.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillimore::dsp {
namespace {

// Rounds a mode count up to a multiple of four without passing kModeCount, e.g. 5 → 8, 8 → 8, 0 →
// 0; the padding slots are the ones noteOn zeroes.
constexpr int paddedCount(int count) noexcept { return std::min(kModeCount, (count + 3) & ~3); }

double traceInk(const double* trace, int traceCount, int k) noexcept
{
    // Squashes a trace value into -1..1 with tanh(v/3); modes past traceCount, or with no trace,
    // get 0, i.e. no memory mark.
    return (trace != nullptr && k < traceCount) ? std::tanh(trace[k] / 3.0) : 0.0;
}

// Loudness weight of the noise exciters over G = 2.2 Qb / f0 (a rough "ring length in cycles"),
// measured per kind at G = 0.5, 2 and 8 and interpolated in ln G between.
double noiseWeight(int kind, double g) noexcept
{
    struct Row {
        double low, mid, high;
    };
    static constexpr Row rows[4] = {
        {4.21, 3.46, 2.45}, {13.18, 8.08, 4.29}, {3.74, 3.18, 2.34}, {14.76, 8.26, 4.8}};
    // Kinds 0..2 have their own row; every other kind, Grain included, uses the last row.
    const Row& w = rows[(kind >= 0 && kind <= 2) ? kind : 3];
    // Worked case: g = 1 lies halfway between 0.5 and 2 in ln g, so t = 0.5 and kind 0 gives
    // 0.5·4.21 + 0.5·3.46 = 3.835.
    if (!(g >= 0.5)) return w.low; // also catches NaN
    if (g > 8.0) return w.high;
    if (g <= 2.0) {
        const double t = (std::log(g) - std::log(0.5)) / (std::log(2.0) - std::log(0.5));
        return (1.0 - t) * w.low + t * w.mid;
    }
    const double t = (std::log(g) - std::log(2.0)) / (std::log(8.0) - std::log(2.0));
    return (1.0 - t) * w.mid + t * w.high;
}

double noiseScale(int kind) noexcept
{
    // Kinds outside 0..2 share the default, matching noiseWeight's last row.
    switch (kind) {
    case 0: return 0.12564;
    case 1: return 0.02221;
    case 2: return 0.09559;
    default: return 0.01742;
    }
}

} // namespace

void Voice::noteOn(int noteIn, int vel, const VoiceParams& p, std::span<const double> ratios,
                   const double* trace, int traceCount, const Partner* partners, int partnerCountIn,
                   double glideFrom, uint64_t counter) noexcept
{
    params = p;
    note = noteIn;
    velocity = vel;
    active = true;
    held = true;
    age = 0.0;
    releaseStart = -1.0;
    silentSamples = 0;
    // The noise seed follows the caller's counter, and the cleared spare keeps a normal cached by
    // the previous note from leaking into this one.
    rng.state = counter + 0x9E3779B97F4A7C15ull;
    rng.hasSpare = false;
    rng.spare = 0.0;
    releaseEnv = 1.0;

    // Equal temperament around note 69 = 440 Hz: note 81 gives 880 Hz, note 57 gives 220 Hz.
    const double f0 = 440.0 * std::exp2((noteIn - 69) / 12.0);
    targetFreq = f0;
    // The glide starts from glideFrom only when gliding is enabled and a previous frequency
    // exists; otherwise the note starts on pitch.
    currentFreq = (params.glideMs > 0.0 && glideFrom > 0.0) ? glideFrom : f0;

    const Body& body = bodies()[static_cast<std::size_t>(std::clamp(params.body, 0, kBodyCount - 1))];
    // With traceCount forced to 0, traceInk and the coupling loop below never read through a null
    // trace.
    if (trace == nullptr) traceCount = 0;

    // Stretched ratios; index j - 1 holds r'[j].
    const int n = std::min(static_cast<int>(ratios.size()), kModeCount);
    double stretched[kModeCount];
    // The stretch factor grows as (j/n)^1.5, so only the top mode gets the full 1 + 0.02·stretch.
    // The inharmonic factor grows as j^1.6 and so affects high modes most.
    for (int j = 1; j <= n; ++j) {
        const double jd = static_cast<double>(j);
        stretched[j - 1] = ratios[static_cast<std::size_t>(j - 1)]
                           * (1.0 + 0.02 * params.stretch * std::pow(jd / n, 1.5))
                           * (1.0 + 0.055 * params.inharm * std::pow(jd, 1.6) / 40.0);
    }

    const double qb = (1.0 + 1.5 * params.inharm) * params.bodyDecay;
    const double tiltExp = std::clamp(params.tilt - 0.7 + body.tilt, 0.0, 1.8);
    // Imprint 0..1 maps exponentially onto 0.02..1.4 (0.02·70^1); an imprint at or below 0.001
    // switches the memory depth off.
    const double g = params.imprint > 0.001 ? 0.02 * std::pow(70.0, params.imprint) : 0.0;
    const double memDepth = body.dose * 0.23 * g;
    const double carveDepth = params.imprint * params.carve * 0.85;
    const double nyquistGuard = 0.45 * sampleRate;

    // Main bank: modes at or above 0.45 x rate are dropped, the rest kept in order.
    int kept = 0;
    for (int k = 0; k < n; ++k) {
        const double f = stretched[k] * f0;
        // Written as !(f < guard) so that a NaN frequency is dropped too; kept modes stay a packed
        // prefix in the original order.
        if (!(f < nyquistGuard)) continue;
        const double h = traceInk(trace, traceCount, k);
        const double s = h * memDepth;
        const double u = k == 0 ? params.bare : (k == 1 ? 0.1 * params.bare : 0.0);
        const double spectral = (1.0 - params.bare) / std::pow(k + 1.0, tiltExp) + u;
        // Memory ink both lifts amplitude (up to 26× at s = 1) and raises Q. Carve scales a mode
        // with h = 0 by 1 − carveDepth, e.g. 0.15 at full carve. The max(0, …) keeps the negative
        // ink that tanh can give from making an amplitude negative.
        modeAmp[kept] = std::max(0.0, (1.0 + 25.0 * s) * (1.0 + (h - 1.0) * carveDepth) * spectral);
        modeQ[kept] = (1.0 + 4.0 * s) * qb;
        modeFreq[kept] = f;
        ++kept;
    }
    modeCount = kept;
    // The states are cleared through the padding so that a voice restarted in place carries no
    // ringing from the old note.
    for (int k = 0; k < paddedCount(kept); ++k) z1[k] = z2[k] = 0.0;
    for (int k = kept; k < paddedCount(kept); ++k) modeAmp[k] = modeFreq[k] = modeQ[k] = 0.0;
    // NaN compares unequal to everything, so the first blockUpdate always recomputes the
    // coefficients.
    coefMainMul = coefPartnerRatio = coefRate = std::numeric_limits<double>::quiet_NaN();
    energy = 0.0;
    cutoffPhase = 0;
    cutoffAnchor = 1.0;
    chunkEnergy = 0.0;
    chunkSamples = 0;
    baseFreq = f0;
    blockPos = 0;
    partnerCount = partners != nullptr ? std::clamp(partnerCountIn, 0, kMaxPartners) : 0;

    // Partner banks: the same body transposed, no carve and no bare share, Q capped.
    double partnerTotal = 0.0;
    for (int j = 0; j < partnerCount; ++j) {
        partnerWeight[j] = partners[j].weight;
        const double fp = f0 * std::exp2(partners[j].semitones / 12.0);
        int pk = 0;
        double bankPower = 0.0;
        for (int l = 0; l < n; ++l) {
            const double f = stretched[l] * fp;
            if (!(f < nyquistGuard)) continue;
            const double t = traceInk(trace, traceCount, l);
            const double amp = std::max(0.0, (1.0 + 25.0 * t * memDepth) / std::pow(l + 1.0, tiltExp));
            // Partner Q is three times the body's Q and capped at 1400.
            const double q = std::min(1400.0, (1.0 + 4.0 * t * memDepth) * 3.0 * qb);
            partnerFreq[j][pk] = f;
            partnerAmp[j][pk] = amp;
            partnerQ[j][pk] = q;
            bankPower += modeNoiseGain(f, amp, q, sampleRate);
            ++pk;
        }
        partnerModeCount[j] = pk;
        for (int k = pk; k < paddedCount(pk); ++k)
            partnerAmp[j][k] = partnerFreq[j][k] = partnerQ[j][k] = 0.0;
        // Each bank adds its weight squared times its noise power, since power scales with the
        // square of a gain.
        partnerTotal += partnerWeight[j] * partnerWeight[j] * bankPower;
    }

    partnerPadded = 0;
    // The packed length is the sum of each bank's padded count; only that prefix of the partner
    // states is cleared.
    for (int j = 0; j < partnerCount; ++j) partnerPadded += paddedCount(partnerModeCount[j]);
    std::fill_n(partnerZ1, partnerPadded, 0.0);
    std::fill_n(partnerZ2, partnerPadded, 0.0);

    // Zero sympathy, or partners whose modes all fell above the guard, leaves partnerGain at 0.
    partnerGain = (params.sympathy > 0.0 && partnerTotal > 0.0)
                      ? params.sympathy / (0.495 * std::sqrt(partnerTotal))
                      : 0.0;
    // Squared because agcTarget bounds a power ratio, not an amplitude ratio.
    const double agcRoot = 0.5 * params.sympathy / 0.495;
    agcTarget = agcRoot * agcRoot;
    mainPower = partnerPower = partnerPowerSlow = 0.0;
    agcGain = 1.0;
    const double taus[4] = {0.01, 0.1, 0.3, 0.5};
    // One-pole coefficient 1 − e^(−1/(τ·rate)); at 48 kHz the 10 ms one is about 0.00208.
    for (int i = 0; i < 4; ++i) agcCoef[i] = 1.0 - std::exp(-1.0 / (taus[i] * sampleRate));

    const double loud = loudnessScale(f0, qb);
    // A loudness at or below 1e-12 (for instance no kept modes) gives norms of 0, silencing the
    // bank instead of dividing by zero.
    bankNorm = ownNorm = loud > 1e-12 ? 1.0 / loud : 0.0;
    // Velocity 127 gives 0.3 and 64 about 0.100; a velocity of 0 or below counts as 1.
    velGain = 0.3 * std::pow(std::max(vel, 1) / 127.0, 1.6);

    couplingOn = params.coupling > 0.0;
    if (couplingOn) {
        const int inked = std::min(modeCount, traceCount);
        double peak = 0.0;
        for (int k = 0; k < modeCount; ++k) {
            ink[k] = k < inked ? std::tanh(trace[k] / 3.0) : 0.0;
            // The peak starts from ink[0], not 0, so with all ink negative the peak is the largest
            // negative value.
            peak = k == 0 ? ink[k] : std::max(peak, ink[k]);
        }
        // A peak under 1e-9 takes the fixed large scale instead of dividing by it.
        const double scale = peak >= 1e-9 ? 1.0 / peak : 999999999.9999999;
        for (int k = 0; k < modeCount; ++k) ink[k] *= scale;
        const double loud2 = loud * loud;
        couplingNorm = loud2 >= 1e-12 ? 1.0 / loud2 : 1e12;
    }
    // Padding ink is zeroed even with coupling off, so the vector loops read zeros there.
    for (int k = modeCount; k < paddedCount(modeCount); ++k) ink[k] = 0.0;

    noiseEnv = 1.0;
    // Runs from 0.3 at velocity 0 to 1.0 at 127; loudnessScale uses the same formula.
    noiseLevel = 0.3 + 0.7 * velocity / 127.0;
    static constexpr double kNoiseDecayRate[4] = {1.2, 180.0, 0.9, 6.0}; // per second, by noise kind
    // Per-sample factor e^(−rate/sampleRate): the Mallet's 180/s gives a time constant of 1/180 s
    // ≈ 5.6 ms.
    noiseDecay = std::exp(-kNoiseDecayRate[(params.noiseKind >= 0 && params.noiseKind <= 2) ? params.noiseKind : 3]
                          / sampleRate);
    noiseState = 0.0;
    phase = 0.0;
    driftPrev = 0.0;
    driftTarget = 0.0;
    driftCounter = 1e9; // the first sample draws a drift target
    for (double& s : ladder) s = 0.0;
    prevFilterIn = 0.0;
    resonanceDamp = 1.0;
    resonanceDampCoef = 1.0;
    couplingDamp = 1.0;
    couplingDampCoef = 1.0;
    // 2 ms of fade-in, which is 96 samples at 48 kHz, with a minimum of one sample.
    fadeLen = std::max(1, static_cast<int>(0.002 * sampleRate));
}

// The loudness the exciter would produce through the kept modes, so that every body, exciter
// and decay lands at a comparable level before the filter.
double Voice::loudnessScale(double f0, double qb) const noexcept
{
    // Returning 0 here makes noteOn set both norms to 0.
    if (modeCount == 0) return 0.0;
    const bool oscillatorOn = params.oscillator != 0;
    double sum = 0.0;
    for (int k = 0; k < modeCount; ++k) {
        if (oscillatorOn) {
            sum += modeNoiseGain(modeFreq[k], modeAmp[k], modeQ[k], sampleRate);
            continue;
        }
        // With coupling on, each mode's power comes from the all-pole model; every noise kind also
        // weights the power by its colour gain at the mode's angular frequency.
        const double p = params.coupling > 0.0
                             ? allPoleNoiseGain(modeFreq[k], modeAmp[k], modeQ[k], sampleRate)
                             : modeNoiseGain(modeFreq[k], modeAmp[k], modeQ[k], sampleRate);
        const double omega = resonatorCoefs(modeFreq[k], 1.0, modeQ[k], sampleRate).omega;
        sum += p * noiseColourGain(params.noiseKind, omega);
    }
    const double v = std::sqrt(sum);
    // The oscillators get one fixed scale and no velocity level. The noise kinds apply the
    // velocity level, the kind's scale and the weight at G = 2.2·qb/f0.
    if (oscillatorOn) return 24.253 * v;
    const double level = 0.3 + 0.7 * velocity / 127.0;
    return v * level * noiseScale(params.noiseKind) * noiseWeight(params.noiseKind, 2.2 * qb / f0);
}

} // namespace quillimore::dsp
