// Panel frame cost: the busiest fixture drawn at scale 1 and 2, and an unchanged frame.
#include <benchmark/benchmark.h>

#include "panel/PanelRenderer.h"
#include "panel/fixtures/PanelFixtures.h"

namespace {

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
// the frame before: nothing of the last frame is reused.
void BM_PanelBusyFullFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  qlui::PanelRenderer renderer;
  const qlui::PanelState s = qlui::fixtures::busyMemory();
  for (auto _ : state) {
    renderer.invalidate();
    benchmark::DoNotOptimize(renderer.render(s, scale));
  }
}
BENCHMARK(BM_PanelBusyFullFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Playing and turning a knob: every frame a knob value, a held key's pressure and a row of the
// memory change.
void BM_PanelBusyPlayingFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  qlui::PanelRenderer renderer;
  qlui::PanelState s = qlui::fixtures::busyMemory();
  renderer.render(s, scale);
  int n = 0;
  for (auto _ : state) {
    ++n;
    const float phase = static_cast<float>(n % 50) / 50.0f;
    s.paramNorm[3] = phase;
    s.heldKeys[0].pressure = 1 - phase;
    s.rowIntensity[static_cast<size_t>(n % 12)] = 0.2f + 0.6f * phase;
    benchmark::DoNotOptimize(renderer.render(s, scale));
  }
}
BENCHMARK(BM_PanelBusyPlayingFrame)->Arg(2)->Unit(benchmark::kMillisecond);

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
