// pacing_bench: what presenting at the display's pace saves the display server. The X11 layer
// on Xvfb and the Wayland layer on weston (nested in Xvfb) play at the starting pace, the
// pointer off the window, for a few seconds each way: handing the server every pass's picture
// (as before pacing) and paced. Each run gets a fresh server; the two ways alternate.
//
//   pacing_bench RUNS SECONDS

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/e2e/wayland_session.h"
#include "../tests/e2e/x_session.h"
#include "app/wayland/wayland_window.h"
#include "app/x11/x11_window.h"
#include "frames/frame_store.h"

namespace {

using namespace kerrowind;
using Clock = std::chrono::steady_clock;

// Averages over one counted stretch, divided by the time it really took rather than the time asked
// for. 100 in `server_cpu_percent` means one core kept fully busy.
struct Sample {
    double server_cpu_percent = 0, pictures_per_s = 0, passes_per_s = 0;
};

/// Plays at the starting pace for `seconds` on `window`, whose server is process `server`.
template <class Window>
Sample Play(Window& window, pid_t server, const FrameTable& frames, double seconds) {
    PlaybackState state;
    SetStartValues(state);
    // A few passes first, so that the window is mapped and set up before the count starts.
    for (int i = 0; i < 50; ++i) RunOnePass(frames, window, state);
    // The pictures sent during the warm-up passes are already in this count, so subtracting it
    // later leaves only those of the timed stretch.
    const std::uint64_t presented_before = window.pictures_presented();
    const double server_before = e2e::ProcessCpuMs(server);
    const auto start = Clock::now();
    std::uint64_t passes = 0;
    double elapsed = 0;
    // The clock is read after each pass, so the stretch runs over by up to one pass; dividing by
    // `elapsed` rather than `seconds` keeps the rates right.
    while (elapsed < seconds) {
        RunOnePass(frames, window, state);
        ++passes;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    Sample s;
    // CPU milliseconds over wall milliseconds: 150 ms of server CPU in a 3 s stretch is 150 / 3000
    // * 100 = 5 %.
    s.server_cpu_percent = (e2e::ProcessCpuMs(server) - server_before) / (elapsed * 1e3) * 100;
    s.pictures_per_s = static_cast<double>(window.pictures_presented() - presented_before) / elapsed;
    s.passes_per_s = static_cast<double>(passes) / elapsed;
    // A changed `k` means a different delay per pass, so the figures no longer describe the
    // starting pace. The sample is still returned; this message is the only sign.
    if (state.k != DelayCount{kStartDelay}) std::fprintf(stderr, "pacing_bench: input changed the pace\n");
    return s;
}

// Returns nothing when the server or the window cannot be opened. `window` is declared after `x`,
// so it is destroyed first, while its server still runs.
std::optional<Sample> RunX11(bool every_pass, const FrameTable& frames, double seconds) {
    e2e::XServer x;
    std::string err;
    if (!x.Start(&err)) return std::nullopt;
    Display* d = x.display();
    // Done before the window exists, since a pointer over it would change the pace. XSync makes
    // the server finish the move before the window connects on its own connection.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, DisplayWidth(d, 0) - 1, DisplayHeight(d, 0) - 1);
    XSync(d, False);
    // X11Window::Open finds its server through DISPLAY, so this process's own environment has to
    // name the new one on each run.
    setenv("DISPLAY", x.name().c_str(), 1);
    auto window = X11Window::Open(&err);
    if (!window) return std::nullopt;
    if (every_pass) window->PresentEveryPass();
    return Play(*window, x.server_pid(), frames, seconds);
}

std::optional<Sample> RunWayland(bool every_pass, const FrameTable& frames, double seconds) {
    e2e::WestonSession weston;
    std::string err;
    if (!weston.Start(&err)) return std::nullopt;
    // Five pixels in from the corner keeps the pointer inside weston's output but away from the
    // window.
    XWarpPointer(weston.x().display(), None, weston.output(), 0, 0, 0, 0, e2e::WestonSession::kOutputWidth - 5,
                 e2e::WestonSession::kOutputHeight - 5);
    XSync(weston.x().display(), False);
    for (const std::string& setting : weston.ClientEnvironment()) {
        // An entry "-NAME" removes a variable and "NAME=value" sets one. The split is at the first
        // '=', so a value may hold more of them.
        if (setting[0] == '-') {
            unsetenv(setting.c_str() + 1);
        } else {
            const auto equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
    }
    auto window = WaylandWindow::Open(&err);
    if (!window) return std::nullopt;
    if (every_pass) window->PresentEveryPass();
    // The CPU counted is weston's own, not that of the Xvfb it is nested in.
    return Play(*window, weston.compositor_pid(), frames, seconds);
}

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the mean of the
// middle two: 1, 2, 3, 4 gives 2.5. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    e2e::IgnoreXErrors();
    FrameSet pictures;
    std::string err;
    if (!DecodeFrames(EmbeddedFrameRecords(), &pictures, &err)) return 1;
    // The table points into `pictures`, which must therefore outlive every run.
    FrameTable frames;
    for (int i = 0; i < kFrameCount; ++i) frames[i] = &pictures.pictures()[i];

    struct Row {
        const char* label;
        bool wayland, every_pass;
    };
    const Row rows[] = {{"X11 layer on Xvfb, every pass", false, true},
                        {"X11 layer on Xvfb, paced", false, false},
                        {"Wayland layer on weston, every pass", true, true},
                        {"Wayland layer on weston, paced", true, false}};
    // Keyed by each row's address, which holds because `rows` stays in place until main returns.
    std::map<const Row*, std::vector<Sample>> results;
    for (int run = 0; run < runs; ++run) {
        // All four ways run once before any repeats, so a slow drift in the machine's load touches
        // them alike.
        for (const Row& row : rows) {
            auto s = row.wayland ? RunWayland(row.every_pass, frames, seconds) : RunX11(row.every_pass, frames, seconds);
            // A run that could not start adds nothing, so a row's medians can rest on fewer than
            // `runs` samples.
            if (s) results[&row].push_back(*s);
        }
        std::fprintf(stderr, "pacing run %d of %d done\n", run + 1, runs);
    }
    std::printf("\nPresenting at the display's pace: %d runs of %.0f s each way at the starting pace, alternated,\n"
                "pointer off the window; medians.\n\n", runs, seconds);
    std::printf("| layer and way | server or compositor CPU | pictures it receives a second | passes a second |\n");
    std::printf("|---|---|---|---|\n");
    for (const Row& row : rows) {
        // Each column gets its own median, so the figures in one printed row may come from
        // different runs.
        std::vector<double> cpu, pictures_per_s, passes;
        for (const Sample& s : results[&row]) {
            cpu.push_back(s.server_cpu_percent);
            pictures_per_s.push_back(s.pictures_per_s);
            passes.push_back(s.passes_per_s);
        }
        std::printf("| %s | %.1f %% of a core | %.0f | %.0f |\n", row.label, Median(cpu), Median(pictures_per_s),
                    Median(passes));
    }
    return 0;
}
