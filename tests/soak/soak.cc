// kerrowind_soak: an input storm against the real viewer in an Xvfb of its own.
//
//   kerrowind_soak SECONDS [SEED]
//
// For SECONDS it sends a seeded random stream of typed characters (every printable one and
// the keypad, never Escape), pointer moves over the picture, over its border and, with a
// button held, far outside the window, and single clicks spaced wider than the double-click
// time. The viewer must keep running, keep changing its picture, and stop growing: after a
// warm-up its resident memory may grow by less than 1 MB. Prints one summary line; exits 1 on
// any failure.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "../e2e/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTitle[] =
    "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit";
constexpr int kDoubleClickGapMs = 700;  // the double-click time is 500 ms

class Storm {
  public:
    Storm(const e2e::XServer& x, Window w, unsigned seed) : x_(x), d_(x.display()), rng_(seed) {
        Window child;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &left_, &top_, &child);
        for (KeySym k = XK_space; k <= XK_asciitilde; ++k) keys_.push_back(k);
        for (KeySym k : {XK_KP_Add, XK_KP_Subtract, XK_KP_Multiply, XK_KP_Divide, XK_KP_Decimal,
                         XK_KP_Enter, XK_KP_0, XK_KP_5, XK_KP_9}) {
            keys_.push_back(k);
        }
    }

    /// Sends one random action.
    void Step() {
        int roll = Uniform(0, 99);
        bool may_press = Clock::now() - last_press_ > std::chrono::milliseconds(kDoubleClickGapMs);
        if (roll < 60) {
            x_.TypeKeysym(keys_[Uniform(0, static_cast<int>(keys_.size()) - 1)]);
        } else if (roll < 85) {
            MoveTo(Uniform(2, 509), Uniform(2, 383));  // over the picture
        } else if (roll < 90) {
            bool vertical = Uniform(0, 1);
            MoveTo(vertical ? Uniform(0, 1) + 510 * Uniform(0, 1) : Uniform(0, 511),
                   vertical ? Uniform(0, 383) : Uniform(0, 1));  // on the border
        } else if (roll < 95 && may_press) {
            Drag();
        } else if (may_press) {
            MoveTo(Uniform(2, 509), Uniform(2, 383));
            Button(1, true);
            Button(1, false);
            ++clicks;
        }
        XFlush(d_);
        ++actions;
    }

    long actions = 0;
    long clicks = 0;
    long drags = 0;

  private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    void MoveTo(int x, int y) { XTestFakeMotionEvent(d_, -1, left_ + x, top_ + y, CurrentTime); }

    void Button(unsigned button, bool down) {
        XTestFakeButtonEvent(d_, button, down, CurrentTime);
        if (down) last_press_ = Clock::now();
    }

    /// Presses over the picture, wanders far outside the window, releases out there.
    void Drag() {
        unsigned button = Uniform(0, 1) ? 1 : 3;
        MoveTo(Uniform(2, 509), Uniform(2, 383));
        Button(button, true);
        for (int i = 0; i < 6; ++i) MoveTo(Uniform(-left_, 1023 - left_), Uniform(-top_, 767 - top_));
        MoveTo(-left_, -top_);
        Button(button, false);
        ++drags;
    }

    const e2e::XServer& x_;
    Display* d_;
    std::mt19937 rng_;
    int left_ = 0, top_ = 0;
    std::vector<KeySym> keys_;
    Clock::time_point last_press_{};
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kerrowind_soak SECONDS [SEED]\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const unsigned seed = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const int warmup = std::max(5, std::min(20, seconds / 5));
    e2e::IgnoreXErrors();

    e2e::XServer x;
    std::string err;
    if (!x.Start(&err)) {
        std::fprintf(stderr, "soak: %s\n", err.c_str());
        return 1;
    }
    e2e::Process viewer;
    if (!viewer.Start(e2e::Program(KERROWIND_EXECUTABLE), x.name())) return 1;
    Window window = x.WaitForWindow(kTitle, 15000);
    if (!window) {
        std::fprintf(stderr, "soak: the viewer's window never appeared\n");
        return 1;
    }

    Storm storm(x, window, seed);
    const auto start = Clock::now();
    auto next_sample = start;
    long rss_after_warmup = -1, rss_peak_after_warmup = 0, rss_first = e2e::ProcStatusKb(viewer.pid(), "VmRSS");
    int still_windows = 0, windows = 0;
    std::set<std::vector<std::uint32_t>> pictures_this_window;
    bool alive = true;
    for (int second = 0; second < seconds && alive;) {
        storm.Step();
        e2e::SleepMs(2);
        if (Clock::now() < next_sample) continue;
        // Once a second: memory and the picture on screen.
        next_sample += std::chrono::seconds(1);
        ++second;
        long rss = e2e::ProcStatusKb(viewer.pid(), "VmRSS");
        alive = rss > 0 && !viewer.WaitForExit(0, nullptr);
        if (second == warmup) rss_after_warmup = rss;
        if (second > warmup) rss_peak_after_warmup = std::max(rss_peak_after_warmup, rss);
        pictures_this_window.insert(x.Capture(window, 512, 384));
        if (second % 5 == 0) {
            ++windows;
            if (pictures_this_window.size() < 2) ++still_windows;
            pictures_this_window.clear();
        }
    }

    long growth = rss_after_warmup > 0 && rss_peak_after_warmup > 0
                      ? rss_peak_after_warmup - rss_after_warmup
                      : 0;
    bool ok = alive && still_windows == 0 && growth < 1024;
    std::printf(
        "soak: %s, %d s, seed %u: %ld actions (%ld clicks, %ld drags); %s; picture still in %d of "
        "%d five-second windows; memory %ld kB at start, %ld kB after %d s warm-up, growth "
        "after it %ld kB\n",
        ok ? "ok" : "FAILED", seconds, seed, storm.actions, storm.clicks, storm.drags,
        alive ? "viewer running" : "viewer ENDED", still_windows, windows, rss_first,
        rss_after_warmup, warmup, growth);
    return ok ? 0 : 1;
}
