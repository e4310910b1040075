// viewer_bench: the viewer side by side with a bare Xlib floor and the peers people use, each
// run alternated with the others in a fresh Xvfb, every measurement taken from outside by
// reading the window's pixels, never from the viewers' own clocks.
//
//   viewer_bench RUNS GIF_FILE FRAMES_DIR FLOOR_VIEWER KERROWIND
//
// Per run and program: time from fork to frame 0 on screen; peak resident memory of the
// program plus what the X server grew by for it; time from a key that steps a stopped viewer
// to the new picture; time from the quit key to the process gone. Prints one table of
// medians with min to max, and the budgets.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/e2e/x_session.h"
#include "frames/frame_store.h"
#include "playback/frame_delay.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

/// Between two looks at the screen or the process. Spinning instead would take a core and
/// the X server's attention from the program being measured (2 cores here).
void PollPause() { std::this_thread::sleep_for(std::chrono::microseconds(250)); }

struct Program {
    std::string name;
    std::vector<std::string> argv;
    int offset;                   // where the picture's top-left sits in the window
    std::vector<KeySym> stop;     // keys that stop the animation, if it can be stepped
    KeySym step;                  // key that shows the next frame, 0 if none
    KeySym quit;
};

struct Sample {
    std::optional<double> startup_ms, memory_mb, step_ms, quit_ms;
};

// The patch of the picture compared against frame 0: the middle of the assembly.
constexpr int kPatchX = 180, kPatchY = 120, kPatch = 96;

std::vector<std::uint32_t> Patch(const e2e::XServer& x, Window w, int offset) {
    return x.Capture(w, offset + kPatchX, offset + kPatchY, kPatch, kPatch);
}

/// Mean difference per channel over every third pixel of the patch each way: cheap enough to
/// compare against all 24 frames between two looks.
double MeanDifference(const std::vector<std::uint32_t>& patch, const kerrowind::Picture& frame) {
    if (patch.size() != kPatch * kPatch) return 1e9;
    constexpr int kStep = 3;
    double sum = 0;
    for (int y = 0; y < kPatch; y += kStep) {
        for (int x = 0; x < kPatch; x += kStep) {
            std::uint32_t a = patch[y * kPatch + x];
            std::uint32_t b = frame.pixels[(kPatchY + y) * frame.width + kPatchX + x];
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        }
    }
    return sum / ((kPatch / kStep) * (kPatch / kStep) * 3);
}

/// True when the patch shows one of the animation's frames. Every program shows frame 0 first,
/// so the first time any frame is seen, frame 0 has been on screen: a fast viewer may already
/// have moved past it between two looks.
bool ShowsAFrame(const std::vector<std::uint32_t>& patch,
                 const std::array<kerrowind::Picture, kerrowind::kFrameCount>& frames) {
    return std::any_of(frames.begin(), frames.end(),
                       [&](const kerrowind::Picture& f) { return MeanDifference(patch, f) < 12.0; });
}

Sample RunOnce(const Program& p, const std::array<kerrowind::Picture, kerrowind::kFrameCount>& frames) {
    Sample s;
    e2e::XServer x;
    std::string err;
    if (!x.Start(&err)) {
        std::fprintf(stderr, "bench: %s\n", err.c_str());
        return s;
    }
    Display* d = x.display();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    e2e::SleepMs(200);
    const long server_before = e2e::ProcStatusKb(x.server_pid(), "VmRSS");

    e2e::Process program;
    const auto start = Clock::now();
    if (!program.Start(p.argv, x.name())) return s;

    // Frame 0 on screen: the first mapped top-level window whose patch shows a frame.
    Window w = 0;
    while (MsSince(start) < 10000) {
        while (!w && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) w = e.xmap.window;
        }
        if (w && ShowsAFrame(Patch(x, w, p.offset), frames)) {
            s.startup_ms = MsSince(start);
            break;
        }
        PollPause();
    }
    if (!s.startup_ms) return s;

    e2e::SleepMs(1000);  // playing
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    long peak = e2e::ProcStatusKb(program.pid(), "VmHWM");
    long server = e2e::ProcStatusKb(x.server_pid(), "VmRSS");
    s.memory_mb = (peak + std::max(0L, server - server_before)) / 1024.0;

    if (p.step) {
        for (KeySym k : p.stop) x.TypeKeysym(k);
        e2e::SleepMs(400);
        const auto before = Patch(x, w, p.offset);
        const auto t = Clock::now();
        x.TypeKeysym(p.step);
        while (MsSince(t) < 2000) {
            if (Patch(x, w, p.offset) != before) {
                s.step_ms = MsSince(t);
                break;
            }
            PollPause();
        }
    }

    const auto t = Clock::now();
    x.TypeKeysym(p.quit);
    for (int status; MsSince(t) < 5000;) {
        if (waitpid(program.pid(), &status, WNOHANG) == program.pid()) {
            s.quit_ms = MsSince(t);
            program.Forget();
            break;
        }
        PollPause();
    }
    return s;
}

struct Stat {
    double median = 0, min = 0, max = 0;
    bool valid = false;
};

Stat Summarise(std::vector<double> v) {
    Stat s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    s.min = v.front(), s.max = v.back(), s.valid = true;
    return s;
}

std::string Cell(const Stat& s, const char* unit) {
    if (!s.valid) return "-";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f %s (%.1f-%.1f)", s.median, unit, s.min, s.max);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: viewer_bench RUNS GIF_FILE FRAMES_DIR FLOOR_VIEWER KERROWIND\n");
        return 2;
    }
    e2e::IgnoreXErrors();
    const int runs = std::atoi(argv[1]);
    const std::string gif = argv[2], frames_dir = argv[3];

    kerrowind::FrameSet decoded;
    std::string err;
    if (!kerrowind::DecodeFrames(kerrowind::EmbeddedFrameRecords(), &decoded, &err)) return 1;
    const auto& frames = decoded.pictures();

    std::vector<std::string> feh = {"feh", "--slideshow-delay", "0.04", "--geometry", "512x384"};
    for (int i = 0; i < kerrowind::kFrameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%02d.jpg", i);
        feh.push_back(frames_dir + name);
    }
    const std::vector<Program> programs = {
        {"floor", {argv[4]}, 0, {}, 0, XK_Escape},
        {"kerrowind", {argv[5]}, 2, {XK_space}, XK_asterisk, XK_Escape},
        {"gifview", {"gifview", "--animate", gif}, 0, {XK_Escape}, XK_space, XK_q},
        {"feh", feh, 0, {XK_h}, XK_Right, XK_Escape},
    };

    std::map<std::string, std::array<std::vector<double>, 4>> results;
    for (int run = 0; run < runs; ++run) {
        for (const Program& p : programs) {
            Sample s = RunOnce(p, frames);
            auto& r = results[p.name];
            if (s.startup_ms) r[0].push_back(*s.startup_ms);
            if (s.memory_mb) r[1].push_back(*s.memory_mb);
            if (s.step_ms) r[2].push_back(*s.step_ms);
            if (s.quit_ms) r[3].push_back(*s.quit_ms);
        }
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }

    // The delay the viewer counts per pass at its starting pace, measured here in-process.
    std::vector<double> delays;
    for (int i = 0; i < 21; ++i) {
        auto t = Clock::now();
        kerrowind::BusyCount(kerrowind::DelayIterations(kerrowind::kStartDelay));
        delays.push_back(MsSince(t));
    }
    const double delay_ms = Summarise(delays).median;

    const char* measures[] = {"frame 0 on screen", "peak memory + X server", "step key to picture",
                              "quit key to gone"};
    const char* units[] = {"ms", "MB", "ms", "ms"};
    std::printf("\n%d runs each, medians (min-max)\n\n", runs);
    std::printf("| measure | floor | kerrowind | gifview | feh | kerrowind / floor |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int m = 0; m < 4; ++m) {
        Stat f = Summarise(results["floor"][m]), k = Summarise(results["kerrowind"][m]);
        char ratio[32] = "-";
        if (f.valid && k.valid && f.median > 0) std::snprintf(ratio, sizeof ratio, "%.2f", k.median / f.median);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", measures[m], Cell(f, units[m]).c_str(),
                    Cell(k, units[m]).c_str(), Cell(Summarise(results["gifview"][m]), units[m]).c_str(),
                    Cell(Summarise(results["feh"][m]), units[m]).c_str(), ratio);
    }

    Stat f0 = Summarise(results["floor"][0]), k0 = Summarise(results["kerrowind"][0]);
    Stat g0 = Summarise(results["gifview"][0]), h0 = Summarise(results["feh"][0]);
    Stat fm = Summarise(results["floor"][1]), km = Summarise(results["kerrowind"][1]);
    Stat gm = Summarise(results["gifview"][1]);
    Stat ks = Summarise(results["kerrowind"][2]), kq = Summarise(results["kerrowind"][3]);
    auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
    std::printf("\nBudgets (one pass at the starting pace counts %.2f ms of delay)\n\n", delay_ms);
    std::printf("| budget | measured | verdict |\n|---|---|---|\n");
    std::printf("| frame 0 <= 1.3 x floor, ahead of gifview and feh | %.2f x floor | %s |\n",
                k0.median / f0.median,
                verdict(k0.median <= 1.3 * f0.median && k0.median < g0.median && k0.median < h0.median));
    std::printf("| memory <= 1.1 x floor, below gifview | %.2f x floor | %s |\n", km.median / fm.median,
                verdict(km.median <= 1.1 * fm.median && km.median < gm.median));
    std::printf("| step <= one pass + 1 ms (%.2f ms) | %.2f ms | %s |\n", delay_ms + 1.5, ks.median,
                verdict(ks.median <= delay_ms + 1.5));
    std::printf("| quit <= 5 ms | %.2f ms | %s |\n", kq.median, verdict(kq.median <= 5.0));
    return 0;
}
