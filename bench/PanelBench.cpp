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
    // Flip the caret so every iteration is a real redraw.
    s.caretVisible = !s.caretVisible;
    benchmark::DoNotOptimize(renderer.render(s, scale));
  }
  state.counters["px"] = static_cast<double>(renderer.canvas().pixelWidth() * renderer.canvas().pixelHeight());
}
BENCHMARK(BM_PanelBusyFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PanelUnchangedFrame(benchmark::State& state) {
  qlui::PanelRenderer renderer;
  const qlui::PanelState s = qlui::fixtures::busyMemory();
  renderer.render(s, 2);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(s, 2));
}
BENCHMARK(BM_PanelUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
