// Micro-benchmarks of the viewer's inner parts: one pass of the frame loop beyond its delay,
// the 24 decodes at start-up, and the delay's cost per iteration at several counts.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/kerrowind_vva.h"
#include "playback/frame_delay.h"

namespace {

using namespace kerrowind;

/// One pass with no delay to count: the rules, drawing the frame, presenting it and pumping
/// events. On SDL's dummy driver unless the environment names a display driver (make bench
/// runs it once more on Xvfb, where presenting is real).
void BM_PassBeyondDelay(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    std::string err;
    auto window = KerrowindVVA::Create(EmbeddedFrameRecords(), &err);
    if (!window) {
        state.SkipWithError(err.c_str());
        SDL_Quit();
        return;
    }
    FrameSet pictures;
    DecodeFrames(EmbeddedFrameRecords(), &pictures, &err);
    FrameTable frames;
    for (int i = 0; i < kFrameCount; ++i) frames[i] = &pictures.pictures()[i];
    PlaybackState playback;
    playback.n = 1;
    playback.k = std::int32_t{-1};  // no delay: only the pass's own work is left
    for (auto _ : state) RunOnePass(frames, *window, playback);
    state.SetLabel(SDL_GetCurrentVideoDriver());
    window.reset();
    SDL_Quit();
}
BENCHMARK(BM_PassBeyondDelay)->Unit(benchmark::kMicrosecond);

void BM_DecodeAllFrames(benchmark::State& state) {
    FrameSet pictures;
    std::string err;
    for (auto _ : state) benchmark::DoNotOptimize(DecodeFrames(EmbeddedFrameRecords(), &pictures, &err));
    state.SetItemsProcessed(state.iterations() * kFrameCount);
}
BENCHMARK(BM_DecodeAllFrames)->Unit(benchmark::kMillisecond);

/// The delay at counts from 1000 to ten million: the time per iteration should not change.
void BM_FrameDelay(benchmark::State& state) {
    const auto k = static_cast<std::int32_t>(state.range(0));
    std::uint64_t counted = 0;
    for (auto _ : state) counted += BusyCount(DelayIterations(k));
    state.SetItemsProcessed(static_cast<std::int64_t>(counted));
    // Seconds per iteration, shown with an SI prefix (p for picoseconds).
    state.counters["per_iteration"] = benchmark::Counter(
        static_cast<double>(counted), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDelay)->RangeMultiplier(10)->Range(1000, 10000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
