// Panel frame cost: the busiest fixture drawn in full and while playing, at scale 1 and 2, a
// caret blink and an unchanged frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "editor/fixtures/PanelFixtures.h"
#include "panel/PanelRenderer.h"

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Milliseconds per drawn frame, as a plain figure (the mean over the iterations).
benchmark::Counter msPerFrame(double totalMs) { return benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations); }

void BM_PanelBusyFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  qlui::PanelRenderer renderer;
  qlui::PanelState s = qlui::fixtures::busyMemory();
  for (auto _ : state) {
    // Flip the caret so that the renderer draws every iteration. This fixture has no field open,
    // so the drawing equals the last one and the canvas repaints nothing: what is measured is
    // laying out and comparing the frame. BM_PanelBusyFullFrame paints everything.
    s.caretVisible = !s.caretVisible;
    benchmark::DoNotOptimize(renderer.render(s, scale));
  }
  state.counters["px"] = static_cast<double>(renderer.canvas().pixelWidth() * renderer.canvas().pixelHeight());
}
BENCHMARK(BM_PanelBusyFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same frame painted in full every time, as after a resize or when little is in common with
// the frame before: the panel's still drawing comes from its cached layer, the live drawing is
// painted over it.
void BM_PanelBusyFullFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  qlui::PanelRenderer renderer;
  const qlui::PanelState s = qlui::fixtures::busyMemory();
  renderer.render(s, scale);  // the layer is drawn once per scale
  double ms = 0;
  for (auto _ : state) {
    renderer.invalidate();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(renderer.render(s, scale));
    ms += msSince(t0);
  }
  state.counters["busiest_full_frame_ms"] = msPerFrame(ms);
}
BENCHMARK(BM_PanelBusyFullFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A full frame whose live drawing all differs from the frame before (every value, meter, held key
// and the whole memory map moved), the case the one above stands for: whatever the canvas keeps
// from the frame before, only the still layer is common to the two.
void BM_PanelBusyFullFrameAfterChange(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  qlui::PanelRenderer renderer;
  qlui::PanelState states[2] = {qlui::fixtures::busyMemory(), qlui::fixtures::busyMemory()};
  qlui::PanelState& b = states[1];
  for (size_t i = 0; i < b.paramNorm.size(); ++i) b.paramNorm[i] = 1 - b.paramNorm[i];
  for (size_t r = 0; r < 12; ++r) {
    b.rowIntensity[r] = 0.9f - b.rowIntensity[r] * 0.8f;
    b.snapshotRowIntensity[r] = 0.8f - b.snapshotRowIntensity[r] * 0.5f;
    for (size_t k = 0; k < 12; ++k) b.cartWeight[r][k] = b.cartWeight[(r + 5) % 12][(k + 7) % 12];
  }
  for (float& bar : b.partialBars) bar = 1 - bar;
  for (auto& chip : b.chips) chip.count += 7, chip.share = 1 - chip.share;
  for (auto& key : b.heldKeys) key.pressure = 1 - key.pressure, key.note += 5;
  b.playedSeconds += 61;
  b.infoValue = "Imprint  37.5 %";
  renderer.render(states[0], scale);
  renderer.render(states[1], scale);
  int n = 0;
  double ms = 0;
  for (auto _ : state) {
    renderer.invalidate();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(renderer.render(states[++n % 2], scale));
    ms += msSince(t0);
  }
  state.counters["full_frame_after_change_ms"] = msPerFrame(ms);
}
BENCHMARK(BM_PanelBusyFullFrameAfterChange)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Playing and turning a knob: every frame a knob value, a held key's pressure and a row of the
// memory change.
void BM_PanelBusyPlayingFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  qlui::PanelRenderer renderer;
  qlui::PanelState s = qlui::fixtures::busyMemory();
  renderer.render(s, scale);
  int n = 0;
  double ms = 0;
  for (auto _ : state) {
    ++n;
    const float phase = static_cast<float>(n % 50) / 50.0f;
    s.paramNorm[3] = phase;
    s.heldKeys[0].pressure = 1 - phase;
    s.rowIntensity[static_cast<size_t>(n % 12)] = 0.2f + 0.6f * phase;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(renderer.render(s, scale));
    ms += msSince(t0);
  }
  state.counters["playing_frame_ms"] = msPerFrame(ms);
}
BENCHMARK(BM_PanelBusyPlayingFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A caret blinking in an open text field: a small real repaint.
void BM_PanelCaretBlinkFrame(benchmark::State& state) {
  qlui::PanelRenderer renderer;
  qlui::PanelState s = *qlui::fixtures::make("track-name-field");
  for (auto _ : state) {
    s.caretVisible = !s.caretVisible;
    benchmark::DoNotOptimize(renderer.render(s, 2));
  }
}
BENCHMARK(BM_PanelCaretBlinkFrame)->Unit(benchmark::kMillisecond);

void BM_PanelUnchangedFrame(benchmark::State& state) {
  qlui::PanelRenderer renderer;
  const qlui::PanelState s = qlui::fixtures::busyMemory();
  renderer.render(s, 2);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(s, 2));
}
BENCHMARK(BM_PanelUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
