// viewer_bench: the viewer side by side with a bare Xlib floor and the peers people use, each
// run alternated with the others in a fresh Xvfb, every measurement taken from outside by
// reading the window's pixels, never from the viewers' own clocks.
//
//   viewer_bench RUNS GIF_FILE FRAMES_DIR FLOOR_VIEWER WAYLAND_FLOOR_VIEWER KERROWIND
//   viewer_bench wine RUNS EXE...      (Windows builds under wine: frame 0 on screen only)
//
// Per run and program: time from fork to frame 0 on screen; from frame 0 to the first other
// frame (the animation's first pass, once loading is done); the highest sum of the program's
// resident memory and what the X server (or weston) grew by for it, sampled together over the
// first two seconds; time from a key that steps a stopped viewer to the new picture; time from
// the quit key to the process gone. Prints one table of medians with min to max, the start-up
// modes, and the budgets.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../tests/e2e/frame_watch.h"
#include "../tests/e2e/kwin_session.h"
#include "../tests/e2e/labwc_session.h"
#include "../tests/e2e/mutter_session.h"
#include "../tests/e2e/sway_session.h"
#include "../tests/e2e/wayland_session.h"
#include "../tests/e2e/x_session.h"
#include "app/picture_area.h"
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

/// Where a Wayland row runs: weston, mutter and KWin nested in an Xvfb of their own, sway headless.
enum class Compositor { kWeston, kMutter, kKWin, kSway, kLabwc };

struct Program {
    std::string name;
    std::string label;  // the row's name in the table
    std::string floor;  // the name of the floor its row is compared with
    bool wayland;       // runs on a Wayland compositor rather than on a bare X server
    std::vector<std::string> argv;
    int offset;                   // where the picture's top-left sits in the window
    std::vector<KeySym> stop;     // keys that stop the animation, if it can be stepped
    KeySym step;                  // key that shows the next frame, 0 if none
    KeySym quit;
    double scale = 1;  // device pixels per window pixel each way
    std::vector<std::string> environment = {};
    Compositor compositor = Compositor::kWeston;
    /// The X11 layer through the compositor's own X server (XWayland), already running.
    bool through_x = false;
};

struct Sample {
    std::optional<double> startup_ms, first_pass_ms, memory_mb, step_ms, quit_ms;
};

// The patch of the picture compared against frame 0: the middle of the assembly.
constexpr int kPatchX = 180, kPatchY = 120, kPatch = 96;

/// The patch as the window shows it, `kPatch` device pixels each way from where its top-left
/// picture pixel lies: of a picture shown `scale` times larger, kPatch / scale picture pixels
/// each way, so a look costs the server the same at every scale.
std::vector<std::uint32_t> Patch(const e2e::XServer& x, Window w, int offset, double scale = 1) {
    return x.Capture(w, static_cast<int>(std::lround(scale * (offset + kPatchX))),
                     static_cast<int>(std::lround(scale * (offset + kPatchY))), kPatch, kPatch);
}

/// Mean difference per channel over every third pixel of the patch each way: cheap enough to
/// compare against all 24 frames between two looks.
double MeanDifference(const std::vector<std::uint32_t>& patch, const kerrowind::Picture& frame, double scale) {
    if (patch.size() != kPatch * kPatch) return 1e9;
    constexpr int kStep = 3;
    double sum = 0;
    for (int y = 0; y < kPatch; y += kStep) {
        for (int x = 0; x < kPatch; x += kStep) {
            std::uint32_t a = patch[y * kPatch + x];
            std::uint32_t b = frame.pixels[(kPatchY + static_cast<int>(y / scale)) * frame.width + kPatchX +
                                           static_cast<int>(x / scale)];
            for (int shift = 0; shift < 24; shift += 8)
                sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        }
    }
    return sum / ((kPatch / kStep) * (kPatch / kStep) * 3);
}

/// What the X server holds for its clients beyond memory it shares with them: a shared-memory
/// picture is counted once, in the program that made it.
long ServerOwnKb(pid_t server) {
    const long rss = e2e::ProcStatusKb(server, "VmRSS"), shared = e2e::ProcStatusKb(server, "RssShmem");
    return rss < 0 || shared < 0 ? -1 : rss - shared;
}

using Frames = std::array<kerrowind::Picture, kerrowind::kFrameCount>;

/// Which of the animation's frames the patch shows, if any.
std::optional<int> FrameShown(const std::vector<std::uint32_t>& patch, const Frames& frames, double scale = 1) {
    for (int i = 0; i < kerrowind::kFrameCount; ++i) {
        if (MeanDifference(patch, frames[i], scale) < 12.0) return i;
    }
    return std::nullopt;
}

/// Frame 0 on screen and the first pass after it, looking with `look` from `start`. Every
/// program shows frame 0 first, so the first time any frame is seen, frame 0 has been on
/// screen: a fast viewer may already have moved past it between two looks. `between` runs
/// between looks.
void WatchStart(const std::function<std::optional<std::vector<std::uint32_t>>()>& look, Clock::time_point start,
                const Frames& frames, const std::function<void()>& between, Sample& s, double scale = 1) {
    while (MsSince(start) < 10000) {
        const auto patch = look();
        const auto shown = patch ? FrameShown(*patch, frames, scale) : std::nullopt;
        if (shown && !s.startup_ms) s.startup_ms = MsSince(start);
        if (shown && *shown != 0) {
            s.first_pass_ms = MsSince(start) - *s.startup_ms;
            return;
        }
        between();
        PollPause();
    }
}

/// The step and quit latencies of a program that is playing; `look` reads its patch.
void StepAndQuit(const e2e::XServer& x, const Program& p, const std::function<std::vector<std::uint32_t>()>& look,
                 e2e::Process& program, Sample& s) {
    if (p.step) {
        for (KeySym k : p.stop) x.TypeKeysym(k);
        e2e::SleepMs(400);
        const auto before = look();
        const auto t = Clock::now();
        x.TypeKeysym(p.step);
        while (MsSince(t) < 2000) {
            if (look() != before) {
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
}

Sample RunOnce(const Program& p, const Frames& frames) {
    Sample s;
    e2e::XServer x;
    std::string err;
    // A screen with room beside the window at every scale, so the pointer can be off it.
    if (!x.Start(&err, p.scale > 1 ? "2048x1536x24" : "1024x768x24")) {
        std::fprintf(stderr, "bench: %s\n", err.c_str());
        return s;
    }
    Display* d = x.display();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // The pointer well away from every window: over one, it would set the viewer's pace.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, DisplayWidth(d, 0) - 1, DisplayHeight(d, 0) - 1);
    XSync(d, False);
    e2e::SleepMs(200);
    const long server_before = ServerOwnKb(x.server_pid());

    e2e::Process program;
    const auto start = Clock::now();
    if (!program.Start(p.argv, x.name(), p.environment)) return s;
    long peak_kb = 0;
    auto sample_memory = [&] {
        const long own = e2e::ProcStatusKb(program.pid(), "VmRSS"), server = ServerOwnKb(x.server_pid());
        if (own >= 0 && server >= 0) peak_kb = std::max(peak_kb, own + std::max(0L, server - server_before));
    };

    // Frame 0 on screen: the first mapped top-level window whose patch shows a frame.
    Window w = 0;
    auto look = [&]() -> std::optional<std::vector<std::uint32_t>> {
        while (!w && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify) w = e.xmap.window;
        }
        if (!w) return std::nullopt;
        return Patch(x, w, p.offset, p.scale);
    };
    WatchStart(look, start, frames, sample_memory, s, p.scale);
    if (!s.startup_ms) return s;

    while (MsSince(start) < 2000) {  // playing
        sample_memory();
        e2e::SleepMs(2);
    }
    s.memory_mb = peak_kb / 1024.0;
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);

    StepAndQuit(x, p, [&] { return Patch(x, w, p.offset, p.scale); }, program, s);
    return s;
}

/// A Wayland program on weston, nested in an Xvfb of its own, or (`kwin_scale` set) on KWin at that
/// scale: frame 0 on screen, the highest sum of the program's resident memory and the
/// compositor's own growth over the first two seconds, step and quit. The window is found by its
/// border once (a fresh compositor puts its first window in the same place every time), then only
/// the patch is read.
/// The compositor's X server (Xwayland), once started: 0 where there is none.
pid_t XwaylandOf(pid_t compositor) {
    for (pid_t child : e2e::ChildrenOf(compositor)) {
        const auto words = e2e::CommandLine(child);
        if (!words.empty() && words[0].find("Xwayland") != std::string::npos) return child;
    }
    return 0;
}

/// The environment a row's program gets on `session`: its Wayland compositor, or its X server.
template <typename Session>
std::vector<std::string> EnvironmentFor(const Session& session, const Program& p) {
    return p.through_x ? session.XClientEnvironment() : session.ClientEnvironment();
}

template <typename Session>
Sample RunOnCompositor(Session& session, const Program& p, const Frames& frames, std::optional<e2e::Point>& origin,
                       int output_width, int output_height) {
    Sample s;
    const e2e::XServer& x = session.x();
    const Window out = session.output();
    // The pointer in the output but off the viewer's window, so the pace stays as started.
    XWarpPointer(x.display(), None, out, 0, 0, 0, 0, output_width - 5, output_height - 5);
    XSync(x.display(), False);
    session.Focus();
    e2e::SleepMs(200);
    const long compositor_before = ServerOwnKb(session.compositor_pid());
    // Through X, what the compositor's X server grows by for the program counts too.
    const pid_t xwayland = p.through_x ? XwaylandOf(session.compositor_pid()) : 0;
    const long xwayland_before = xwayland ? ServerOwnKb(xwayland) : 0;

    e2e::Process program;
    const auto start = Clock::now();
    if (!program.Start(p.argv, "", EnvironmentFor(session, p))) return s;
    long peak_kb = 0;
    auto sample_memory = [&] {
        const long own = e2e::ProcStatusKb(program.pid(), "VmRSS"), comp = ServerOwnKb(session.compositor_pid());
        const long x_server = xwayland ? ServerOwnKb(xwayland) - xwayland_before : 0;
        if (own >= 0 && comp >= 0) {
            peak_kb = std::max(peak_kb, own + std::max(0L, comp - compositor_before) + std::max(0L, x_server));
        }
    };
    auto patch = [&] {
        return x.Capture(out, origin->x + static_cast<int>(std::lround(p.scale * (p.offset + kPatchX))),
                         origin->y + static_cast<int>(std::lround(p.scale * (p.offset + kPatchY))), kPatch, kPatch);
    };
    auto look = [&]() -> std::optional<std::vector<std::uint32_t>> {
        if (!origin) origin = session.FindViewerWindow();
        if (!origin) return std::nullopt;
        return patch();
    };
    WatchStart(look, start, frames, sample_memory, s, p.scale);
    if (!s.startup_ms) return s;
    while (MsSince(start) < 2000) {
        sample_memory();
        e2e::SleepMs(2);
    }
    s.memory_mb = peak_kb / 1024.0;
    StepAndQuit(x, p, patch, program, s);
    return s;
}

/// Shows a window of the viewer's on sway through `environment` and closes it.
bool WarmUpOnSway(const e2e::SwaySession& sway, const std::vector<std::string>& environment);

/// A Wayland program on sway, headless: as on the other compositors, but the screen is read with
/// grim (a process each look, 5 to 10 ms for the patch), and with no X server to type into,
/// there is no step or quit.
Sample RunOnSway(const Program& p, const Frames& frames, std::optional<e2e::Point>& origin) {
    Sample s;
    e2e::SwaySession sway;
    std::string err;
    if (!sway.Start(&err, 1, p.through_x)) {
        std::fprintf(stderr, "bench: %s\n", err.c_str());
        return s;
    }
    if (!e2e::WaitForStill([&] { return sway.Screenshot(); })) return s;
    std::vector<std::string> environment = sway.ClientEnvironment();
    pid_t xwayland = 0;
    long xwayland_before = 0;
    if (p.through_x) {
        // Sway's X server, started by a first X program and left running, as on a desktop.
        const std::string display = sway.XDisplay();
        if (display.empty()) return s;
        environment = {"DISPLAY=" + display, "-WAYLAND_DISPLAY", environment.back()};
        if (!WarmUpOnSway(sway, environment)) return s;
        xwayland = XwaylandOf(sway.compositor_pid());
        xwayland_before = xwayland ? ServerOwnKb(xwayland) : 0;
    }
    // The program where sway's user can run it, its Wayland module beside it.
    std::vector<std::string> argv = p.argv;
    const std::string module = argv[0].substr(0, argv[0].rfind('/') + 1) + "kerrowind-wayland.so";
    if (access(module.c_str(), R_OK) == 0) sway.Copy(module);
    argv[0] = sway.Copy(argv[0]);
    const long compositor_before = ServerOwnKb(sway.compositor_pid());

    e2e::Process program;
    const auto start = Clock::now();
    if (!program.Start(sway.AsUser(argv), "", environment)) return s;
    long peak_kb = 0;
    auto sample_memory = [&] {
        const long own = e2e::ProcStatusKb(program.pid(), "VmRSS"), comp = ServerOwnKb(sway.compositor_pid());
        const long x_server = xwayland ? ServerOwnKb(xwayland) - xwayland_before : 0;
        if (own >= 0 && comp >= 0) {
            peak_kb = std::max(peak_kb, own + std::max(0L, comp - compositor_before) + std::max(0L, x_server));
        }
    };
    auto look = [&]() -> std::optional<std::vector<std::uint32_t>> {
        if (!origin) {
            origin = e2e::FindClientArea(sway.Screenshot(), e2e::SwaySession::kOutputWidth, 1);
            if (!origin) return std::nullopt;
        }
        e2e::Pixels patch = sway.Screenshot(origin->x + p.offset + kPatchX, origin->y + p.offset + kPatchY, kPatch, kPatch);
        if (patch.empty()) return std::nullopt;
        return patch;
    };
    WatchStart(look, start, frames, sample_memory, s);
    if (!s.startup_ms) return s;
    while (MsSince(start) < 2000) {
        sample_memory();
        e2e::SleepMs(2);
    }
    s.memory_mb = peak_kb / 1024.0;
    return s;
}

/// The viewer, for warming compositors up.
std::string viewer_path;

/// Shows a window of the viewer's on `session` and closes it, so that what a compositor does once,
/// with the first window it shows, is not counted against either row.
template <typename Session>
bool WarmUp(const Session& session, const std::vector<std::string>& environment) {
    e2e::Process warm;
    if (!warm.Start({viewer_path}, "", environment)) return false;
    for (int i = 0; i < 200 && !session.FindViewerWindow(); ++i) e2e::SleepMs(20);
    warm.Stop();
    for (int i = 0; i < 200 && session.FindViewerWindow(); ++i) e2e::SleepMs(20);
    e2e::SleepMs(200);
    return true;
}

bool WarmUpOnSway(const e2e::SwaySession& sway, const std::vector<std::string>& environment) {
    e2e::Process warm;
    if (!warm.Start(sway.AsUser({sway.Copy(viewer_path)}), "", environment)) return false;
    if (!sway.WaitForWindow()) return false;
    warm.Stop();
    e2e::SleepMs(300);
    return true;
}

Sample RunWaylandOnce(const Program& p, const Frames& frames, std::optional<e2e::Point>& origin) {
    std::string err;
    if (p.compositor == Compositor::kSway) return RunOnSway(p, frames, origin);
    if (p.compositor == Compositor::kKWin) {
        e2e::KWinSession kwin;
        if (!kwin.Start(&err, 1024, 768, p.scale, p.through_x)) {
            std::fprintf(stderr, "bench: %s\n", err.c_str());
            return {};
        }
        // KWin loads its title bars' plugin (Breeze) and fonts with the first window it
        // decorates, 10 ms and more and several megabytes; on a desktop that happened at login.
        // Through X, the first X program also brings its X server up.
        if (!WarmUp(kwin, EnvironmentFor(kwin, p))) return {};
        return RunOnCompositor(kwin, p, frames, origin, kwin.device_width(), kwin.device_height());
    }
    if (p.compositor == Compositor::kLabwc) {
        if (!e2e::HasLabwc()) return {};
        e2e::LabwcSession labwc;
        if (!labwc.Start(&err, p.through_x)) {
            std::fprintf(stderr, "bench: %s\n", err.c_str());
            return {};
        }
        // labwc loads its title bars' theme and fonts with the first window it decorates; a
        // desktop did so at login. Through X, the first X program also brings its X server up.
        if (!WarmUp(labwc, EnvironmentFor(labwc, p))) return {};
        return RunOnCompositor(labwc, p, frames, origin, e2e::LabwcSession::kOutputWidth,
                               e2e::LabwcSession::kOutputHeight);
    }
    if (p.compositor == Compositor::kMutter) {
        e2e::MutterSession mutter;
        // As on a GNOME desktop: the settings portal on the session bus, which the viewer asks
        // for the desktop's style (started by the warm-up's window, as at login).
        e2e::MutterSession::Options options;
        options.with_x = p.through_x;
        options.portal = true;
        if (!mutter.Start(&err, options)) {
            std::fprintf(stderr, "bench: %s\n", err.c_str());
            return {};
        }
        // Mutter's first window on a fresh mutter waits 200 ms and more for it to set up its
        // drawing (a desktop did so at login).
        if (!WarmUp(mutter, EnvironmentFor(mutter, p))) return {};
        return RunOnCompositor(mutter, p, frames, origin, e2e::MutterSession::kOutputWidth,
                               e2e::MutterSession::kOutputHeight);
    }
    e2e::WestonSession weston;
    if (!weston.Start(&err, e2e::WestonSession::kOutputWidth, e2e::WestonSession::kOutputHeight, 1, p.through_x)) {
        std::fprintf(stderr, "bench: %s\n", err.c_str());
        return {};
    }
    // Weston starts its X server for the first X program.
    if (p.through_x && !WarmUp(weston, EnvironmentFor(weston, p))) return {};
    return RunOnCompositor(weston, p, frames, origin, e2e::WestonSession::kOutputWidth,
                           e2e::WestonSession::kOutputHeight);
}

/// Sets the system DPI in the wine prefix (wine reports it to every program) for the runs that
/// follow, and waits for the wine server to have written it down and ended.
void SetWineDpi(int dpi) {
    const std::string command = "wine reg add \"HKCU\\Control Panel\\Desktop\" /v LogPixels /t REG_DWORD /d " +
                                std::to_string(dpi) + " /f >/dev/null 2>&1; wineserver -w";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench: cannot set wine's DPI to %d\n", dpi);
}

/// A Windows build under wine on a bare Xvfb (wine's window is then its client area): time
/// from starting wine, with no wine server running, to frame 0 on screen, at the system DPI's
/// `scale`.
std::optional<double> RunWineOnce(const std::string& exe, const Frames& frames, double scale = 1) {
    if (std::system("wineserver -k >/dev/null 2>&1") == -1) return std::nullopt;
    e2e::XServer x;
    std::string err;
    if (!x.Start(&err)) return std::nullopt;
    e2e::Process program;
    const auto start = Clock::now();
    if (!program.Start({"wine", exe}, x.name())) return std::nullopt;
    Window w = 0;
    std::optional<double> shown;
    while (!shown && MsSince(start) < 60000) {
        if (!w) w = x.WaitForWindow(kerrowind::kWindowTitle, 0);
        if (w && FrameShown(Patch(x, w, 2, scale), frames, scale)) shown = MsSince(start);
        PollPause();
    }
    x.TypeKeysym(XK_Escape);
    int status = 0;
    program.WaitForExit(5000, &status);
    return shown;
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

int WineMain(int runs, const std::vector<std::string>& exes) {
    kerrowind::FrameSet decoded;
    std::string err;
    if (!kerrowind::DecodeFrames(kerrowind::EmbeddedFrameRecords(), &decoded, &err)) return 1;
    std::map<std::string, std::vector<double>> times;
    for (int run = 0; run < runs; ++run) {
        for (const std::string& exe : exes) {
            if (auto ms = RunWineOnce(exe, decoded.pictures())) times[exe].push_back(*ms);
        }
        std::fprintf(stderr, "wine run %d of %d done\n", run + 1, runs);
    }
    std::printf("\nUnder wine on Xvfb, %d runs each, alternated, each from no wine server: frame 0 on screen,\n"
                "median (min-max). Informative: most of it is wine starting.\n\n| program | frame 0 on screen |\n|---|---|\n",
                runs);
    for (const std::string& exe : exes) std::printf("| %s | %s |\n", exe.c_str(), Cell(Summarise(times[exe]), "ms").c_str());
    // Today's build on a display at 150 %, after the runs above, which it would change.
    std::vector<double> dense;
    SetWineDpi(144);
    for (int run = 0; run < runs; ++run) {
        if (auto ms = RunWineOnce(exes[0], decoded.pictures(), 1.5)) dense.push_back(*ms);
    }
    SetWineDpi(96);
    std::printf("| %s at 144 dpi (150 %%) | %s |\n", exes[0].c_str(), Cell(Summarise(dense), "ms").c_str());
    return 0;
}

int main(int argc, char** argv) {
    e2e::IgnoreXErrors();
    if (argc >= 4 && std::string(argv[1]) == "wine") return WineMain(std::atoi(argv[2]), {argv + 3, argv + argc});
    if (argc != 7) {
        std::fprintf(stderr, "usage: viewer_bench RUNS GIF_FILE FRAMES_DIR FLOOR_VIEWER WAYLAND_FLOOR_VIEWER KERROWIND\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string gif = argv[2], frames_dir = argv[3];
    viewer_path = argv[6];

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
    // Each program's row is compared with the floor of its own display system.
    std::vector<Program> programs = {
        {"floor", "floor", "floor", false, {argv[4]}, 0, {}, 0, XK_Escape},
        {"kerrowind", "kerrowind (X11 layer)", "floor", false, {argv[6]}, 2, {XK_space}, XK_asterisk, XK_Escape},
        {"kerrowind-scale-1.5", "kerrowind (X11 layer, scale 1.5)", "kerrowind", false, {argv[6]}, 2, {XK_space},
         XK_asterisk, XK_Escape, 1.5, {"KERROWIND_SCALE=1.5"}},
        {"kerrowind-scale-2", "kerrowind (X11 layer, scale 2)", "kerrowind", false, {argv[6]}, 2, {XK_space},
         XK_asterisk, XK_Escape, 2, {"KERROWIND_SCALE=2"}},
        {"gifview", "gifview", "floor", false, {"gifview", "--animate", gif}, 0, {XK_Escape}, XK_space, XK_q},
        {"feh", "feh", "floor", false, feh, 0, {XK_h}, XK_Right, XK_Escape},
        {"wayland-floor", "Wayland floor (on weston)", "wayland-floor", true, {argv[5]}, 2, {}, 0, XK_Escape},
        {"wayland", "kerrowind (Wayland layer, on weston)", "wayland-floor", true, {argv[6]}, 2, {XK_space},
         XK_asterisk, XK_Escape},
        // GNOME's compositor, which leaves the title bar to the window as weston does.
        {"wayland-floor-mutter", "Wayland floor (on mutter)", "wayland-floor-mutter", true, {argv[5]}, 2, {}, 0,
         XK_Escape, 1, {}, Compositor::kMutter},
        {"wayland-mutter", "kerrowind (Wayland layer, on mutter)", "wayland-floor-mutter", true, {argv[6]}, 2,
         {XK_space}, XK_asterisk, XK_Escape, 1, {}, Compositor::kMutter},
        // KWin and sway draw the title bar themselves.
        {"wayland-floor-kwin", "Wayland floor (on KWin)", "wayland-floor-kwin", true, {argv[5]}, 2, {}, 0, XK_Escape,
         1, {}, Compositor::kKWin},
        {"wayland-kwin", "kerrowind (Wayland layer, on KWin)", "wayland-floor-kwin", true, {argv[6]}, 2, {XK_space},
         XK_asterisk, XK_Escape, 1, {}, Compositor::kKWin},
        {"wayland-floor-sway", "Wayland floor (on sway)", "wayland-floor-sway", true, {argv[5]}, 2, {}, 0, XK_Escape,
         1, {}, Compositor::kSway},
        {"wayland-sway", "kerrowind (Wayland layer, on sway)", "wayland-floor-sway", true, {argv[6]}, 2, {}, 0,
         XK_Escape, 1, {}, Compositor::kSway},
        // The X11 layer through each compositor's own X server (XWayland), already running: the
        // way a Wayland desktop's programs reached the viewer's X11 layer.
        {"x11-weston", "kerrowind (X11 layer through XWayland, on weston)", "wayland", true, {argv[6]}, 2, {XK_space},
         XK_asterisk, XK_Escape, 1, {}, Compositor::kWeston, true},
        {"x11-mutter", "kerrowind (X11 layer through XWayland, on mutter)", "wayland-mutter", true, {argv[6]}, 2,
         {XK_space}, XK_asterisk, XK_Escape, 1, {}, Compositor::kMutter, true},
        {"x11-kwin", "kerrowind (X11 layer through XWayland, on KWin)", "wayland-kwin", true, {argv[6]}, 2,
         {XK_space}, XK_asterisk, XK_Escape, 1, {}, Compositor::kKWin, true},
        {"x11-sway", "kerrowind (X11 layer through XWayland, on sway)", "wayland-sway", true, {argv[6]}, 2, {}, 0,
         XK_Escape, 1, {}, Compositor::kSway, true},
        // labwc (Debian 13 on; its rows are empty where it is not installed), which draws the
        // title bar itself.
        {"wayland-floor-labwc", "Wayland floor (on labwc)", "wayland-floor-labwc", true, {argv[5]}, 2, {}, 0,
         XK_Escape, 1, {}, Compositor::kLabwc},
        {"wayland-labwc", "kerrowind (Wayland layer, on labwc)", "wayland-floor-labwc", true, {argv[6]}, 2,
         {XK_space}, XK_asterisk, XK_Escape, 1, {}, Compositor::kLabwc},
        {"x11-labwc", "kerrowind (X11 layer through XWayland, on labwc)", "wayland-labwc", true, {argv[6]}, 2,
         {XK_space}, XK_asterisk, XK_Escape, 1, {}, Compositor::kLabwc, true},
        // At a fractional scale, on KWin: informative, with no floor (a bare client draws at 1
        // there and KWin enlarges it, smoothing the border the window is found by).
        {"wayland-kwin-1.5", "kerrowind (Wayland layer, on KWin at 1.5)", "", true, {argv[6]}, 2, {XK_space},
         XK_asterisk, XK_Escape, 1.5, {}, Compositor::kKWin},
    };


    // BENCH_BEFORE, an earlier build's kerrowind (its Wayland module beside it), adds its X11,
    // weston, mutter, KWin, labwc and X11-on-mutter rows, alternated with today's in the same
    // runs, against the same floors: what a change cost, measured in one run. A row's place in
    // the run matters (one after another viewer finds the memory it freed): swap the two builds
    // to see it.
    if (const char* before = std::getenv("BENCH_BEFORE"); before && *before) {
        const std::vector<Program> today = programs;
        for (const Program& p : today) {
            if (p.name != "kerrowind" && p.name != "wayland" && p.name != "wayland-mutter" && p.name != "wayland-kwin" &&
                p.name != "wayland-labwc" && p.name != "x11-mutter") {
                continue;
            }
            Program earlier = p;
            earlier.name += "-before";
            earlier.label += ", the build before";
            earlier.argv = {before};
            programs.push_back(earlier);
        }
    }

    std::map<std::string, std::array<std::vector<double>, 5>> results;
    // Where the compositor puts each program's window: the same for every fresh one.
    std::map<std::string, std::optional<e2e::Point>> origins;
    auto record = [&](const Program& p, const Sample& s) {
        auto& r = results[p.name];
        for (int m = 0; const auto& value : {s.startup_ms, s.first_pass_ms, s.memory_mb, s.step_ms, s.quit_ms}) {
            if (value) r[m].push_back(*value);
            ++m;
        }
    };
    // BENCH_ONLY (row names, comma-separated) runs only those rows, while working on one.
    std::string only = ",";
    if (const char* names = std::getenv("BENCH_ONLY")) only.append(names).append(",");
    auto wanted = [&](const Program& p) {
        std::string name = ",";
        name.append(p.name).append(",");
        return only == "," || only.find(name) != std::string::npos;
    };
    // The X programs alternate; the Wayland runs follow on their own, since weston and its
    // clients churn through memory that would otherwise change the X programs' start-up mode.
    for (int run = 0; run < runs; ++run) {
        for (const Program& p : programs) {
            if (!p.wayland && wanted(p)) record(p, RunOnce(p, frames));
        }
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }
    for (int run = 0; run < runs; ++run) {
        for (const Program& p : programs) {
            if (p.wayland && wanted(p)) record(p, RunWaylandOnce(p, frames, origins[p.name]));
        }
    }

    // The delay the viewer counts per pass at its starting pace, measured here in-process.
    std::vector<double> delays;
    for (int i = 0; i < 21; ++i) {
        auto t = Clock::now();
        kerrowind::BusyCount(kerrowind::DelayIterations(kerrowind::kStartDelay));
        delays.push_back(MsSince(t));
    }
    const double delay_ms = Summarise(delays).median;

    const char* units[] = {"ms", "ms", "MB", "ms", "ms"};
    std::printf("\n%d runs each, medians (min-max); ratios to the floor of the same display system in the same\n"
                "runs (the scale-1.5 and scale-2 rows': to the X11 layer at scale 1). The Wayland rows run on weston nested in Xvfb,\n"
                "their memory counting weston's growth. The first pass is the first frame other than frame 0 on\n"
                "screen: what loading the rest took.\n\n", runs);
    std::printf("| program | frame 0 on screen | / floor | frame 0 to first pass | memory | / floor "
                "| step key to picture | quit key to gone |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    auto ratio = [](const Stat& a, const Stat& b) {
        char buf[32] = "-";
        if (a.valid && b.valid && b.median > 0) std::snprintf(buf, sizeof buf, "%.2f", a.median / b.median);
        return std::string(buf);
    };
    for (const Program& p : programs) {
        const auto& r = results[p.name];
        const auto& floor = results[p.floor];
        Stat st[5];
        for (int m = 0; m < 5; ++m) st[m] = Summarise(r[m]);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", p.label.c_str(), Cell(st[0], units[0]).c_str(),
                    ratio(st[0], Summarise(floor[0])).c_str(), Cell(st[1], units[1]).c_str(),
                    Cell(st[2], units[2]).c_str(), ratio(st[2], Summarise(floor[2])).c_str(),
                    Cell(st[3], units[3]).c_str(), Cell(st[4], units[4]).c_str());
    }

    // Start-up has two modes on some machines (fresh memory is slow to come by in some
    // launches): split each program's times at the widest gap when that gap is wide.
    std::printf("\nStart-up modes (split at the widest gap between sorted times, when over 10 ms)\n\n");
    std::printf("| program | fast runs | fast median | slow runs | slow median |\n|---|---|---|---|---|\n");
    for (const Program& p : programs) {
        std::vector<double> v = results[p.name][0];
        std::sort(v.begin(), v.end());
        std::size_t split = v.size();
        double widest = 10.0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (v[i] - v[i - 1] > widest) widest = v[i] - v[i - 1], split = i;
        }
        const Stat fast = Summarise({v.begin(), v.begin() + static_cast<long>(split)});
        const Stat slow = Summarise({v.begin() + static_cast<long>(split), v.end()});
        std::printf("| %s | %zu | %s | %zu | %s |\n", p.label.c_str(), split, Cell(fast, "ms").c_str(),
                    v.size() - split, Cell(slow, "ms").c_str());
    }

    const Stat f0 = Summarise(results["floor"][0]), fm = Summarise(results["floor"][2]);
    const Stat k0 = Summarise(results["kerrowind"][0]), km = Summarise(results["kerrowind"][2]);
    const Stat g0 = Summarise(results["gifview"][0]), h0 = Summarise(results["feh"][0]);
    const Stat ks = Summarise(results["kerrowind"][3]), kq = Summarise(results["kerrowind"][4]);
    const Stat d0 = Summarise(results["kerrowind-scale-2"][0]), dm = Summarise(results["kerrowind-scale-2"][2]);
    const Stat h15 = Summarise(results["kerrowind-scale-1.5"][0]), m15 = Summarise(results["kerrowind-scale-1.5"][2]);
    auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
    std::printf("\nBudgets (one pass at the starting pace counts %.2f ms of delay)\n\n", delay_ms);
    std::printf("| budget | measured | verdict |\n|---|---|---|\n");
    std::printf("| X11: frame 0 <= 1.1 x floor, ahead of gifview and feh | %.2f x floor; %.1f / %.1f / %.1f ms | %s |\n",
                k0.median / f0.median, k0.median, g0.median, h0.median,
                verdict(k0.median <= 1.1 * f0.median && k0.median < g0.median && k0.median < h0.median));
    std::printf("| X11: memory <= 1.05 x floor | %.3f x floor | %s |\n", km.median / fm.median,
                verdict(km.median <= 1.05 * fm.median));
    std::printf("| X11: step <= one pass + 0.5 ms (%.2f ms) | %.2f ms | %s |\n", delay_ms + 0.15 + 0.5, ks.median,
                verdict(ks.median <= delay_ms + 0.15 + 0.5));
    // On each compositor against the floor there, by the overall median and in every run.
    for (const auto& [name, floor, where] : {std::tuple{"wayland", "wayland-floor", "weston"},
                                             std::tuple{"wayland-mutter", "wayland-floor-mutter", "mutter"},
                                             std::tuple{"wayland-kwin", "wayland-floor-kwin", "KWin"},
                                             std::tuple{"wayland-sway", "wayland-floor-sway", "sway"},
                                             std::tuple{"wayland-labwc", "wayland-floor-labwc", "labwc"}}) {
        const auto& ours = results[name];
        const auto& bare = results[floor];
        const Stat t = Summarise(ours[0]), tf = Summarise(bare[0]), m = Summarise(ours[2]), mf = Summarise(bare[2]);
        std::size_t runs_within = 0;
        for (std::size_t i = 0; i < std::min(ours[0].size(), bare[0].size()); ++i) {
            runs_within += ours[0][i] <= 1.2 * bare[0][i];
        }
        std::printf("| Wayland on %s: frame 0 <= 1.2 x Wayland floor (median; runs within) | %.2f x floor; %.1f / %.1f "
                    "ms; %zu of %zu runs | %s |\n",
                    where, t.median / tf.median, t.median, tf.median, runs_within, ours[0].size(),
                    verdict(t.valid && tf.valid && t.median <= 1.2 * tf.median));
        std::printf("| Wayland on %s: memory <= 1.3 x Wayland floor | %.2f x floor; %.1f / %.1f MB | %s |\n", where,
                    m.median / mf.median, m.median, mf.median, verdict(m.valid && mf.valid && m.median <= 1.3 * mf.median));
    }
    // On each compositor, the Wayland layer against the X11 layer through the same compositor's
    // X server: the route a desktop session's programs took before.
    for (const auto& [name, x_route, where] : {std::tuple{"wayland", "x11-weston", "weston"},
                                               std::tuple{"wayland-mutter", "x11-mutter", "mutter"},
                                               std::tuple{"wayland-kwin", "x11-kwin", "KWin"},
                                               std::tuple{"wayland-sway", "x11-sway", "sway"},
                                               std::tuple{"wayland-labwc", "x11-labwc", "labwc"}}) {
        const Stat t = Summarise(results[name][0]), tx = Summarise(results[x_route][0]);
        const Stat m = Summarise(results[name][2]), mx = Summarise(results[x_route][2]);
        std::printf("| Wayland on %s: frame 0 <= 1.0 x X11 through XWayland | %.2f x; %.1f / %.1f ms | %s |\n", where,
                    t.median / tx.median, t.median, tx.median, verdict(t.valid && tx.valid && t.median <= tx.median));
        std::printf("| Wayland on %s: memory <= 1.2 x X11 through XWayland | %.2f x; %.1f / %.1f MB | %s |\n", where,
                    m.median / mx.median, m.median, mx.median, verdict(m.valid && mx.valid && m.median <= 1.2 * mx.median));
    }
    std::printf("| X11: quit <= 2 ms | %.2f ms | %s |\n", kq.median, verdict(kq.median <= 2.0));
    std::printf("| X11 at scale 1.5: frame 0 <= 1.2 x scale 1 | %.2f x; %.1f / %.1f ms | %s |\n",
                h15.median / k0.median, h15.median, k0.median, verdict(h15.median <= 1.2 * k0.median));
    std::printf("| X11 at scale 1.5: memory <= 1.3 x scale 1 | %.3f x | %s |\n", m15.median / km.median,
                verdict(m15.median <= 1.3 * km.median));
    std::printf("| X11 at scale 2: frame 0 <= 1.2 x scale 1 | %.2f x; %.1f / %.1f ms | %s |\n", d0.median / k0.median,
                d0.median, k0.median, verdict(d0.median <= 1.2 * k0.median));
    std::printf("| X11 at scale 2: memory <= 1.3 x scale 1 | %.3f x | %s |\n", dm.median / km.median,
                verdict(dm.median <= 1.3 * km.median));
    return 0;
}
