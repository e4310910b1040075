// The real viewer on a Wayland compositor with no X server of its own to use: weston, nested in
// Xvfb. The viewer's window is found in weston's output by its sunken border; the operator
// drives it through weston's X window with xdotool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <set>

#include "wayland_session.h"

namespace {

constexpr int kClientWidth = 512;

using e2e::Pixels;
using e2e::Point;

class WaylandViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        e2e::IgnoreXErrors();
        std::string err;
        ASSERT_TRUE(weston_.Start(&err)) << err;
        ASSERT_TRUE(viewer_.Start({KERROWIND_EXECUTABLE}, "", weston_.ClientEnvironment()));
        for (int i = 0; i < 300 && !origin_; ++i) {
            origin_ = weston_.FindViewerWindow();
            if (!origin_) e2e::SleepMs(50);
        }
        ASSERT_TRUE(origin_) << "no window with the picture area's border appeared on weston";
        weston_.Focus();
        // The operator's tests begin once the window plays, as a person's would, and after a
        // click on its title bar makes sure it is the active window, whatever else weston's
        // desktop shell was doing as it came up.
        ASSERT_TRUE(KeepsChanging());
        ASSERT_TRUE(MoveTo(100, -12));
        ASSERT_TRUE(Do({"click", "1"}));
    }


    /// The picture's right part. Weston draws the pointer into its output, so the part read
    /// lies right of every place the tests put the pointer on the picture.
    Pixels Capture() const {
        return weston_.x().Capture(weston_.output(), origin_->x + 290, origin_->y + 20, 200, 340);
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

    bool Do(const std::vector<std::string>& args) { return weston_.x().Xdotool(args); }
    /// Moves the pointer to client position (x, y) of the viewer's window.
    bool MoveTo(int x, int y) {
        return Do({"mousemove", "--window", std::to_string(weston_.output()), std::to_string(origin_->x + x),
                   std::to_string(origin_->y + y)});
    }

    bool EndsCleanly() { return e2e::EndsCleanly(viewer_); }

    e2e::WestonSession weston_;
    e2e::Process viewer_;
    std::optional<Point> origin_;
};

TEST_F(WaylandViewerTest, OpensWithItsTitleBarAndAnimates) {
    // The title bar above the client area is not the desktop's background: something drew it.
    const Pixels bar = weston_.x().Capture(weston_.output(), origin_->x, origin_->y - 20, kClientWidth, 1);
    ASSERT_FALSE(bar.empty());
    EXPECT_GT(std::set<std::uint32_t>(bar.begin(), bar.end()).size(), 1u);
    EXPECT_TRUE(KeepsChanging());
    EXPECT_TRUE(viewer_.running());
}

TEST_F(WaylandViewerTest, KeysStopAndStepAndTheScrubModeSteps) {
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

TEST_F(WaylandViewerTest, EscapeEndsTheProcess) {
    ASSERT_TRUE(Do({"key", "Escape"}));
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(WaylandViewerTest, DoubleClickEndsTheProcess) {
    ASSERT_TRUE(MoveTo(200, 100));
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

TEST_F(WaylandViewerTest, TheTitleBarsCloseButtonEndsTheProcess) {
    // libdecor's close button sits at the title bar's right end.
    ASSERT_TRUE(MoveTo(kClientWidth - 16, -12));
    ASSERT_TRUE(Do({"click", "1"}));
    EXPECT_TRUE(EndsCleanly());
}

}  // namespace
