// The reference renders: a table of engine renders (every body and exciter, each ladder
// oversampling, glide, partners, coupling, release tails, the bare bank, effects) and the file
// that holds their expected output, thinned to every kKeepEvery-th sample as 32-bit floats.
// A 32-bit float keeps a sample within 6e-8 of itself, far below the -120 dB the comparison
// allows relative to the render's peak, so the file stays small and still decides.
#pragma once

#include "DspTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dsptest::reference {

inline constexpr int kKeepEvery = 32;
inline constexpr int kBlock = 256; // not a divisor-aligned grid of the voices' 512 samples
inline constexpr double kRate = 48000;
inline constexpr uint32_t kMagic = 0x31524651;

enum class Shape { Plain, HotLadder, Glide, LoudPartners, Coupled, ShortTail, LongRing, Lfo, Maximum, Minimum, Effects };

struct Case {
    const char* name;
    int body;
    int exciter;      // 0..3 noise kinds, 4 Saw, 5 Square
    int oversampling; // 1, 4 or 8
    int notes;        // how many notes, from `note` up
    int note;
    double stagger;   // s between successive note-ons (0: a chord)
    double releaseAt; // every note released at this time, s
    double seconds;   // total render
    bool partners;    // a worn trace: partner banks ring
    bool bare;        // the bare bank renders too
    Shape shape;
};

// clang-format off
inline const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        // Every body, each exciter at least once.
        {"body0-breath", 0, 0, 1, 1, 60, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body1-mallet", 1, 1, 1, 1, 57, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body2-bow", 2, 2, 1, 1, 64, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body3-grain", 3, 3, 1, 1, 52, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body4-saw", 4, 4, 1, 1, 45, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body5-square", 5, 5, 1, 1, 69, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body6-breath", 6, 0, 4, 1, 62, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body7-mallet", 7, 1, 4, 1, 74, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body8-bow", 8, 2, 4, 1, 40, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body9-grain", 9, 3, 8, 1, 81, 0, 0.25, 0.5, false, false, Shape::Plain},
        {"body10-saw", 10, 4, 8, 1, 36, 0, 0.25, 0.5, false, false, Shape::Plain},
        // Each oversampling with a saturating, resonant ladder; five notes fill more than one
        // group of ladder lanes.
        {"ladder-x1", 0, 4, 1, 5, 48, 0, 0.3, 0.5, false, false, Shape::HotLadder},
        {"ladder-x4", 3, 5, 4, 5, 48, 0, 0.3, 0.5, false, false, Shape::HotLadder},
        {"ladder-x8", 6, 2, 8, 5, 48, 0, 0.3, 0.5, false, false, Shape::HotLadder},
        // Glide between staggered notes, partners and the coupled drive.
        {"glide", 0, 4, 1, 3, 48, 0.12, 0.4, 0.6, false, false, Shape::Glide},
        {"partners", 0, 2, 1, 3, 55, 0, 0.3, 0.5, true, false, Shape::LoudPartners},
        {"partners-mallet-x4", 2, 1, 4, 2, 60, 0.05, 0.3, 0.5, true, false, Shape::Plain},
        {"coupled", 3, 0, 1, 2, 50, 0, 0.3, 0.5, true, false, Shape::Coupled},
        {"coupled-square", 1, 5, 4, 1, 62, 0, 0.3, 0.5, true, false, Shape::Coupled},
        // Release tails to silence (the voices are freed) and a long ringing tail.
        {"short-tail", 4, 1, 1, 4, 60, 0.02, 0.1, 0.7, false, false, Shape::ShortTail},
        {"long-ring", 5, 2, 4, 2, 43, 0, 0.2, 0.9, true, false, Shape::LongRing},
        // The bare bank beside the main one, the extremes, the LFO and the effects.
        {"bare", 0, 2, 1, 3, 52, 0, 0.3, 0.5, true, true, Shape::Plain},
        {"bare-x8-coupled", 7, 0, 8, 2, 64, 0, 0.3, 0.4, true, true, Shape::Coupled},
        {"maximum", 8, 4, 8, 2, 55, 0.05, 0.3, 0.5, true, true, Shape::Maximum},
        {"minimum", 9, 1, 1, 3, 60, 0, 0.2, 0.4, false, false, Shape::Minimum},
        {"lfo", 10, 5, 4, 2, 57, 0, 0.3, 0.5, false, false, Shape::Lfo},
        {"effects", 2, 2, 1, 2, 60, 0, 0.2, 0.6, true, false, Shape::Effects},
    };
    return table;
}
// clang-format on

inline VoiceParams paramsOf(const Case& c)
{
    VoiceParams p = paramsFor(c.body, c.exciter);
    switch (c.shape) {
    case Shape::Plain: break;
    case Shape::HotLadder:
        p.resonance = 1.2;
        p.drive = 3;
        p.inharm = 0.6;
        p.cutoffHz = 900;
        p.envAmt = 4;
        break;
    case Shape::Glide: p.glideMs = 120; break;
    case Shape::LoudPartners: p.sympathy = 0.9; break;
    case Shape::Coupled:
        p.coupling = 0.8;
        p.imprint = 0.9;
        break;
    case Shape::ShortTail:
        p.bodyDecay = 40;
        p.releaseMs = 60;
        break;
    case Shape::LongRing:
        p.bodyDecay = 2400;
        p.releaseMs = 3000;
        p.resonance = 1.45;
        break;
    case Shape::Lfo:
        p.lfoRateHz = 6;
        p.lfoAmt = 2;
        p.keytrack = 1;
        p.stretch = 1;
        break;
    case Shape::Maximum: p = maximumParams(c.body, c.exciter); break;
    case Shape::Minimum: p = minimumParams(c.body, c.exciter); break;
    case Shape::Effects: break;
    }
    p.oversampling = c.oversampling;
    return p;
}

// One rendered channel: every kKeepEvery-th sample and the peak of all of them.
struct Channel {
    std::vector<float> kept;
    double peak = 0;
};

// Main left and right, then (with the bare bank) the bare pair at the main gain, left, and at
// its own gain, left.
inline std::vector<Channel> renderCase(const Case& c)
{
    auto e = preparedEngine(kRate);
    e->setBareEnabled(c.bare);
    if (c.partners) {
        for (int m = 0; m < kModeCount; ++m) e->trace[m] = (m % 3 == 2) ? 3.0 : 0.2 + 0.01 * m;
        e->traceStamp = 1;
    }
    const VoiceParams p = paramsOf(c);
    static constexpr int kSteps[] = {0, 4, 7, 12, 16, 19, 24};
    const EffectSettings fx = c.shape == Shape::Effects ? EffectSettings{230, 0.4, 0.7, 0.35, -4}
                                                        : EffectSettings{340, 0.18, 0.5, 0.24, 0};
    const int frames = static_cast<int>(c.seconds * kRate);
    std::vector<std::vector<double>> out(6, std::vector<double>(static_cast<std::size_t>(frames)));
    int started = 0;
    bool released = false;
    for (int pos = 0; pos < frames; pos += kBlock) {
        const double t = pos / kRate;
        while (started < c.notes && t >= started * c.stagger) {
            e->noteOn(c.note + kSteps[started % 7], 70 + 8 * started, p, kMaxVoices);
            ++started;
        }
        if (!released && t >= c.releaseAt) {
            for (int k = 0; k < c.notes; ++k) e->noteOff(c.note + kSteps[k % 7], 0.3);
            released = true;
        }
        const int n = std::min(kBlock, frames - pos);
        const auto o = static_cast<std::size_t>(pos);
        double* bare[4] = {nullptr, nullptr, nullptr, nullptr};
        if (c.bare)
            for (int b = 0; b < 4; ++b) bare[b] = &out[static_cast<std::size_t>(2 + b)][o];
        e->process(&out[0][o], &out[1][o], n, kMaxVoices, fx.delayMs, fx.delayMix, fx.verbSize, fx.verbMix,
                   fx.levelDb, bare[0], bare[1], bare[2], bare[3]);
    }

    std::vector<Channel> channels;
    for (std::size_t k : {0, 1, 2, 4}) {
        if (k >= 2 && !c.bare) break;
        Channel ch;
        ch.peak = peak(out[k]);
        for (std::size_t i = 0; i < out[k].size(); i += kKeepEvery) ch.kept.push_back(static_cast<float>(out[k][i]));
        channels.push_back(std::move(ch));
    }
    return channels;
}

// The file: magic, case count, then per case its channel count and per channel the peak
// (double), the kept count and the kept samples. Native little-endian x86-64 layout.
inline bool writeFile(const std::string& path, const std::vector<std::vector<Channel>>& all)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    auto put = [&](const void* data, std::size_t size) { ok = ok && std::fwrite(data, 1, size, f) == size; };
    const uint32_t head[2] = {kMagic, static_cast<uint32_t>(all.size())};
    put(head, sizeof head);
    for (const auto& channels : all) {
        const auto count = static_cast<uint32_t>(channels.size());
        put(&count, sizeof count);
        for (const Channel& ch : channels) {
            const auto kept = static_cast<uint32_t>(ch.kept.size());
            put(&ch.peak, sizeof ch.peak);
            put(&kept, sizeof kept);
            put(ch.kept.data(), kept * sizeof(float));
        }
    }
    return std::fclose(f) == 0 && ok;
}

inline std::vector<std::vector<Channel>> readFile(const std::string& path)
{
    std::vector<std::vector<Channel>> all;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return all;
    auto get = [&](void* data, std::size_t size) { return std::fread(data, 1, size, f) == size; };
    uint32_t head[2] = {0, 0};
    if (get(head, sizeof head) && head[0] == kMagic && head[1] < 1000) {
        for (uint32_t c = 0; c < head[1]; ++c) {
            uint32_t count = 0;
            if (!get(&count, sizeof count) || count > 8) break;
            std::vector<Channel> channels(count);
            bool ok = true;
            for (Channel& ch : channels) {
                uint32_t kept = 0;
                ok = ok && get(&ch.peak, sizeof ch.peak) && get(&kept, sizeof kept) && kept < (1u << 22);
                if (!ok) break;
                ch.kept.resize(kept);
                ok = get(ch.kept.data(), kept * sizeof(float));
            }
            if (!ok) break;
            all.push_back(std::move(channels));
        }
    }
    std::fclose(f);
    return all;
}

} // namespace dsptest::reference
