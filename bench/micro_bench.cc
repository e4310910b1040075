// Micro-benchmarks of the viewer's inner parts: one pass of the frame loop beyond its delay on
// the X11 layer, decoding all 24 frames (warm memory), and the delay's cost per iteration at several
// counts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/e2e/x_session.h"
#include "app/x11/x11_window.h"
#include "frames/frame_store.h"
#include "playback/frame_delay.h"

namespace {

using namespace kerrowind;

/// Frames decoded once for the pass benchmarks.
const FrameTable& Frames() {
    static FrameSet pictures;
    static FrameTable table = [] {
        std::string err;
        DecodeFrames(EmbeddedFrameRecords(), &pictures, &err);
        FrameTable t;
        for (int i = 0; i < kFrameCount; ++i) t[i] = &pictures.pictures()[i];
        return t;
    }();
    return table;
}

/// Runs passes with k = -1 (no delay: only the rules, drawing, presenting and the event pump
/// are left) and checks that k stayed so: a pointer over the window would have set it.
void RunPasses(benchmark::State& state, ViewerWindow& window) {
    PlaybackState playback;
    playback.n = 1;
    playback.k = std::int32_t{-1};
    for (auto _ : state) RunOnePass(Frames(), window, playback);
    if (playback.k != DelayCount{std::int32_t{-1}}) state.SkipWithError("input changed k during the run");
}

double CpuMs(const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

/// The presenting pass's CPU at scale 1, for the runs at 1.5 and 2 that follow it to be compared
/// with.
double scale_1_cpu_ms = 0;

/// One pass on the X11 layer that presents its picture to the X server in DISPLAY (make bench
/// starts an Xvfb large enough for the window at scale 2), at the scale given as the argument, in
/// percent.
/// Counts the CPU time of both sides per pass: this process, and the server found as the peer
/// of the connection.
void BM_PassBeyondDelay_X11(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no DISPLAY");
    const double scale = state.range(0) / 100.0;
    char setting[16];
    std::snprintf(setting, sizeof setting, "%g", scale);
    setenv("KERROWIND_SCALE", setting, 1);
    std::string err;
    auto window = X11Window::Open(&err);
    unsetenv("KERROWIND_SCALE");
    if (!window) return state.SkipWithError(err.c_str());
    // Every pass presents: this measures a pass whose picture goes to the server.
    window->PresentEveryPass();
    Display* display = XOpenDisplay(nullptr);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, 0) - 1,
                 DisplayHeight(display, 0) - 1);
    XSync(display, False);
    ucred server{};
    socklen_t length = sizeof server;
    getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &server, &length);
    // Two passes first, so the shared-memory image is set up before the count starts.
    PlaybackState warm;
    warm.k = std::int32_t{-1};
    RunOnePass(Frames(), *window, warm);
    RunOnePass(Frames(), *window, warm);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double server_before = e2e::ProcessCpuMs(server.pid);
    RunPasses(state, *window);
    getrusage(RUSAGE_SELF, &after);
    const double server_after = e2e::ProcessCpuMs(server.pid);
    const double passes = static_cast<double>(state.iterations());
    state.counters["client_cpu_ms"] = (CpuMs(after) - CpuMs(before)) / passes;
    std::string label = window->uses_shared_memory() ? "MIT-SHM" : "XPutImage";
    if (server.pid > 0 && server_before >= 0) {
        const double cpu_ms = (CpuMs(after) - CpuMs(before) + server_after - server_before) / passes;
        state.counters["server_cpu_ms"] = (server_after - server_before) / passes;
        state.counters["cpu_ms"] = cpu_ms;
        if (scale == 1) scale_1_cpu_ms = cpu_ms;
        if (scale != 1 && scale_1_cpu_ms > 0) {
            // Budget: at a desktop scale of 1.5 or 2, at most twice the CPU of a pass at 1.
            char verdict[96];
            std::snprintf(verdict, sizeof verdict, ", %.2f x scale 1 (budget 2): %s", cpu_ms / scale_1_cpu_ms,
                          cpu_ms <= 2 * scale_1_cpu_ms ? "met" : "MISSED");
            label += verdict;
        }
    }
    state.SetLabel(label);
    XCloseDisplay(display);
}
BENCHMARK(BM_PassBeyondDelay_X11)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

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
