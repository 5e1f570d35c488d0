// Voice rendering: block coefficient updates, the per-sample modal path and the ladder filter.
#include "dsp/Voice.h"

#include "dsp/Kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace quillimore::dsp {
namespace {

constexpr int paddedCount(int count) noexcept { return std::min(kModeCount, (count + 3) & ~3); }

// Level that a default note reaches in its first blocks; the energy follower is in these units.
constexpr double kEnergyReference = 0.03245216773144158;

// `gain` scales the resonators' input side (b0, b2), and with it their output.
void updateBank(const double* freq, const double* amp, const double* q, int count, double mul, double gain,
                double sampleRate, double* b0, double* b2, double* a1, double* a2) noexcept
{
    activeKernels().resonators(freq, amp, q, count, mul, gain, sampleRate, b0, b2, a1, a2);
    // Padding modes must contribute exactly nothing to the lane-wise loops.
    for (int k = count; k < paddedCount(count); ++k) b0[k] = b2[k] = a1[k] = a2[k] = 0.0;
}

} // namespace

// Inside one binade [2^e, 2^(e+1)) every age is a multiple of the binade's ulp u, so adding the
// step rounds the same way each time: the running sum is start + i x d exactly, d being its
// first rounded step, as long as the sum stays in the binade and the step does not fall exactly
// halfway between multiples of u (a tie, which rounds to even and so alternates). Then every age
// is one multiply-add away, with no chain of additions; otherwise the sum runs sample by sample.
double runningAges(double start, double step, int n, double* ages) noexcept
{
    if (n > 0 && step > 0.0 && start > step && start < 0x1.0p60) {
        const auto exponent = std::bit_cast<uint64_t>(start) >> 52; // start is positive and normal
        if (exponent > 60) {
            const double u = std::bit_cast<double>((exponent - 52) << 52);
            const double top = std::bit_cast<double>((exponent + 1) << 52);
            const double d = (start + step) - start; // exact: both lie in the binade
            // u <= step keeps step - d exact; d < 2^44 u keeps i x d exact for i <= 512.
            if (u <= step && d < 0x1.0p44 * u && std::fabs(step - d) != 0.5 * u && n <= kVoiceBlock
                && start + n * d < top) {
                for (int i = 0; i < n; ++i) ages[i] = start + i * d;
                return start + n * d;
            }
        }
    }
    double a = start;
    for (int i = 0; i < n; ++i) {
        ages[i] = a;
        a += step;
    }
    return a;
}

void Voice::blockUpdate() noexcept
{
    if (params.glideMs > 0.0 && currentFreq != targetFreq) {
        currentFreq = targetFreq
                      + (currentFreq - targetFreq)
                            * std::exp(-static_cast<double>(kVoiceBlock) / (params.glideMs * sampleRate * 0.001));
        if (std::fabs(currentFreq / targetFreq - 1.0) < 1e-4) currentFreq = targetFreq;
    }
    const double ratio = currentFreq / baseFreq;
    // A struck body sounds slightly sharp while it rings hard.
    const bool mallet = params.oscillator == 0 && params.noiseKind == 1;
    const double mainMul = mallet ? ratio * (1.0 + 0.012 * energy) : ratio;
    // The coefficients are a function of the multiplier and the rate alone (the mode tables are
    // fixed from the note-on), so a held note without glide or pitch rise keeps them.
    const bool sameRate = coefRate == sampleRate;
    if (!(sameRate && mainMul == coefMainMul))
        updateBank(modeFreq, modeAmp, modeQ, modeCount, mainMul, 1.0, sampleRate, b0, b2, a1, a2);
    if (!(sameRate && ratio == coefPartnerRatio))
        for (int j = 0, at = 0; j < partnerCount; at += paddedCount(partnerModeCount[j]), ++j)
            updateBank(partnerFreq[j], partnerAmp[j], partnerQ[j], partnerModeCount[j], ratio, partnerWeight[j],
                       sampleRate, partnerB0 + at, partnerB2 + at, partnerA1 + at, partnerA2 + at);
    coefMainMul = mainMul;
    coefPartnerRatio = ratio;
    coefRate = sampleRate;
}

void Voice::noteOff(double rate) noexcept
{
    held = false;
    releaseStart = age;
    releaseRate = rate;
    resonanceDampCoef = std::exp(-std::max(rate, 3.0) / sampleRate);
    couplingDampCoef = std::exp(-std::max(rate, 30.0) / sampleRate);
}

// The ladder is a zero-delay-feedback four-pole low-pass with a saturating input, oversampled by
// linear interpolation of the input across the sample and averaging of the sub-steps; the
// kernels run every lane of a call side by side.
void Voice::runLadders(Voice* const* voices, int lanes, int n, const double* const* u, const double* const* fc,
                       const double* const* res, double* const* out) noexcept
{
    if (lanes <= 0 || lanes > kLadderLanes || n <= 0) return;
    LadderJob job;
    job.lanes = lanes;
    job.n = n;
    job.steps = 2 * std::max(voices[0]->params.oversampling, 1);
    job.rate = voices[0]->sampleRate;
    for (int l = 0; l < lanes; ++l) {
        Voice& v = *voices[l];
        job.stages[l] = v.ladder;
        job.prevInput[l] = &v.prevFilterIn;
        job.drive[l] = (1.0 + 2.0 * v.params.inharm) * v.params.drive;
        job.u[l] = u[l];
        job.fc[l] = fc[l];
        job.res[l] = res[l];
        job.out[l] = out[l];
    }
    activeKernels().ladder(job);
}

// The piece runs in passes over its samples rather than sample by sample: the exciter first
// (it does not hear the bank), then each bank over the whole piece with its state in registers
// (the partners hear only the main bank's output, never the other way round), then the
// per-sample envelopes and the level follower. Only the coupled drive, which feeds the bank's
// own output back, stays sample by sample.
void Voice::renderFilterInput(int n, double* uOut, double* fcOut, double* resOut) noexcept
{
    for (int done = 0; done < n;) {
        const int len = std::min(n - done, kVoiceBlock);
        renderPiece(len, uOut + done, fcOut + done, resOut + done);
        done += len;
    }
}

void Voice::renderPiece(int n, double* uOut, double* fcOut, double* resOut) noexcept
{
    const Kernels& kernels = activeKernels();
    const int mainPad = paddedCount(modeCount);
    const double invRate = 1.0 / sampleRate;

    alignas(64) double x[kVoiceBlock];
    alignas(64) double y[kVoiceBlock];
    alignas(64) double p[kVoiceBlock];
    alignas(64) double drive[kVoiceBlock]; // coupled drive's release damping, per sample
    alignas(64) double ages[kVoiceBlock];

    // Every sample's age, through the same additions the age itself runs through: a resonant
    // ladder near self-oscillation carries even last-bit differences of the age along.
    const double startAge = age;
    const double endAge = runningAges(startAge, invRate, n, ages);

    // Exciter pass, with its exponentials of the age (the bow's swell, the released envelope's
    // fall) computed first, a vector at a time.
    // Past about 3.3 s e^(-12 age) is below 2^-55, where 1 - swell is exactly 1: from there
    // on the swell is left out instead of computed.
    const bool bow = params.oscillator == 0 && params.noiseKind == 2 && n > 0 && ages[0] * 12.0 < 40.0;
    const bool falling = !held;
    alignas(64) double swell[kVoiceBlock];
    alignas(64) double fall[kVoiceBlock];
    if (bow) {
        for (int i = 0; i < n; ++i) swell[i] = -12.0 * ages[i];
        kernels.exp(swell, swell, n);
    }
    if (falling) {
        const double fallTime = std::max(params.releaseMs / 1000.0, 1e-6);
        for (int i = 0; i < n; ++i) fall[i] = ages[i] > releaseStart ? (releaseStart - ages[i]) / fallTime : 0.0;
        kernels.exp(fall, fall, n);
    }
    // Once a noise exciter's envelope and filter state have both reached zero (a Mallet's burst
    // a few seconds in), every further sample is exactly zero: neither the exciter nor the
    // noise draws it would throw away are run. Only this voice's own exciter reads its draws.
    alignas(64) double normals[kVoiceBlock];
    const bool drawn = drawsOneNormal();
    if (drawn && noiseEnv == 0.0 && noiseState == 0.0) {
        std::fill_n(x, n, 0.0);
    } else {
        if (drawn) drawNormals(rng, normals, n);
        excitePiece(n, ages, bow ? swell : nullptr, falling ? fall : nullptr, drawn ? normals : nullptr, x);
    }
    if (held) {
        if (couplingOn) std::fill_n(drive, n, 1.0);
    } else {
        for (int i = 0; i < n; ++i) {
            drive[i] = couplingDamp;
            couplingDamp = couplingDamp < 0.02 ? 0.0 : couplingDamp * couplingDampCoef;
        }
    }

    // Main bank pass.
    if (!couplingOn) {
        kernels.bank(mainPad, n, x, b0, b2, a1, a2, z1, z2, y);
    } else {
        for (int i = 0; i < n; ++i) {
            // The drive feeds the bank's previous output back through the inked modes, so the
            // sample's sum is taken before the update (one sample behind the drive).
            double acc[4] = {0.0, 0.0, 0.0, 0.0};
            for (int k = 0; k < mainPad; k += 4)
                for (int j = 0; j < 4; ++j) acc[j] += z1[k + j];
            const double yi = (acc[0] + acc[1]) + (acc[2] + acc[3]);
            const double l = couplingNorm * yi * yi;
            const double c = l <= 1.0 ? std::tanh(l) : 0.7615941559557649 / l;
            const double m = c * params.coupling * drive[i];
            for (int k = 0; k < mainPad; ++k) {
                const double v = b0[k] * (x[i] + m * ink[k]) - (a1[k] * z1[k] + a2[k] * z2[k]);
                z2[k] = z1[k];
                z1[k] = v;
            }
            y[i] = yi;
        }
    }
    // Four partial sums, as plain locals so they stay in registers: one running sum would be a
    // chain of n dependent additions.
    double e0 = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0;
    int e = 0;
    for (; e + 4 <= n; e += 4) {
        e0 += y[e] * y[e];
        e1 += y[e + 1] * y[e + 1];
        e2 += y[e + 2] * y[e + 2];
        e3 += y[e + 3] * y[e + 3];
    }
    for (; e < n; ++e) e0 += y[e] * y[e];
    const double energySum = (e0 + e1) + (e2 + e3);

    // Partner pass, all banks in one call; at zero partner gain it could only ever add silence.
    if (partnerGain > 0.0 && partnerPadded > 0)
        kernels.bank(partnerPadded, n, y, partnerB0, partnerB2, partnerA1, partnerA2, partnerZ1, partnerZ2, p);
    else if (partnerGain > 0.0)
        std::fill_n(p, n, 0.0);

    const double releaseMul = std::exp(-releaseRate * invRate);
    const double keyTrack =
        params.cutoffHz * std::pow(targetFreq / 261.63, std::clamp(params.keytrack, 0.0, 1.0));
    const bool lfoOn = params.lfoRateHz > 0.0 && params.lfoAmt > 0.0;
    const int fadeDen = std::max(fadeLen - 1, 1);

    // The limiter, fade-in and release each run as their own pass over the piece, so that a
    // held note past its fade-in with no partners pays for none of them.
    double* s = uOut;
    if (partnerGain > 0.0) {
        // The followers run in locals: as members, every sample would store and reload them
        // through `this` (the output pointers may alias it), and the loop is one serial chain.
        const double attack = agcCoef[0], recover = agcCoef[1], mainFall = agcCoef[2], slowCoef = agcCoef[3];
        // Each follower x moving towards t by c is written x (1 - c) + t c: the part that waits
        // on the previous sample is one multiply and one add instead of a subtraction, a
        // multiply and an add, and both candidate steps of a two-speed follower run before the
        // comparison picks one.
        const double keepAttack = 1.0 - attack, keepRecover = 1.0 - recover, keepFall = 1.0 - mainFall;
        const double keepSlow = 1.0 - slowCoef;
        double mainP = mainPower, partnerP = partnerPower, partnerSlow = partnerPowerSlow, gain = agcGain;
        for (int i = 0; i < n; ++i) {
            const double yi = y[i];
            const double pv = p[i] * partnerGain;
            // Keeps the partners from outgrowing the main bank: cut in 10 ms, recover in 100 ms.
            const double pm = yi * yi;
            const double pp = pv * pv;
            const double mainUp = mainP * keepAttack + pm * attack;
            const double mainDown = mainP * keepFall + pm * mainFall;
            mainP = pm > mainP ? mainUp : mainDown;
            const double partnerUp = partnerP * keepAttack + pp * attack;
            const double partnerDown = partnerP * keepRecover + pp * recover;
            partnerP = pp > partnerP ? partnerUp : partnerDown;
            partnerSlow = partnerSlow * keepSlow + partnerP * slowCoef;
            if (partnerP >= 0.85 * partnerSlow) {
                const double limit = mainP * agcTarget;
                const double goal = (partnerP > limit && partnerP > 1e-20) ? std::sqrt(limit / partnerP) : 1.0;
                const double cut = gain * keepAttack + goal * attack;
                const double rise = gain * keepRecover + goal * recover;
                gain = gain > goal ? cut : rise;
            }
            s[i] = pv * gain + yi;
        }
        mainPower = mainP;
        partnerPower = partnerP;
        partnerPowerSlow = partnerSlow;
        agcGain = gain;
    } else {
        // With no partners the partner signal is all zeros and 0 x gain x agcGain + y is
        // y + 0.0 (which, like that sum, turns -0 into +0).
        for (int i = 0; i < n; ++i) s[i] = y[i] + 0.0;
    }

    // The fade-in's position only grows with the age, so its samples are a prefix of the piece.
    for (int i = 0; i < n; ++i) {
        const double fadePos = ages[i] * sampleRate + 0.5;
        if (!(fadePos < 2e9)) break;
        const int i0 = static_cast<int>(fadePos);
        if (i0 >= fadeLen) break;
        s[i] *= static_cast<double>(i0) / fadeDen;
    }

    if (held) {
        std::fill_n(resOut, n, params.resonance);
    } else {
        for (int i = 0; i < n; ++i) {
            releaseEnv *= releaseMul;
            resonanceDamp *= resonanceDampCoef;
            s[i] *= releaseEnv;
            // Only resonance above 0.95 is pulled down, towards 0.95.
            resOut[i] = std::min(params.resonance, 0.95 + (params.resonance - 0.95) * resonanceDamp);
        }
    }
    for (int i = 0; i < n; ++i) uOut[i] = s[i] * bankNorm;
    age = endAge;

    kernels.cutoff(ages, n, cutoffPhase, invRate, keyTrack, params.envAmt, &cutoffAnchor, fcOut);
    cutoffPhase = static_cast<int32_t>((cutoffPhase + n) % kCutoffSpan);
    if (lfoOn)
        for (int i = 0; i < n; ++i)
            fcOut[i] *= std::exp2((1.0 - std::cos(2.0 * std::numbers::pi * params.lfoRateHz * ages[i])) * 0.5
                                  * params.lfoAmt);

    chunkEnergy += energySum;
    chunkSamples += n;
}

void Voice::finishChunk() noexcept
{
    const double level = chunkSamples > 0 ? std::sqrt(chunkEnergy / chunkSamples) / kEnergyReference : 0.0;
    energy += (level - energy) * (1.0 - std::exp(-static_cast<double>(kVoiceBlock) / (0.6 * sampleRate)));
    chunkEnergy = 0.0;
    chunkSamples = 0;
}

void Voice::mixFilterOutput(int n, const double* g, double* out, double* out2) noexcept
{
    const double twin = bankNorm > 0.0 ? ownNorm / bankNorm : 1.0;
    for (int i = 0; i < n; ++i) out[i] += velGain * g[i];
    if (out2 != nullptr)
        for (int i = 0; i < n; ++i) out2[i] += twin * (velGain * g[i]);
    // Only the run of quiet samples at the end counts, so it is found from the back.
    int loud = n - 1;
    while (loud >= 0 && std::fabs(velGain * g[loud]) < 1e-5) --loud;
    constexpr int kCountCap = 1 << 30;
    if (loud >= 0)
        silentSamples = n - 1 - loud;
    else if (silentSamples < kCountCap)
        silentSamples = n < kCountCap - silentSamples ? silentSamples + n : kCountCap;
}

void Voice::renderChunk(double* out, int n, double* out2) noexcept
{
    // Callers stay within one 512-sample block; longer requests are served in pieces.
    alignas(64) double u[kVoiceBlock], fc[kVoiceBlock], res[kVoiceBlock], g[kVoiceBlock];
    for (int done = 0; done < n;) {
        const int len = std::min(n - done, kVoiceBlock);
        renderFilterInput(len, u, fc, res);
        Voice* self = this;
        const double* up = u;
        const double* fp = fc;
        const double* rp = res;
        double* gp = g;
        runLadders(&self, 1, len, &up, &fp, &rp, &gp);
        mixFilterOutput(len, g, out + done, out2 != nullptr ? out2 + done : nullptr);
        done += len;
    }
    finishChunk();
}

} // namespace quillimore::dsp
