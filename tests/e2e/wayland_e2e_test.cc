// The real viewer on a Wayland compositor with no X server of its own to use: weston, and labwc
// where the release has it (at scales too), nested in Xvfb. The viewer's window is found in the
// compositor's output by its sunken border; the operator drives it through the compositor's X
// window with xdotool.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "frame_watch.h"
#include "labwc_session.h"
#include "mutter_session.h"
#include "scale_check.h"
#include "unseen_check.h"
#include "wayland_session.h"

namespace {

constexpr int kClientWidth = 512;

using e2e::Pixels;
using e2e::Point;

class WaylandViewerTest : public ::testing::Test {
  protected:
    /// The compositor: weston, or (CompositorViewerTest) labwc.
    virtual std::string Which() const { return "weston"; }
    bool OnLabwc() const { return Which() == "labwc"; }

    void SetUp() override {
        e2e::IgnoreXErrors();
        std::string err;
        if (OnLabwc()) {
            if (!e2e::HasLabwc()) GTEST_SKIP() << "labwc is not installed (Debian 13's labwc)";
            ASSERT_TRUE(labwc_.Start(&err)) << err;
        } else {
            ASSERT_TRUE(weston_.Start(&err, output_width_, output_height_, scale_)) << err;
        }
        const auto environment = OnLabwc() ? labwc_.ClientEnvironment() : weston_.ClientEnvironment();
        ASSERT_TRUE(viewer_.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
        for (int i = 0; i < 300 && !origin_; ++i) {
            origin_ = OnLabwc() ? labwc_.FindViewerWindow() : weston_.FindViewerWindow();
            if (!origin_) e2e::SleepMs(50);
        }
        ASSERT_TRUE(origin_) << "no window with the picture area's border appeared on " << Which();
        X().FocusFollowsPointer();
        // The operator's tests begin once the window plays, as a person's would, and after a
        // click on its title bar makes sure it is the active window, whatever else weston's
        // desktop shell was doing as it came up.
        ASSERT_TRUE(KeepsChanging());
        ASSERT_TRUE(MoveTo(100, -12));
        ASSERT_TRUE(Do({"click", "1"}));
    }


    const e2e::XServer& X() const { return OnLabwc() ? labwc_.x() : weston_.x(); }
    Window Output() const { return OnLabwc() ? labwc_.output() : weston_.output(); }

    /// The picture's right part. The compositors draw the pointer into their output, so the part
    /// read lies right of every place the tests put the pointer on the picture.
    Pixels Capture() const {
        return X().Capture(Output(), origin_->x + 290 * scale_, origin_->y + 20 * scale_, 200 * scale_, 340 * scale_);
    }

    /// The picture once it has come to rest, stopped on a frame.
    Pixels WaitForStill() {
        auto still = e2e::WaitForStill([this] { return Capture(); });
        if (!still) ADD_FAILURE() << "the picture never came to rest";
        return still.value_or(Pixels{});
    }

    bool KeepsChanging() {
        return e2e::KeepsChanging([this] { return Capture(); });
    }

    bool Do(const std::vector<std::string>& args) { return X().Xdotool(args); }
    /// Moves the pointer to client position (x, y) of the viewer's window.
    bool MoveTo(int x, int y) { return MoveToDevicePixel(x * scale_, y * scale_); }
    /// Moves the pointer to X pixel (x, y) from the client's top-left in weston's window: at a
    /// scale of 2, half a pixel of the window's.
    bool MoveToDevicePixel(int x, int y) {
        return Do({"mousemove", "--window", std::to_string(Output()), std::to_string(origin_->x + x),
                   std::to_string(origin_->y + y)});
    }

    bool EndsCleanly() { return e2e::EndsCleanly(viewer_); }

    int output_width_ = e2e::WestonSession::kOutputWidth, output_height_ = e2e::WestonSession::kOutputHeight;
    int scale_ = 1;
    e2e::WestonSession weston_;
    e2e::LabwcSession labwc_;
    e2e::Process viewer_;
    std::optional<Point> origin_;
};

/// The same on each compositor.
class CompositorViewerTest : public WaylandViewerTest, public ::testing::WithParamInterface<std::string> {
  protected:
    std::string Which() const override { return GetParam(); }
};

TEST_P(CompositorViewerTest, OpensWithItsTitleBarAndAnimates) {
    // The title bar above the client area is not the desktop's background: something drew it.
    const Pixels bar = X().Capture(Output(), origin_->x, origin_->y - 20, kClientWidth, 1);
    ASSERT_FALSE(bar.empty());
    EXPECT_GT(std::set<std::uint32_t>(bar.begin(), bar.end()).size(), 1u);
    EXPECT_TRUE(KeepsChanging());
    EXPECT_TRUE(viewer_.running());
}

TEST_P(CompositorViewerTest, KeysStopAndStepAndTheScrubModeSteps) {
    ASSERT_TRUE(MoveTo(600, 300));  // off the window: the pace stays as it started
    ASSERT_TRUE(Do({"key", "space"}));
    const Pixels stopped = WaitForStill();

    ASSERT_TRUE(Do({"key", "asterisk"}));
    const Pixels ahead = WaitForStill();
    EXPECT_NE(ahead, stopped);

    ASSERT_TRUE(Do({"key", "slash"}));
    EXPECT_EQ(WaitForStill(), stopped);

    // Scrub mode: a click, then a move down steps ahead and a move up steps back.
    ASSERT_TRUE(MoveTo(250, 60));
    ASSERT_TRUE(Do({"click", "1"}));
    EXPECT_EQ(WaitForStill(), stopped);
    ASSERT_TRUE(MoveTo(250, 140));
    EXPECT_EQ(WaitForStill(), ahead);
    ASSERT_TRUE(MoveTo(250, 90));
    EXPECT_EQ(WaitForStill(), stopped);

    // The keypad's keys are the main keys: "+" on the keypad runs forward again.
    ASSERT_TRUE(Do({"key", "KP_Add"}));
    EXPECT_TRUE(KeepsChanging());
    EXPECT_TRUE(viewer_.running());
}

TEST_P(CompositorViewerTest, EscapeEndsTheProcess) {
    ASSERT_TRUE(Do({"key", "Escape"}));
    EXPECT_TRUE(EndsCleanly());
}

TEST_P(CompositorViewerTest, DoubleClickEndsTheProcess) {
    ASSERT_TRUE(MoveTo(200, 100));
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

TEST_P(CompositorViewerTest, TheTitleBarsCloseButtonEndsTheProcess) {
    // The close button at the title bar's right end: the window's own (weston leaves the bar to
    // the window), or labwc's.
    ASSERT_TRUE(OnLabwc() ? MoveTo(498, -15) : MoveTo(493, -19));
    ASSERT_TRUE(Do({"click", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorViewerTest, ::testing::Values("weston", "labwc"),
                         [](const auto& info) { return info.param; });

/// labwc with its output at a scale, fractional or whole, set with wlr-randr as a person sets it:
/// labwc tells the viewer its preferred scale with the first configure.
class LabwcScaleTest : public ::testing::TestWithParam<double> {
  protected:
    void SetUp() override {
        if (!e2e::HasLabwc()) GTEST_SKIP() << "labwc is not installed (Debian 13's labwc)";
        if (!e2e::HasWlrRandr()) GTEST_SKIP() << "wlr-randr is not installed";
        e2e::IgnoreXErrors();
        std::string err;
        ASSERT_TRUE(labwc_.Start(&err, false, GetParam())) << err;
        e2e::OpenScaledViewer(labwc_, labwc_.ClientEnvironment(), "labwc", wire_, viewer_, &origin_);
    }

    void TearDown() override { viewer_.Stop(); }

    e2e::ScaledViewer Viewer() { return {labwc_.x(), labwc_.output(), *origin_, GetParam(), wire_, viewer_}; }

    e2e::LabwcSession labwc_;
    e2e::WireWatch wire_;
    e2e::Process viewer_;
    std::optional<Point> origin_;
};

TEST_P(LabwcScaleTest, BuffersAtTheScaleUnderAViewportThePictureSharpOrSmoothAndThePointerMapsBack) {
    e2e::CheckScaledViewer(Viewer());
}

INSTANTIATE_TEST_SUITE_P(Scales, LabwcScaleTest, ::testing::Values(1.5, 2.0), [](const auto& info) {
    return "Scale" + std::to_string(static_cast<int>(std::lround(info.param * 100)));
});

/// An output at a scale of 2, as on a dense screen: weston enlarges whatever a client gives it
/// at a smaller scale with smoothing, so the picture is crisp only if the viewer draws at 2.
class WaylandDenseOutputTest : public WaylandViewerTest {
  protected:
    WaylandDenseOutputTest() { scale_ = 2; }

    /// The client area, in weston's X pixels.
    Pixels Client() const {
        return weston_.x().Capture(weston_.output(), origin_->x, origin_->y, kClientWidth * scale_, 384 * scale_);
    }
    int Frame() const {
        const Pixels all = Client();
        return e2e::EnlargedClient{all, kClientWidth * scale_, scale_}.Frame(frames_);
    }

    e2e::FrameIdentifier frames_;
};

TEST_F(WaylandDenseOutputTest, EveryPicturePixelIsABlockAndHalfPixelMovesUpStepBack) {
    ASSERT_TRUE(MoveTo(600, 300));  // off the window, where weston does not draw it over the picture
    ASSERT_TRUE(Do({"key", "space"}));
    WaitForStill();
    const Pixels all = Client();
    const int width = kClientWidth * scale_;
    ASSERT_EQ(all.size(), static_cast<std::size_t>(width * 384 * scale_));
    // The sunken border, each of its lines two device pixels wide, then every picture pixel an
    // exact 2 x 2 block of one colour.
    EXPECT_EQ(all[0], 0x808080u);
    EXPECT_EQ(all[1 * width + 1], 0x808080u);
    EXPECT_EQ(all[2 * width + 2], 0x404040u);
    EXPECT_EQ(all[3 * width + 3], 0x404040u);
    EXPECT_EQ((e2e::EnlargedClient{all, width, scale_}.SplitBlocks()), 0);
    const int stopped = Frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame pixel-doubled";

    // A click at the picture's middle: scrub mode. A move down by half a pixel of the window's
    // steps ahead; then each move up by half a pixel is a move up, one frame back each.
    ASSERT_TRUE(MoveTo(256, 192));
    ASSERT_TRUE(Do({"click", "1"}));
    WaitForStill();
    EXPECT_EQ(Frame(), stopped);
    ASSERT_TRUE(MoveToDevicePixel(512, 385));
    WaitForStill();
    const int scrubbed = Frame();
    EXPECT_EQ(scrubbed, (stopped + 1) % 24);
    for (int up = 1; up <= 8; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(MoveToDevicePixel(512, 385 - up));
        WaitForStill();
        EXPECT_EQ(Frame(), (scrubbed - up + 48) % 24);
    }
    // Another click there leaves scrub mode: moves step no more.
    ASSERT_TRUE(Do({"click", "1"}));
    ASSERT_TRUE(MoveToDevicePixel(512, 360));
    WaitForStill();
    EXPECT_EQ(Frame(), (scrubbed - 8 + 48) % 24);
    // A double-click quits.
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

/// On an output large enough for the pointer, dragged far below and right of the picture, to set
/// a pace slow enough to watch every pass.
class WaylandSlowPaceTest : public WaylandViewerTest {
  protected:
    WaylandSlowPaceTest() { output_width_ = 6000, output_height_ = 3000; }

    e2e::Watched Watch(int ms, const char* key = nullptr) {
        using F = e2e::FrameIdentifier;
        auto patch = [this] {
            return weston_.x().Capture(weston_.output(), origin_->x + 2 + F::kX, origin_->y + 2 + F::kY, F::kSize,
                                       F::kSize);
        };
        if (!key) return e2e::Watch(patch, frames_, ms);
        return e2e::Watch(patch, frames_, ms, [this, key] { Do({"key", key}); }, ms / 3);
    }

    e2e::FrameIdentifier frames_;
};

TEST_F(WaylandSlowPaceTest, EveryPassAtASlowPaceSetByThePointerReachesTheScreen) {
    // Weston places the window anywhere, in the middle of the output too, where no corner is
    // far enough for a pace much slower than the screen is read: on a quick machine passes
    // then come quicker than the looks. The window's own title bar takes it to the top-left
    // first (weston keeps it below its panel).
    ASSERT_TRUE(MoveTo(100, -12));
    // The move begins once the viewer has seen the press and asked weston for it.
    ASSERT_TRUE(Do({"mousedown", "1"}));
    e2e::SleepMs(300);
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(MoveTo(100 + (10 - origin_->x) * i / 10, -12 + (72 - origin_->y) * i / 10));
        e2e::SleepMs(20);
    }
    // Weston draws the pointer into its output: off the window, so that it hides no border.
    ASSERT_TRUE(Do({"mouseup", "1", "mousemove", "--window", std::to_string(weston_.output()), "2000", "2000"}));
    const Point was = *origin_;
    origin_.reset();
    for (int i = 0; i < 100 && (!origin_ || (origin_->x == was.x && origin_->y == was.y)); ++i) {
        e2e::SleepMs(50);
        origin_ = weston_.FindViewerWindow();
    }
    ASSERT_TRUE(origin_ && origin_->x < 100 && origin_->y < 200) << "the title bar should have moved the window";

    // Press over the picture, drag to the output's far corner in steps, and let go there: both
    // picture units large, the pace slow.
    const int left = origin_->x + 2, top = origin_->y + 2;
    const int to_x = weston_.width() - 1, to_y = weston_.height() - 1;
    ASSERT_TRUE(MoveTo(250, 100));
    std::vector<std::string> drag = {"mousedown", "1"};
    for (int i = 1; i <= 10; ++i) {
        for (const std::string& word :
             {std::string("mousemove"), std::string("--window"), std::to_string(weston_.output()),
              std::to_string(left + 248 + (to_x - left - 248) * i / 10), std::to_string(top + 98 + (to_y - top - 98) * i / 10)}) {
            drag.push_back(word);
        }
    }
    drag.push_back("mouseup");
    drag.push_back("1");
    ASSERT_TRUE(Do(drag));
    e2e::SleepMs(400);
    const e2e::Watched run = Watch(2000);
    ASSERT_GE(run.frames.size(), 3u) << "the animation should run on at the slow pace";
    for (int step : e2e::Steps(run.frames)) EXPECT_EQ(step, 1);

    // "+" jumps two frames at the next pass, then one a pass.
    const e2e::Watched plus = Watch(1500, "plus");
    EXPECT_TRUE(e2e::OneJumpBetween(e2e::Steps(plus.frames), plus.before_action, 1, 2, 1))
        << e2e::Show(e2e::Steps(plus.frames));

    // A stop key during a run started by "+" stops on the frame on screen. The key reaches the
    // viewer through weston's X backend, which can take longer than a pass: a pass or two may
    // end meanwhile, each one step on, and then nothing moves.
    const e2e::Watched stop = Watch(1500, "space");
    std::size_t moves_after = 0;
    const std::vector<int> stop_steps = e2e::Steps(stop.frames);
    for (std::size_t i = 0; i < stop_steps.size(); ++i) {
        EXPECT_EQ(stop_steps[i], 1);
        if (i + 1 >= stop.before_action) ++moves_after;
    }
    EXPECT_LE(moves_after, 2u);
    EXPECT_EQ(Watch(600).frames.size(), 1u) << "the picture should stay on its frame";
}

/// A session whose X display cannot be opened (XWayland gone, or a DISPLAY left over) beside a
/// working compositor: the window opens on the compositor, and nothing is said.
TEST(WaylandFallbackTest, AnXDisplayThatCannotBeOpenedLeavesTheWindowToTheCompositor) {
    e2e::IgnoreXErrors();
    e2e::WestonSession weston;
    std::string err;
    ASSERT_TRUE(weston.Start(&err)) << err;
    const std::string log = e2e::TempFile("kerrowind-fallback-log");
    ASSERT_FALSE(log.empty());
    std::vector<std::string> environment = weston.ClientEnvironment();
    environment.push_back("DISPLAY=:4093");
    e2e::Process viewer;
    ASSERT_TRUE(viewer.Start(e2e::WithStderrTo(log, e2e::Program(KERROWIND_EXECUTABLE)), "", environment));
    std::optional<Point> origin;
    for (int i = 0; i < 300 && !(origin = weston.FindViewerWindow()); ++i) e2e::SleepMs(50);
    EXPECT_TRUE(origin) << "no window with the picture area's border appeared on weston";
    viewer.Stop();
    const std::string output = e2e::ReadFile(log);
    unlink(log.c_str());
    EXPECT_EQ(output, "") << "the fallback said something";
}

/// The viewer on mutter, minimised with GNOME's own key (Super+H) and brought back with Alt+Tab:
/// mutter sends no frame callback for a minimised window.
TEST(MutterUnseenTest, MinimisedItRestsAndBroughtBackItRunsOn) {
    if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
    e2e::IgnoreXErrors();
    e2e::MutterSession mutter;
    std::string err;
    ASSERT_TRUE(mutter.Start(&err)) << err;
    std::vector<std::string> environment = mutter.ClientEnvironment();
    e2e::Process viewer;
    ASSERT_TRUE(viewer.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
    std::optional<Point> origin;
    for (int i = 0; i < 300 && !(origin = mutter.FindViewerWindow()); ++i) e2e::SleepMs(50);
    ASSERT_TRUE(origin) << "no window with the picture area's border appeared on mutter";
    mutter.Focus();
    // The picture's right part, right of the pointer (mutter draws it into its output).
    const e2e::Look look = [&] {
        return mutter.x().Capture(mutter.output(), origin->x + 290, origin->y + 20, 200, 340);
    };
    ASSERT_TRUE(e2e::KeepsChanging(look)) << "the animation never started";
    auto key = [&](const char* keys) { return mutter.x().Xdotool({"key", keys}); };
    // Hidden and shown by mutter's own keys; seen so from outside when mutter's output shows the
    // window's border, or no longer does.
    auto hide_or_show = [&](bool hide) {
        ASSERT_TRUE(key(hide ? "super+h" : "alt+Tab"));
        for (int i = 0; i < 300 && mutter.FindViewerWindow().has_value() == hide; ++i) e2e::SleepMs(50);
        ASSERT_NE(mutter.FindViewerWindow().has_value(), hide) << "mutter never " << (hide ? "hid" : "showed") << " the window";
        // Keys reach the window again once the pointer has moved after the switch, as a
        // person's hand does; it goes back to the middle, where the session put it (so the pace
        // stays the same).
        if (!hide) {
            ASSERT_TRUE(mutter.x().Xdotool({"mousemove", "--window", std::to_string(mutter.output()), "5", "5"}));
            ASSERT_TRUE(mutter.x().Xdotool({"mousemove", "--window", std::to_string(mutter.output()), "400", "300"}));
        }
    };
    e2e::CheckRestsWhileHidden(viewer.pid(), look,
                               {[&] { hide_or_show(true); }, [&] { hide_or_show(false); },
                                [&] { ASSERT_TRUE(key("space")); }});
}

}  // namespace
