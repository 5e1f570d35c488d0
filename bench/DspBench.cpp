// DspBench: cost of the sound engine (real-time factor, nanoseconds per voice-sample) and of its
// kernels on the fast and the baseline build.
#include "dsp/Kernels.h"
#include "dsp/QuillimoreEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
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

// As inside the plug-in's block processing: denormals flushed, FP exceptions masked.
void flushDenormalsAsThePluginDoes()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(_mm_getcsr() | 0x9f80);
#endif
}

void renderTenSeconds(benchmark::State& state, const Setup& s)
{
    flushDenormalsAsThePluginDoes();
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

// The typical case: 8 voices at Quality x1, main bank only, no partners.
void EngineTypical_8Voices_X1(benchmark::State& state) { renderTenSeconds(state, {8, 1, false, false}); }
// The worst case: 16 voices on both banks, 3 partner banks per voice, Quality x8.
void EngineWorst_16Voices_BothBanks_3Partners_X8(benchmark::State& state)
{
    renderTenSeconds(state, {16, 8, true, true});
}

} // namespace

BENCHMARK(EngineTypical_8Voices_X1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(EngineWorst_16Voices_BothBanks_3Partners_X8)->Unit(benchmark::kMillisecond)->Iterations(1);

namespace {

// Times fn on the rendering thread's CPU clock, in seconds.
template <typename Fn>
double cpuSecondsOf(Fn&& fn)
{
    const double started = threadCpuSeconds();
    fn();
    return threadCpuSeconds() - started;
}

// Each kernel measured in the same run on the fast and on the baseline build, with their ratio.
void reportBoth(benchmark::State& state, const char* unit, double fastSeconds, double baseSeconds, double work)
{
    const double iterations = static_cast<double>(state.iterations());
    const double fast = fastSeconds * 1e9 / (work * iterations);
    const double base = baseSeconds * 1e9 / (work * iterations);
    state.counters[std::string("fast_") + unit] = fast;
    state.counters[std::string("baseline_") + unit] = base;
    state.counters["baseline_over_fast"] = fast > 0.0 ? base / fast : 0.0;
}

// The modal bank: `modes` resonators (ringing, Q in the thousands) over 512-sample blocks.
void BankKernel(benchmark::State& state)
{
    flushDenormalsAsThePluginDoes();
    const int modes = static_cast<int>(state.range(0));
    const Kernels& base = baselineKernels();
    const Kernels& fast = fastKernels() != nullptr ? *fastKernels() : base;
    const auto count = static_cast<std::size_t>(modes);
    std::vector<double> b0(count), b2(count), a1(count), a2(count), z1(count), z2(count), x(kBlock), y(kBlock);
    for (int k = 0; k < modes; ++k) {
        const double w = 0.01 + 3.0 * k / modes;
        const double r = 0.9999;
        const auto m = static_cast<std::size_t>(k);
        b0[m] = 0.01;
        b2[m] = -0.01 * r;
        a1[m] = -2.0 * r * std::cos(w);
        a2[m] = r * r;
    }
    for (int i = 0; i < kBlock; ++i) x[static_cast<std::size_t>(i)] = ((i * 7919) % 17 - 8) * 0.01;
    double fastSeconds = 0.0, baseSeconds = 0.0;
    for (auto _ : state) {
        for (const Kernels* k : {&fast, &base}) {
            const double s = cpuSecondsOf([&] {
                k->bank(modes, kBlock, x.data(), b0.data(), b2.data(), a1.data(), a2.data(), z1.data(), z2.data(),
                        y.data());
            });
            (k == &fast ? fastSeconds : baseSeconds) += s;
            benchmark::DoNotOptimize(y.data());
        }
    }
    reportBoth(state, "ns_per_mode_sample", fastSeconds, baseSeconds, static_cast<double>(modes) * kBlock);
}

// The ladder of `voices` voices with `steps` sub-steps a sample, driven into saturation.
void ladderKernel(benchmark::State& state, int voices, int steps)
{
    flushDenormalsAsThePluginDoes();
    const Kernels& base = baselineKernels();
    const Kernels& fast = fastKernels() != nullptr ? *fastKernels() : base;
    static double u[kMaxLadderLanes][kBlock], fc[kMaxLadderLanes][kBlock], res[kMaxLadderLanes][kBlock],
        g[kMaxLadderLanes][kBlock];
    static double stages[kMaxLadderLanes][4], prev[kMaxLadderLanes];
    LadderJob job;
    job.lanes = voices;
    job.n = kBlock;
    job.steps = steps;
    job.rate = kRate;
    for (int v = 0; v < voices; ++v) {
        for (int i = 0; i < kBlock; ++i) {
            u[v][i] = ((i * 31 + v * 7) % 23 - 11) * 0.05;
            fc[v][i] = 800 + v * 200 + i;
            res[v][i] = 0.7;
        }
        job.stages[v] = stages[v];
        job.prevInput[v] = &prev[v];
        job.drive[v] = 1.4 * 1.24;
        job.u[v] = u[v];
        job.fc[v] = fc[v];
        job.res[v] = res[v];
        job.out[v] = g[v];
    }
    double fastSeconds = 0.0, baseSeconds = 0.0;
    for (auto _ : state) {
        for (const Kernels* k : {&fast, &base}) {
            (k == &fast ? fastSeconds : baseSeconds) += cpuSecondsOf([&] { k->ladder(job); });
            benchmark::DoNotOptimize(g);
        }
    }
    reportBoth(state, "ns_per_voice_substep", fastSeconds, baseSeconds, static_cast<double>(voices) * kBlock * steps);
}

// Every voice of a bank at Quality x4 (8 sub-steps a sample).
void LadderKernel(benchmark::State& state) { ladderKernel(state, kMaxLadderLanes, 8); }

// The typical case's ladders: 8 voices at Quality x1 (2 sub-steps), two vectors of lanes, so the
// latency of a sub-step shows more than with four.
void LadderKernel_8Voices_X1(benchmark::State& state) { ladderKernel(state, 8, 2); }

} // namespace

BENCHMARK(BankKernel)->ArgName("modes")->Arg(40)->Arg(320)->Arg(1280);
BENCHMARK(LadderKernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(LadderKernel_8Voices_X1)->Unit(benchmark::kMicrosecond);
