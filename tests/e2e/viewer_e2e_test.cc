// The real viewer in a real X server: its window, its animation, and the operator driving it
// with xdotool. Frames are told apart by reading the window's pixels.
// GoogleTest first: Xlib defines macros (None, Bool) that its headers use as names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "frame_watch.h"
#include "motion_check.h"
#include "unseen_check.h"
#include "x_session.h"

namespace {

constexpr char kTitle[] =
    "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit";
constexpr int kWidth = 512;
constexpr int kHeight = 384;

using e2e::Pixels;

class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartViewer();
        if (HasFatalFailure()) return;
        // The window shows before its frames are loaded, and frame 0 while the rest load; what
        // is typed or moved before loading ends is overwritten by the start values, as a person
        // never could type. The operator's tests begin once the animation plays.
        for (int i = 0; i < 500 && ShowsOnlyBackground(); ++i) e2e::SleepMs(20);
        ASSERT_TRUE(KeepsChanging()) << "the animation never started";
        WaitForKeyboard();
    }

    void StartViewer() {
        e2e::IgnoreXErrors();
        std::string err;
        ASSERT_TRUE(x_.Start(&err, screen_, window_manager_)) << err;
        if (!resources_.empty()) {  // what a desktop puts in the X resources for its programs
            Display* d = x_.display();
            XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(resources_.data()),
                            static_cast<int>(resources_.size()));
            XSync(d, False);
        }
        BeforeViewerStarts();
        // Another program's setting for its own window layer, as a games player may have it,
        // changes nothing.
        std::vector<std::string> environment = environment_;
        environment.push_back("SDL_VIDEODRIVER=wayland");
        ASSERT_TRUE(viewer_.Start(e2e::ViewerCommand(), x_.name(), environment));
        // Wine's first window on a new display can take a while.
        window_ = x_.WaitForWindow(kTitle, e2e::UnderWine().empty() ? 30000 : 120000);
        ASSERT_NE(window_, 0u) << "no window titled \"" << kTitle << "\"";
    }

    /// What a test sets up on its display before the viewer starts.
    virtual void BeforeViewerStarts() {}

    /// Until the window has the keyboard: under a window manager (wine's case) it gets it a
    /// moment after it shows.
    void WaitForKeyboard() {
        for (int i = 0; i < 500 && !HasKeyboard(); ++i) e2e::SleepMs(20);
    }

    /// Whether the X keyboard focus is on the window, inside it, or on the frame around it.
    bool HasKeyboard() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x_.display(), &focus, &revert);
        auto leads_to = [&](Window from, Window to) {
            for (Window w = from; w && w != PointerRoot;) {
                if (w == to) return true;
                Window root, parent;
                Window* children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(x_.display(), w, &root, &parent, &children, &count)) return false;
                if (children) XFree(children);
                if (w == root) return false;
                w = parent;
            }
            return false;
        };
        return leads_to(focus, window_) || leads_to(window_, focus);
    }

    bool ShowsOnlyBackground() const {
        const Pixels middle = x_.Capture(window_, kWidth / 2, kHeight / 2, 1, 1);
        return middle.empty() || middle[0] == 0xD4D0C8u;
    }

    Pixels Capture() const { return x_.Capture(window_, kWidth, kHeight); }

    /// The picture once it has come to rest, stopped on a frame.
    Pixels WaitForStill() {
        auto still = e2e::WaitForStill([this] { return Capture(); });
        if (!still) ADD_FAILURE() << "the picture never came to rest";
        return still.value_or(Pixels{});
    }

    bool KeepsChanging() {
        return e2e::KeepsChanging([this] { return Capture(); });
    }

    bool Do(const std::vector<std::string>& args) { return x_.Xdotool(args); }
    std::string Id() const { return std::to_string(window_); }

    bool EndsCleanly() { return e2e::EndsCleanly(viewer_); }
    /// Asks the window to close, as a window manager's close button does.
    void SendClose();

    std::string screen_ = "1024x768x24";
    std::string window_manager_;  // started with the server, unless the suite names its own
    std::string resources_;  // the X resources (RESOURCE_MANAGER) the viewer starts with
    std::vector<std::string> environment_;  // settings the viewer starts with
    e2e::XServer x_;
    e2e::Process viewer_;
    Window window_ = 0;
};

TEST_F(ViewerTest, OpensTheFixedWindowAndAnimates) {
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(x_.display(), window_, &attrs));
    EXPECT_EQ(attrs.width, kWidth);
    EXPECT_EQ(attrs.height, kHeight);

    // The window manager is told the window cannot be resized: minimum = maximum = client.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x_.display(), window_, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, kWidth);
    EXPECT_EQ(hints.min_height, kHeight);
    EXPECT_EQ(hints.max_width, kWidth);
    EXPECT_EQ(hints.max_height, kHeight);

    // The window can be mapped a moment before its first paint reaches the server.
    Pixels first = Capture();
    for (int i = 0; i < 100 && !first.empty() && first[0] != 0x808080u; ++i) {
        e2e::SleepMs(20);
        first = Capture();
    }
    ASSERT_EQ(first.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(first[0], 0x808080u);                // outer border, top-left
    EXPECT_EQ(first[1 * kWidth + 1], 0x404040u);   // inner border
    EXPECT_EQ(first[100 * kWidth + 511], 0xFFFFFFu);  // outer border, right

    EXPECT_TRUE(KeepsChanging());
    EXPECT_TRUE(viewer_.running());

    // The program's own icon, 64 x 64, is on the window (wine makes its own icon property).
    if (!e2e::UnderWine().empty()) GTEST_SKIP() << "the window icon's size: " << e2e::UnderWine();
    Atom type;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* icon = nullptr;
    ASSERT_EQ(XGetWindowProperty(x_.display(), window_, XInternAtom(x_.display(), "_NET_WM_ICON", False),
                                 0, 2, False, AnyPropertyType, &type, &format, &count, &after, &icon),
              Success);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(icon)[0], 64);
    EXPECT_EQ(reinterpret_cast<long*>(icon)[1], 64);
    XFree(icon);
}

TEST_F(ViewerTest, KeysStopAndStepAndTheScrubModeSteps) {
    ASSERT_TRUE(Do({"key", "space"}));
    const Pixels stopped = WaitForStill();

    ASSERT_TRUE(Do({"key", "asterisk"}));
    const Pixels ahead = WaitForStill();
    EXPECT_NE(ahead, stopped);

    ASSERT_TRUE(Do({"key", "slash"}));
    EXPECT_EQ(WaitForStill(), stopped);

    // Scrub mode: a click, then each move down steps ahead and each move up steps back.
    ASSERT_TRUE(Do({"mousemove", "--window", Id(), "250", "60"}));
    ASSERT_TRUE(Do({"click", "1"}));
    EXPECT_EQ(WaitForStill(), stopped);
    ASSERT_TRUE(Do({"mousemove", "--window", Id(), "250", "140"}));
    EXPECT_EQ(WaitForStill(), ahead);
    ASSERT_TRUE(Do({"mousemove", "--window", Id(), "250", "90"}));
    EXPECT_EQ(WaitForStill(), stopped);

    // A second click leaves scrub mode, back to the stopped state it was entered from.
    e2e::SleepMs(700);  // well past the double-click time
    ASSERT_TRUE(Do({"click", "1"}));
    EXPECT_EQ(WaitForStill(), stopped);

    // "-" runs backward again: the picture moves on.
    ASSERT_TRUE(Do({"key", "minus"}));
    EXPECT_TRUE(KeepsChanging());
    EXPECT_TRUE(viewer_.running());
}

TEST_F(ViewerTest, AQuickClickMoveClickInScrubModeIsTwoClicks) {
    // A click into scrub mode, a move of a few pixels, and a click out again, all within the
    // double-click time: the second press lies outside the double-click's square, so the
    // program leaves scrub mode and plays on rather than quitting.
    ASSERT_TRUE(Do({"mousemove", "--window", Id(), "200", "100", "click", "1", "sleep", "0.15", "mousemove_relative",
                    "5", "0", "sleep", "0.05", "click", "1"}));
    e2e::SleepMs(700);
    EXPECT_TRUE(viewer_.running());
    EXPECT_TRUE(KeepsChanging());
}

/// On a screen large enough for the pointer, dragged far below and right of the picture, to
/// set a pace slow enough to watch every pass.
class SlowPaceTest : public ViewerTest {
  protected:
    SlowPaceTest() { screen_ = "8192x4096x24"; }

    /// Presses the button over the picture, drags to screen position (x, y) and lets go
    /// there: no click, and the pace the last move set stays.
    bool DragPaceTo(int x, int y) {
        return Do({"mousemove", "--window", Id(), "250", "100", "mousedown", "1", "mousemove", std::to_string(x),
                   std::to_string(y), "mouseup", "1"});
    }
    /// The same, then a moment for the viewer to take the drag in.
    bool SetPace(int x, int y) {
        if (!DragPaceTo(x, y)) return false;
        e2e::SleepMs(400);
        return true;
    }

    e2e::Pixels Patch() const {
        using F = e2e::FrameIdentifier;
        return x_.Capture(window_, 2 + F::kX, 2 + F::kY, F::kSize, F::kSize);
    }

    /// The frames seen over `ms`, with `key` typed a third of the way in when given.
    e2e::Watched Watch(int ms, const char* key = nullptr) {
        if (!key) return e2e::Watch([this] { return Patch(); }, frames_, ms);
        return e2e::Watch([this] { return Patch(); }, frames_, ms, [this, key] { Do({"key", key}); }, ms / 3);
    }

    e2e::FrameIdentifier frames_;
};

TEST_F(SlowPaceTest, EveryPassAtASlowPaceSetByThePointerReachesTheScreen) {
    // The pace is X * 50 * Y in picture units: a quarter of the product, passes about four
    // times as quick.
    ASSERT_TRUE(SetPace(8000, 4000));
    const e2e::Watched slow = Watch(2000);
    ASSERT_TRUE(SetPace(4000, 2000));
    const e2e::Watched quick = Watch(2000);
    std::string trace = "slow: ";
    trace += e2e::Show(e2e::Steps(slow.frames));
    trace += "; quick: ";
    trace += e2e::Show(e2e::Steps(quick.frames));
    SCOPED_TRACE(trace);
    ASSERT_GE(slow.frames.size(), 3u) << "the animation should run on at the slow pace";
    EXPECT_GE(quick.frames.size(), 2 * slow.frames.size()) << "the pace should follow X * Y";

    // The starting run moves one frame a pass, and every pass's frame is seen: none skipped.
    for (int step : e2e::Steps(slow.frames)) EXPECT_EQ(step, 1);
    for (int step : e2e::Steps(quick.frames)) EXPECT_EQ(step, 1);

    // "+" jumps two frames at the next pass, then one a pass; "-" the same backward.
    const e2e::Watched plus = Watch(1200, "plus");
    EXPECT_TRUE(e2e::OneJumpBetween(e2e::Steps(plus.frames), plus.before_action, 1, 2, 1))
        << e2e::Show(e2e::Steps(plus.frames));
    const e2e::Watched minus = Watch(1200, "minus");
    EXPECT_TRUE(e2e::OneJumpBetween(e2e::Steps(minus.frames), minus.before_action, 1, -2, -1))
        << e2e::Show(e2e::Steps(minus.frames));

    // A stop key during the backward run stops on the frame on screen: after the key, at most
    // the pass already under way shows its frame, and nothing moves again.
    const e2e::Watched stop = Watch(1500, "space");
    const std::vector<int> steps = e2e::Steps(stop.frames);
    ASSERT_FALSE(stop.frames.empty());
    std::size_t after = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i], -1) << e2e::Show(steps);
        if (i + 1 >= stop.before_action) ++after;
    }
    EXPECT_LE(after, 1u) << e2e::Show(steps);
    EXPECT_TRUE(Watch(600).frames.size() == 1) << "the picture should stay on its frame";
}

TEST_F(SlowPaceTest, TheFirstSlowPassShowsItsFrameAtOnce) {
    // At the starting pace most passes' pictures never reach the screen, which cannot show
    // them all. The drag makes the next pass slow: its frame must be on screen while it
    // counts, not the last one the screen took, so the frame after it is one step on.
    const e2e::Watched seen =
        e2e::Watch([this] { return Patch(); }, frames_, 2500, [this] { DragPaceTo(8000, 4000); }, 300);
    const std::vector<int> steps = e2e::Steps(seen.frames);
    std::size_t first_slow = seen.before_action;
    while (first_slow + 1 < seen.frames.size() && seen.times_ms[first_slow + 1] - seen.times_ms[first_slow] < 100) {
        ++first_slow;
    }
    ASSERT_LT(first_slow + 1, seen.frames.size()) << "no slow pass seen: " << e2e::Show(steps);
    EXPECT_EQ(steps[first_slow], 1) << "frame " << seen.frames[first_slow] << " stayed, then "
                                    << seen.frames[first_slow + 1] << ": " << e2e::Show(steps);
}

TEST_F(ViewerTest, EscapeEndsTheProcess) {
    ASSERT_TRUE(Do({"key", "Escape"}));
    EXPECT_TRUE(EndsCleanly());
}

/// The viewer as it appears, before it has loaded its frames.
class JustShownTest : public ViewerTest {
  protected:
    void SetUp() override {
        StartViewer();
        if (HasFatalFailure()) return;
        WaitForKeyboard();
    }
};

TEST_F(JustShownTest, EscapeTheMomentTheWindowAppearsEndsTheProcess) {
    // Sent straight from here rather than through xdotool, which takes a while to start.
    ASSERT_TRUE(x_.TypeKeysym(XK_Escape));
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(ViewerTest, DoubleClickEndsTheProcess) {
    // Two real button presses at the pointer (not events sent to the window), 60 ms apart.
    ASSERT_TRUE(Do({"mousemove", "--window", Id(), "200", "100"}));
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(ViewerTest, ClosingTheWindowEndsTheProcess) {
    SendClose();
    EXPECT_TRUE(EndsCleanly());
}

void ViewerTest::SendClose() {
    // What a window manager's close button sends.
    Display* d = x_.display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_, False, NoEventMask, &e);
    XFlush(d);
}

/// A Wayland socket named but gone (a shell left over from a Wayland session, reached over
/// `ssh -X`) beside a working X display: the window opens on X and plays.
class LeftOverWaylandTest : public ViewerTest {
  protected:
    void SetUp() override {
        environment_ = {"WAYLAND_DISPLAY=kerrowind-gone", "XDG_RUNTIME_DIR=/tmp"};
        ViewerTest::SetUp();
    }
};

TEST_F(LeftOverWaylandTest, TheWindowOpensOnXAndQuitsOnEscape) {
    ASSERT_TRUE(Do({"key", "Escape"}));
    EXPECT_TRUE(EndsCleanly());
}

/// Reduced motion on X (and on Windows, under wine): the person's setting made before the viewer
/// starts, then changed while it runs. On Linux, KDE's animation speed in kdeglobals, which needs
/// no desktop's services; GNOME's setting is tested on mutter. Under wine, Windows' "Show
/// animations in Windows", set through the system's own call, which tells running programs.
class ReducedMotionTest : public ViewerTest {
  protected:
    void SetUp() override {}

    void StartWith(bool reduced) {
        if (e2e::UnderWine().empty()) {
            char folder[] = "/tmp/kerrowind-config-XXXXXX";
            ASSERT_TRUE(mkdtemp(folder));
            config_ = folder;
            environment_.push_back("XDG_CONFIG_HOME=" + config_);
        }
        reduced_from_start_ = reduced;
        ViewerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(e2e::SetQuickestPace(x_, window_, {0, 0}));
    }

    void BeforeViewerStarts() override { Prefer(reduced_from_start_); }

    ~ReducedMotionTest() override {
        if (!config_.empty()) std::filesystem::remove_all(config_);
    }

    void TearDown() override {
        if (!e2e::UnderWine().empty()) Prefer(false);  // the wine prefix's setting as it was
    }

    /// Asks for reduced motion, or no longer.
    void Prefer(bool reduced) {
        if (!config_.empty()) {
            const std::string file = config_ + "/kdeglobals";
            std::ofstream(file + ".new") << "[KDE]\nAnimationDurationFactor=" << (reduced ? "0" : "1") << "\n";
            std::filesystem::rename(file + ".new", file);
            return;
        }
        std::vector<std::string> argv = e2e::ViewerCommand();
        ASSERT_FALSE(argv.empty());
        // The setter sits beside the Windows build's program; it runs on the viewer's display.
        const std::string program = argv.back();
        argv.back() = program.substr(0, program.rfind('/') + 1) + "kerrowind_set_animations.exe";
        argv.push_back(reduced ? "off" : "on");
        e2e::Process setter;
        ASSERT_TRUE(setter.Start(argv, x_.name(), {}));
        int status = -1;
        ASSERT_TRUE(setter.WaitForExit(60000, &status)) << "the setting was not made";
        setter.Forget();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the setting was not made";
    }

    e2e::Pixels Patch() const {
        using F = e2e::FrameIdentifier;
        return x_.Capture(window_, 2 + F::kX, 2 + F::kY, F::kSize, F::kSize);
    }

    std::string config_;
    bool reduced_from_start_ = false;
};

TEST_F(ReducedMotionTest, AskedForEveryPictureIsTheNextFrameAndAChangeIsFollowed) {
    StartWith(true);
    if (HasFatalFailure()) return;
    const e2e::Look patch = [this] { return Patch(); };
    e2e::ExpectMotion(patch, true, "reduced motion asked for from the start");
    // Wine 8 gives a running program the setting as it first read it: a change made by another
    // program reaches it only when it starts again (Windows gives the new one).
    if (!e2e::UnderWine().empty()) return;
    Prefer(false);
    e2e::ExpectMotion(patch, false, "no longer asked for, while it runs", true);
    Prefer(true);
    e2e::ExpectMotion(patch, true, "asked for again", true);
}

TEST_F(ReducedMotionTest, NotAskedForTheStartingPaceJumps) {
    StartWith(false);
    if (HasFatalFailure()) return;
    e2e::ExpectMotion([this] { return Patch(); }, false, "reduced motion not asked for");
}

/// The viewer under a real window manager, hidden and shown again as a person would: minimised
/// to the window manager's icon, or wholly covered by another window.
class UnseenTest : public ViewerTest {
  protected:
    void SetUp() override {
        window_manager_ = "openbox";
        ViewerTest::SetUp();
    }

    void StopKey() { ASSERT_TRUE(Do({"key", "space"})); }

    /// Until the window manager says the window is minimised (its WM_STATE is Iconic).
    bool WaitForIconic() const {
        Display* d = x_.display();
        const Atom wm_state = XInternAtom(d, "WM_STATE", False);
        for (int i = 0; i < 500; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            bool iconic = false;
            if (XGetWindowProperty(d, window_, wm_state, 0, 2, False, wm_state, &type, &format, &count, &left, &data) ==
                    Success && data) {
                iconic = count >= 1 && *reinterpret_cast<const long*>(data) == IconicState;
                XFree(data);
            }
            if (iconic) return true;
            e2e::SleepMs(20);
        }
        return false;
    }

    void Minimise() {
        ASSERT_TRUE(Do({"windowminimize", Id()}));
        ASSERT_TRUE(WaitForIconic()) << "the window manager never minimised the window";
    }

    void Restore() {
        ASSERT_TRUE(Do({"windowactivate", Id()}));
        for (int i = 0; i < 500 && ShowsOnlyBackground(); ++i) e2e::SleepMs(20);
    }

    /// Covers the whole screen with a window of the test's own, which takes no keyboard, and
    /// waits until the server shows it.
    void Cover() {
        Display* d = x_.display();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x336699;
        cover_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(DisplayWidth(d, 0)),
                               static_cast<unsigned>(DisplayHeight(d, 0)), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(d, cover_);
        XSync(d, False);
        XWindowAttributes shown{};
        for (int i = 0; i < 500 && !(XGetWindowAttributes(d, cover_, &shown) && shown.map_state == IsViewable); ++i) {
            e2e::SleepMs(20);
        }
        ASSERT_EQ(shown.map_state, IsViewable) << "the covering window never showed";
        // The viewer's own pixels are the cover's now.
        const Pixels middle = x_.Capture(DefaultRootWindow(d), 512, 384, 1, 1);
        ASSERT_EQ(middle, Pixels{0x336699u});
    }

    void Uncover() {
        XDestroyWindow(x_.display(), cover_);
        XSync(x_.display(), False);
        cover_ = 0;
    }

    Window cover_ = 0;
};

TEST_F(UnseenTest, MinimisedItRestsAndRestoredItRunsOn) {
    if (e2e::WineMajorVersion() >= 10) {
        GTEST_SKIP() << "wine 10 gives a window restored under openbox no key typed to it (wine 8 does)";
    }
    e2e::CheckRestsWhileHidden(viewer_.pid(), [this] { return Capture(); },
                               {[this] { Minimise(); }, [this] { Restore(); }, [this] { StopKey(); }});
}

TEST_F(UnseenTest, CoveredItRestsAndUncoveredItRunsOn) {
    if (!e2e::UnderWine().empty()) GTEST_SKIP() << "Windows tells a program no window covers it: " << e2e::UnderWine();
    e2e::CheckRestsWhileHidden(viewer_.pid(), [this] { return Capture(); },
                               {[this] { Cover(); }, [this] { Uncover(); }, [this] { StopKey(); }});
}

TEST_F(UnseenTest, AKeyTypedToACoveredWindowStillActs) {
    if (!e2e::UnderWine().empty()) GTEST_SKIP() << "Windows tells a program no window covers it: " << e2e::UnderWine();
    Cover();
    ASSERT_TRUE(e2e::WaitForRest(viewer_.pid())) << "the viewer never came to rest";
    ASSERT_TRUE(HasKeyboard());
    ASSERT_TRUE(Do({"key", "Escape"}));
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(UnseenTest, ClosingAMinimisedWindowEndsTheProcess) {
    Minimise();
    ASSERT_TRUE(e2e::WaitForRest(viewer_.pid())) << "the viewer never came to rest";
    SendClose();
    EXPECT_TRUE(EndsCleanly());
}

/// A desktop at 200 %: its X resources say Xft.dpi 192, as GNOME, KDE and most X desktops
/// set them for that scale.
class DenseDesktopTest : public ViewerTest {
  protected:
    static constexpr int kScale = 2;
    DenseDesktopTest() {
        screen_ = "2048x1536x24";
        resources_ = "Xft.dpi:\t192\n";
    }

    void SetUp() override {
        if (!e2e::UnderWine().empty()) GTEST_SKIP() << "the X desktop's scale is the X11 layer's: " << e2e::UnderWine();
        ViewerTest::SetUp();
    }

    /// The frame the window shows, told from one device pixel of each picture pixel.
    int Frame() const {
        const int width = kWidth * kScale;
        const Pixels all = x_.Capture(window_, width, kHeight * kScale);
        return e2e::EnlargedClient{all, width, kScale}.Frame(frames_);
    }

    /// Device position (x, y) in the window, for xdotool.
    bool MoveTo(int x, int y) { return Do({"mousemove", "--window", Id(), std::to_string(x), std::to_string(y)}); }

    e2e::FrameIdentifier frames_;
};

TEST_F(DenseDesktopTest, TheWindowIsTwiceAsLargeEveryPicturePixelABlockAndThePointerMapsBack) {
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(x_.display(), window_, &attrs));
    EXPECT_EQ(attrs.width, kWidth * kScale);
    EXPECT_EQ(attrs.height, kHeight * kScale);

    ASSERT_TRUE(Do({"key", "space"}));
    WaitForStill();
    const int width = kWidth * kScale, height = kHeight * kScale;
    const Pixels all = x_.Capture(window_, width, height);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(width * height));
    // The sunken border, each of its lines two device pixels wide.
    EXPECT_EQ(all[0], 0x808080u);
    EXPECT_EQ(all[1 * width + 1], 0x808080u);
    EXPECT_EQ(all[2 * width + 2], 0x404040u);
    EXPECT_EQ(all[3 * width + 3], 0x404040u);
    EXPECT_EQ(all[200 * width + width - 1], 0xFFFFFFu);
    EXPECT_EQ(all[200 * width + width - 2], 0xFFFFFFu);
    // Every picture pixel an exact 2 x 2 block of one colour, and the picture a frame.
    EXPECT_EQ((e2e::EnlargedClient{all, width, kScale}.SplitBlocks()), 0);
    const int stopped = Frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame pixel-doubled";

    // Keys act.
    ASSERT_TRUE(Do({"key", "asterisk"}));
    WaitForStill();
    EXPECT_EQ(Frame(), (stopped + 1) % 24);
    ASSERT_TRUE(Do({"key", "slash"}));
    WaitForStill();
    EXPECT_EQ(Frame(), stopped);

    // Scrub mode from a click at the picture's middle. Its first move compares with the Y of
    // no earlier move (0) and steps ahead; then each move up by one device pixel, half a pixel
    // of the window's, is a move up: one frame back each.
    ASSERT_TRUE(MoveTo(kWidth, 300));
    ASSERT_TRUE(Do({"click", "1"}));
    WaitForStill();
    EXPECT_EQ(Frame(), stopped);
    ASSERT_TRUE(MoveTo(kWidth, 301));
    WaitForStill();
    const int scrubbed = Frame();
    EXPECT_EQ(scrubbed, (stopped + 1) % 24);
    for (int up = 1; up <= 8; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(MoveTo(kWidth, 301 - up));
        WaitForStill();
        EXPECT_EQ(Frame(), (scrubbed - up + 48) % 24);
    }
    // A double-click quits.
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

/// A desktop at a scale, told by its X resources, by the program's own setting, or (for the
/// Windows build under wine) by the system's DPI in the registry, which wine reports to every
/// program.
struct ScaledDesktop {
    const char* name;
    double scale;
    const char* resources;
    const char* setting;
    int log_pixels;  // the Windows system DPI; 0 for the X11 layer
};

void PrintTo(const ScaledDesktop& desktop, std::ostream* os) { *os << desktop.name; }

class ScaledDesktopTest : public ViewerTest, public ::testing::WithParamInterface<ScaledDesktop> {
  protected:
    ScaledDesktopTest() {
        screen_ = "2048x1536x24";
        resources_ = GetParam().resources;
        if (*GetParam().setting) environment_.push_back(GetParam().setting);
        width_ = static_cast<int>(std::lround(kWidth * GetParam().scale));
        height_ = static_cast<int>(std::lround(kHeight * GetParam().scale));
    }

    void SetUp() override {
        const bool under_wine = !e2e::UnderWine().empty();
        if (under_wine != (GetParam().log_pixels != 0)) {
            GTEST_SKIP() << (under_wine ? "the X desktop's scale is the X11 layer's" : "the system DPI is Windows'");
        }
        if (GetParam().log_pixels != 96 && e2e::WineMajorVersion() >= 10) {
            GTEST_SKIP() << "wine 10 tells a program aware of each monitor's DPI 96 whatever DPI its registry or the "
                            "X server says (wine 8 tells the registry's)";
        }
        ViewerTest::SetUp();
    }

    void BeforeViewerStarts() override {
        if (GetParam().log_pixels) {
            EXPECT_TRUE(SetLogPixels(GetParam().log_pixels));
        }
    }

    void TearDown() override {
        if (GetParam().log_pixels && !e2e::UnderWine().empty()) {
            viewer_.Stop();  // the viewer gone before the setting goes back
            SetLogPixels(96);
        }
    }

    /// Sets the system DPI in the wine prefix the viewer runs in. On the test's display: a
    /// wine server started without one would serve the viewer's window without one.
    bool SetLogPixels(int dpi) const {
        const std::string command = "DISPLAY=" + x_.name() + " " + e2e::ViewerCommand()[0] +
                                    " reg add \"HKCU\\Control Panel\\Desktop\" /v LogPixels /t REG_DWORD /d " +
                                    std::to_string(dpi) + " /f >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    Pixels All() const { return x_.Capture(window_, width_, height_); }
    int Frame() const {
        const Pixels all = All();
        return e2e::ScaledClient{all, width_, GetParam().scale}.Frame(frames_);
    }
    Pixels WaitForStillAll() {
        auto still = e2e::WaitForStill([this] { return All(); });
        if (!still) ADD_FAILURE() << "the picture never came to rest";
        return still.value_or(Pixels{});
    }
    bool MoveTo(int x, int y) { return Do({"mousemove", "--window", Id(), std::to_string(x), std::to_string(y)}); }

    int width_ = 0, height_ = 0;
    e2e::FrameIdentifier frames_;
};

TEST_P(ScaledDesktopTest, TheWindowHasTheScalesSizeThePictureIsSharpOrSmoothAndThePointerMapsBack) {
    const double scale = GetParam().scale;
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(x_.display(), window_, &attrs));
    EXPECT_EQ(attrs.width, width_);
    EXPECT_EQ(attrs.height, height_);

    ASSERT_TRUE(Do({"key", "space"}));
    const Pixels all = WaitForStillAll();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(width_ * height_));
    // The sunken border at the scale: its outer line at the edge, its inner line where the
    // inside begins, the light right edge at the client's right.
    EXPECT_EQ(all[0], 0x808080u);
    const int inside = static_cast<int>(std::lround(2 * scale));
    EXPECT_EQ(all[(inside - 1) * width_ + inside - 1], 0x404040u);
    EXPECT_EQ(all[200 * width_ + width_ - 1], 0xFFFFFFu);
    // Every picture pixel an exact block at a whole scale; at a fractional one resampled
    // smoothly: hardly a device row or column a copy of its neighbour (nearest neighbour doubles a
    // third of them at 1.5).
    EXPECT_EQ((e2e::ScaledClient{all, width_, scale}.Flaw()), "");
    const int stopped = Frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame at the scale";

    // Keys act.
    ASSERT_TRUE(Do({"key", "asterisk"}));
    WaitForStillAll();
    EXPECT_EQ(Frame(), (stopped + 1) % 24);
    ASSERT_TRUE(Do({"key", "slash"}));
    WaitForStillAll();
    EXPECT_EQ(Frame(), stopped);

    // Scrub mode from a click at the picture's middle; its first move steps ahead, then each
    // move up by one device pixel is a step back.
    const int middle_x = width_ / 2, y = height_ * 3 / 8;
    ASSERT_TRUE(MoveTo(middle_x, y));
    ASSERT_TRUE(Do({"click", "1"}));
    WaitForStillAll();
    EXPECT_EQ(Frame(), stopped);
    ASSERT_TRUE(MoveTo(middle_x, y + 1));
    WaitForStillAll();
    const int scrubbed = Frame();
    EXPECT_EQ(scrubbed, (stopped + 1) % 24);
    for (int up = 1; up <= 6; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(MoveTo(middle_x, y + 1 - up));
        WaitForStillAll();
        EXPECT_EQ(Frame(), (scrubbed - up + 48) % 24);
    }
    // A click leaves scrub mode (stopped, as it was entered), a double-click quits.
    ASSERT_TRUE(Do({"click", "1"}));
    e2e::SleepMs(600);  // past the double-click time
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledDesktopTest,
                         ::testing::Values(ScaledDesktop{"XftDpi144", 1.5, "Xft.dpi:\t144\n", "", 0},
                                           ScaledDesktop{"Setting1_5", 1.5, "", "KERROWIND_SCALE=1.5", 0},
                                           ScaledDesktop{"XftDpi120", 1.25, "Xft.dpi:\t120\n", "", 0},
                                           ScaledDesktop{"XftDpi168", 1.75, "Xft.dpi:\t168\n", "", 0},
                                           ScaledDesktop{"WindowsDpi96", 1, "", "", 96},
                                           ScaledDesktop{"WindowsDpi120", 1.25, "", "", 120},
                                           ScaledDesktop{"WindowsDpi144", 1.5, "", "", 144},
                                           ScaledDesktop{"WindowsDpi192", 2, "", "", 192}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

/// Runs the viewer through the shell with `environment` and returns its exit status and
/// everything it wrote.
std::pair<int, std::string> RunViewer(const std::string& environment) {
    std::string command = "env -u KERROWIND_WINDOW_LAYER -u WAYLAND_DISPLAY " + environment;
    for (const std::string& word : e2e::Program(KERROWIND_EXECUTABLE)) command += " " + word;
    command += " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(StartupTest, WhenNoLayerCanStartItSaysWhyInOneLineAndFails) {
    if (!e2e::UnderWine().empty()) GTEST_SKIP() << "display selection is the Linux program's: " << e2e::UnderWine();
    // No display at all, an X display that is not there, a Wayland compositor that is not
    // there, a layer asked for by name that cannot start or does not exist, and another
    // program's setting, which chooses nothing.
    for (const char* environment :
         {"-u DISPLAY", "DISPLAY=:4093", "-u DISPLAY WAYLAND_DISPLAY=kerrowind-none",
          "-u DISPLAY KERROWIND_WINDOW_LAYER=x11", "DISPLAY=:4093 KERROWIND_WINDOW_LAYER=x11",
          "DISPLAY=:4093 KERROWIND_WINDOW_LAYER=wayland WAYLAND_DISPLAY=kerrowind-none XDG_RUNTIME_DIR=/tmp",
          "DISPLAY=:4093 KERROWIND_WINDOW_LAYER=sdl", "-u DISPLAY SDL_VIDEODRIVER=x11", "DISPLAY=:4093 KERROWIND_SCALE=4", "DISPLAY=:4093 KERROWIND_SCALE=0.5",
          "-u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=kerrowind-none XDG_RUNTIME_DIR=/tmp",
          // Neither an X display nor a compositor that is there: both reasons, in the one line.
          "DISPLAY=:4093 WAYLAND_DISPLAY=kerrowind-none XDG_RUNTIME_DIR=/tmp",
          "DISPLAY=:4093 WAYLAND_DISPLAY=kerrowind-none XDG_RUNTIME_DIR=/tmp KERROWIND_SCALE=4"}) {
        SCOPED_TRACE(environment);
        auto [code, output] = RunViewer(environment);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(output.rfind("kerrowind: ", 0), 0u) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        // The line ends with its reason, never with an empty one after a colon.
        const std::string line = output.substr(0, output.find('\n'));
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.back(), ' ') << output;
        EXPECT_NE(line.back(), ':') << output;
        if (std::string_view(environment) == "DISPLAY=:4093 WAYLAND_DISPLAY=kerrowind-none XDG_RUNTIME_DIR=/tmp") {
            EXPECT_NE(line.find("X display :4093"), std::string::npos) << output;
            EXPECT_NE(line.find("Wayland compositor kerrowind-none"), std::string::npos) << output;
        }
    }
}

}  // namespace
