// QuillimoreEngine: partner search, voice allocation and stealing, rendering and the effects.
#include "dsp/QuillimoreEngine.h"

#include <algorithm>
#include <cmath>

namespace quillimore::dsp {
namespace {

// Oldest voice of a bank matching `pick` (greatest age, lowest index among equals), or -1.
template <typename Pick>
int oldestVoice(const Voice* bank, Pick pick) noexcept
{
    int best = -1;
    for (int i = 0; i < kMaxVoices; ++i)
        if (pick(bank[i]) && (best < 0 || bank[i].age > bank[best].age)) best = i;
    return best;
}

void applyLevel(double* l, double* r, int n, double levelDb) noexcept
{
    const double gain = std::pow(10.0, levelDb / 20.0);
    for (int i = 0; i < n; ++i) {
        l[i] *= gain;
        r[i] *= gain;
    }
}

} // namespace

void QuillimoreEngine::prepare(double sr)
{
    if (!(sr > 0.0) || !std::isfinite(sr)) sr = 48000.0;
    sampleRate = sr;
    for (Voice& v : voices) {
        v.active = false;
        v.sampleRate = sr;
    }
    mainDelay.prepare(sr);
    mainVerb.prepare(sr);
    setBareLines(bareLines);
    for (Voice& v : bareVoices) {
        v.active = false;
        v.sampleRate = sr;
    }

    if (bodyRatios[0].empty()) {
        const auto& table = bodies();
        for (int b = 0; b < kBodyCount; ++b) {
            bodyRatios[static_cast<std::size_t>(b)] = etendre(table[static_cast<std::size_t>(b)].ratios, kModeCount);
            const auto pcs = bodyPic(bodyRatios[static_cast<std::size_t>(b)]);
            const int c = std::min(static_cast<int>(pcs.size()), kModeCount);
            for (int m = 0; m < c; ++m) bodyPcs[b][m] = pcs[static_cast<std::size_t>(m)];
            bodyPcCount[b] = static_cast<uint32_t>(c);
        }
    }

    std::fill(std::begin(trace), std::end(trace), 0.0);
    traceStamp = 0;
    cachedStamp = ~uint64_t{0};
    partnerCount = 0;
    lastFreq = 0.0;
    noteCounter = 3;
}

// Chooses up to three intervals whose kernels best match the trace (cosine similarity), with
// hysteresis so the partners do not flicker as the memory drifts.
void QuillimoreEngine::searchPartners(int body) noexcept
{
    Partner accepted[kMaxPartners]{};
    int acceptedCount = 0;

    const int c = std::min(static_cast<int>(bodyPcCount[body]), kModeCount);
    double peak = 0.0;
    for (int m = 0; m < c; ++m) peak = m == 0 ? trace[m] : std::max(peak, trace[m]);

    if (c > 0 && peak > 0.0) {
        double d = 0.0;
        for (int m = 0; m < c; ++m) d += trace[m] * trace[m];
        d = std::sqrt(d);

        int interval[11];
        double score[11];
        int candidates = 0;
        for (int e = 1; e <= 11; ++e) {
            const auto k = intervalKernel(bodyPcs[body], c, e);
            double q = 0.0;
            for (int m = 0; m < c; ++m) q += k[static_cast<std::size_t>(m)] * k[static_cast<std::size_t>(m)];
            q = std::sqrt(q);
            if (!(q > 0.0)) continue;
            double s = 0.0;
            for (int m = 0; m < c; ++m) s += (k[static_cast<std::size_t>(m)] / q) * (trace[m] / d);
            // Stable insertion: equal scores keep the smaller interval first.
            int pos = candidates;
            while (pos > 0 && score[pos - 1] < s) {
                score[pos] = score[pos - 1];
                interval[pos] = interval[pos - 1];
                --pos;
            }
            score[pos] = s;
            interval[pos] = e;
            ++candidates;
        }

        const int n = std::min(candidates, kMaxPartners);
        double v = 0.0;
        for (int i = 0; i < n; ++i) v += std::max(0.0, score[i]);
        const double norm = v > 0.0 ? v : 1.0;
        for (int i = 0; i < n; ++i) {
            const double w = std::max(0.0, score[i]) / norm;
            bool current = false;
            for (int j = 0; j < partnerCount; ++j) current = current || partners[j].semitones == interval[i];
            if (current || w > 0.05 || partnerCount == 0) accepted[acceptedCount++] = Partner{interval[i], w};
        }
    }

    for (int j = 0; j < kMaxPartners; ++j) partners[j] = j < acceptedCount ? accepted[j] : Partner{};
    partnerCount = acceptedCount;
    cachedStamp = traceStamp;
    cachedBody = body;
}

int QuillimoreEngine::chooseVoice(int maxVoices) const noexcept
{
    const int limit = std::clamp(maxVoices, 1, kMaxVoices);
    int activeCount = 0;
    int firstIdle = -1;
    for (int i = 0; i < kMaxVoices; ++i) {
        if (voices[i].active)
            ++activeCount;
        else if (firstIdle < 0)
            firstIdle = i;
    }
    if (activeCount < limit && firstIdle >= 0) return firstIdle;
    const int released = oldestVoice(voices, [](const Voice& v) { return v.active && !v.held; });
    if (released >= 0) return released;
    const int heldVoice = oldestVoice(voices, [](const Voice& v) { return v.active && v.held; });
    if (heldVoice >= 0) return heldVoice;
    return firstIdle;
}

void QuillimoreEngine::noteOn(int note, int velocity, const VoiceParams& params, int maxVoices) noexcept
{
    // Never prepared: there are no extended bodies yet, so a voice started now would have no
    // modes and sound nothing, and the preparation that must come before any sound idles every
    // voice and resets the counter and glide source anyway. Dropping the note is the same to the
    // ear and keeps the body table from being built here on the audio thread.
    if (bodyRatios[0].empty()) return;
    const int body = std::clamp(params.body, 0, kBodyCount - 1);
    if (traceStamp != cachedStamp || body != cachedBody) searchPartners(body);

    const int slot = chooseVoice(maxVoices);
    if (slot < 0) return;
    const uint64_t counter = noteCounter++;
    const std::vector<double>& ratios = bodyRatios[static_cast<std::size_t>(body)];

    Voice& v = voices[slot];
    v.noteOn(note, velocity, params, ratios, trace, kModeCount, partners, partnerCount, lastFreq, counter);
    if (bareEnabled) {
        Voice& twin = bareVoices[slot];
        twin.noteOn(note, velocity, params, ratios, kEmptyTrace.data(), kModeCount, nullptr, 0, lastFreq,
                    counter);
        // The twin runs its filter at the main voice's level and rescales only its own output.
        twin.ownNorm = twin.bankNorm;
        twin.bankNorm = v.bankNorm;
        twin.velGain = v.velGain;
    }
    lastFreq = 440.0 * std::exp2((note - 69) / 12.0);
}

void QuillimoreEngine::noteOff(int note, double damper) noexcept
{
    const double rate = 0.5 * std::pow(80.0, std::clamp(damper, 0.0, 1.0));
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!(voices[i].active && voices[i].held && voices[i].note == note)) continue;
        voices[i].noteOff(rate);
        if (bareEnabled && bareVoices[i].active) bareVoices[i].noteOff(rate);
    }
}

void QuillimoreEngine::releaseAllHeld() noexcept
{
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!(voices[i].active && voices[i].held)) continue;
        voices[i].noteOff(40.0);
        if (bareEnabled && bareVoices[i].active) bareVoices[i].noteOff(40.0);
    }
}

void QuillimoreEngine::setBareLines(bool on)
{
    bareLines = on;
    if (!on) {
        bareEnabled = false;
        std::vector<Voice>().swap(bareVoices);
    } else if (bareVoices.size() != kMaxVoices) {
        bareVoices.assign(kMaxVoices, Voice{});
        for (Voice& v : bareVoices) v.sampleRate = sampleRate;
    }
    for (StereoDelay* d : {&bareDelay, &bareOwnDelay}) on ? d->prepare(sampleRate) : d->release();
    for (SchroederVerb* v : {&bareVerb, &bareOwnVerb}) on ? v->prepare(sampleRate) : v->release();
}

void QuillimoreEngine::setBareEnabled(bool on) noexcept
{
    if (bareEnabled && !on)
        for (Voice& v : bareVoices) {
            v.active = false;
            v.sampleRate = sampleRate;
        }
    bareEnabled = on && !bareVoices.empty();
}

// Renders every active voice of a bank in chunks that end on the voice's own 512-sample grid,
// then frees released voices that have been silent for more than 0.25 s. Works in slices of
// 512 samples: first everything before the filter, voice by voice; then the ladders, up to four
// voices side by side; then the outputs, added in voice order as a voice-by-voice render would.
void QuillimoreEngine::renderBank(Voice* bank, double* out, double* out2, int n) noexcept
{
    int active[kMaxVoices];
    int activeCount = 0;
    for (int i = 0; i < kMaxVoices; ++i)
        if (bank[i].active) active[activeCount++] = i;

    for (int start = 0; start < n; start += kVoiceBlock) {
        const int len = std::min(kVoiceBlock, n - start);
        for (int a = 0; a < activeCount; ++a) {
            const int i = active[a];
            Voice& v = bank[i];
            for (int offset = 0; offset < len;) {
                const int chunk = std::min(len - offset, kVoiceBlock - v.blockPos);
                if (v.blockPos == 0) v.blockUpdate();
                v.renderFilterInput(chunk, sliceU[i] + offset, sliceFc[i] + offset, sliceRes[i] + offset);
                v.blockPos = (v.blockPos + chunk) % kVoiceBlock;
                offset += chunk;
                // A chunk ends on the voice's grid or at the end of this call, not at a slice.
                if (v.blockPos == 0 || start + offset == n) v.finishChunk();
            }
        }

        // Group voices with the same oversampling (the same number of ladder sub-steps).
        bool done[kMaxVoices] = {};
        for (int a = 0; a < activeCount; ++a) {
            if (done[a]) continue;
            Voice* lanes[Voice::kLadderLanes];
            const double* u[Voice::kLadderLanes];
            const double* fc[Voice::kLadderLanes];
            const double* res[Voice::kLadderLanes];
            double* g[Voice::kLadderLanes];
            int count = 0;
            const int steps = std::max(bank[active[a]].params.oversampling, 1);
            for (int b = a; b < activeCount && count < Voice::kLadderLanes; ++b) {
                const int i = active[b];
                if (done[b] || std::max(bank[i].params.oversampling, 1) != steps) continue;
                done[b] = true;
                lanes[count] = &bank[i];
                u[count] = sliceU[i];
                fc[count] = sliceFc[i];
                res[count] = sliceRes[i];
                g[count] = sliceG[i];
                ++count;
            }
            Voice::runLadders(lanes, count, len, u, fc, res, g);
        }

        for (int a = 0; a < activeCount; ++a) {
            const int i = active[a];
            bank[i].mixFilterOutput(len, sliceG[i], out + start, out2 != nullptr ? out2 + start : nullptr);
        }
    }

    const int silentLimit = static_cast<int>(0.25 * sampleRate);
    for (int a = 0; a < activeCount; ++a) {
        Voice& v = bank[active[a]];
        if (!v.held && v.silentSamples > silentLimit) v.active = false;
    }
}

void QuillimoreEngine::process(double* outL, double* outR, int n, int maxVoices, double delayMs,
                               double delayMix, double verbSize, double verbMix, double levelDb,
                               double* bareL, double* bareR, double* bare2L, double* bare2R) noexcept
{
    const bool barePair = bareL != nullptr && bareR != nullptr;
    const bool bare2Pair = barePair && bare2L != nullptr && bare2R != nullptr;
    if (n <= 0 || outL == nullptr || outR == nullptr) return;

    std::fill(outL, outL + n, 0.0);

    // Lowering the voice limit hard-releases the oldest voices; they fade in about 25 ms.
    // Voices already fading at the hard rate are not counted: they are on their way out, and
    // counting them would release one more held note at every block until none was left.
    const int limit = std::clamp(maxVoices, 1, kMaxVoices);
    int activeCount = 0;
    for (const Voice& v : voices) activeCount += (v.active && (v.held || v.releaseRate < 40.0)) ? 1 : 0;
    while (activeCount > limit) {
        int pick = oldestVoice(voices, [](const Voice& v) { return v.active && !v.held && v.releaseRate < 40.0; });
        if (pick < 0) pick = oldestVoice(voices, [](const Voice& v) { return v.active && v.held; });
        if (pick < 0) break;
        voices[pick].noteOff(40.0);
        if (bareEnabled && bareVoices[pick].active) bareVoices[pick].noteOff(40.0);
        --activeCount;
    }

    renderBank(voices, outL, nullptr, n);
    std::copy(outL, outL + n, outR);
    mainDelay.process(outL, outR, n, delayMs, delayMix);
    mainVerb.process(outL, outR, n, verbSize, verbMix);
    applyLevel(outL, outR, n, levelDb);

    if (!barePair) return;
    std::fill(bareL, bareL + n, 0.0);
    if (bare2Pair) std::fill(bare2L, bare2L + n, 0.0);
    if (bareEnabled) renderBank(bareVoices.data(), bareL, bare2Pair ? bare2L : nullptr, n);
    std::copy(bareL, bareL + n, bareR);
    bareDelay.process(bareL, bareR, n, delayMs, delayMix);
    bareVerb.process(bareL, bareR, n, verbSize, verbMix);
    applyLevel(bareL, bareR, n, levelDb);
    if (bare2Pair) {
        std::copy(bare2L, bare2L + n, bare2R);
        bareOwnDelay.process(bare2L, bare2R, n, delayMs, delayMix);
        bareOwnVerb.process(bare2L, bare2R, n, verbSize, verbMix);
        applyLevel(bare2L, bare2R, n, levelDb);
    }
}

} // namespace quillimore::dsp
