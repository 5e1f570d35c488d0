// DspBench: cost of the sound engine, as real-time factor and nanoseconds per voice-sample.
#include "dsp/QuillimoreEngine.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using namespace quillimore::dsp;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kSeconds = 10.0;

struct Setup {
    int voices;
    int oversampling;
    bool partners; // a worn trace: three partner banks per voice
    bool bare;     // the bare bank plays and renders too
};

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void renderTenSeconds(benchmark::State& state, const Setup& s)
{
#if defined(__x86_64__) || defined(__i386__)
    // As inside the plug-in's block processing: denormals flushed, FP exceptions masked.
    _mm_setcsr(_mm_getcsr() | 0x9f80);
#endif
    auto engine = std::make_unique<QuillimoreEngine>();
    std::vector<double> l(kBlock), r(kBlock), bl(kBlock), br(kBlock), b2l(kBlock), b2r(kBlock);
    const int frames = static_cast<int>(kSeconds * kRate);
    int partnersSeen = 0;
    double cpuSeconds = 0.0;

    for (auto _ : state) {
        state.PauseTiming();
        engine->prepare(kRate);
        engine->setBareEnabled(s.bare);
        if (s.partners) {
            for (int m = 0; m < kModeCount; ++m) engine->trace[m] = (m % 3 == 2) ? 3.0 : 0.2;
            engine->traceStamp = 1;
        }
        VoiceParams p; // Bow on String: sustains for the whole run
        p.oversampling = s.oversampling;
        for (int v = 0; v < s.voices; ++v) engine->noteOn(40 + 2 * v, 100, p, kMaxVoices);
        partnersSeen = engine->voices[0].partnerCount;
        state.ResumeTiming();

        const double started = threadCpuSeconds();
        for (int pos = 0; pos < frames; pos += kBlock) {
            const int n = std::min(kBlock, frames - pos);
            if (s.bare)
                engine->process(l.data(), r.data(), n, kMaxVoices, 340, 0.18, 0.5, 0.24, 0, bl.data(), br.data(),
                                b2l.data(), b2r.data());
            else
                engine->process(l.data(), r.data(), n, kMaxVoices, 340, 0.18, 0.5, 0.24, 0);
            benchmark::DoNotOptimize(l.data());
        }
        cpuSeconds += threadCpuSeconds() - started;
    }

    const double rendered = static_cast<double>(s.voices * (s.bare ? 2 : 1));
    const double iterations = static_cast<double>(state.iterations());
    // Plain figures from the rendering thread's own CPU clock: CPU seconds per audio second,
    // and CPU nanoseconds per sample of one rendered voice (both banks count).
    state.counters["rtf"] = cpuSeconds / (kSeconds * iterations);
    state.counters["ns_per_voice_sample"] = cpuSeconds * 1e9 / (rendered * frames * iterations);
    state.counters["voices_rendered"] = rendered;
    state.counters["partners"] = partnersSeen;
}

void EightVoicesX1NoPartnersNoBare(benchmark::State& state) { renderTenSeconds(state, {8, 1, false, false}); }
void WorstCaseSixteenBothBanksThreePartnersX8(benchmark::State& state) { renderTenSeconds(state, {16, 8, true, true}); }

} // namespace

BENCHMARK(EightVoicesX1NoPartnersNoBare)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(WorstCaseSixteenBothBanksThreePartnersX8)->Unit(benchmark::kMillisecond)->Iterations(1);
