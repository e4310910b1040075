// The real viewer on KWin at fractional and whole scales: KWin nested in Xvfb, the viewer's window
// found in KWin's output by its sunken border, the operator driving it through KWin's X window
// with xdotool, and what the viewer asked of the compositor read on the wire.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <algorithm>

#include "frame_watch.h"
#include "kwin_session.h"
#include "scale_check.h"
#include "unseen_check.h"
#include "wire_watch.h"

namespace {

constexpr int kWidth = 512, kHeight = 384;

using e2e::Pixels;
using e2e::Point;

/// A scale KWin runs at, and whether as a Plasma session runs it: with its X server, the viewer
/// given both displays and left to choose.
struct ScaleCase {
    double scale;
    bool session;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.scale << (c.session ? " in a session with X" : ""); }

class KWinScaleTest : public ::testing::TestWithParam<ScaleCase> {
  protected:
    void SetUp() override {
        if (!e2e::HasKWin()) GTEST_SKIP() << "KWin is not installed (Debian's kwin-wayland)";
        e2e::IgnoreXErrors();
        scale_ = GetParam().scale;
        std::string err;
        ASSERT_TRUE(kwin_.Start(&err, 1024, 768, scale_, GetParam().session)) << err;
        // Everything the viewer asks of the compositor, and is told, is watched on the way.
        std::vector<std::string> environment = GetParam().session ? kwin_.SessionEnvironment() : kwin_.ClientEnvironment();
        if (!GetParam().session) environment.push_back("KERROWIND_WINDOW_LAYER=wayland");
        e2e::OpenScaledViewer(kwin_, environment, "KWin", wire_, viewer_, &origin_);
    }

    void TearDown() override { viewer_.Stop(); }

    e2e::ScaledViewer Viewer() { return {kwin_.x(), kwin_.output(), *origin_, scale_, wire_, viewer_}; }

    double scale_ = 1;
    e2e::KWinSession kwin_;
    e2e::WireWatch wire_;
    e2e::Process viewer_;
    std::optional<Point> origin_;
};

TEST_P(KWinScaleTest, BuffersAtTheScaleUnderAViewportThePictureSharpOrSmoothAndThePointerMapsBack) {
    e2e::CheckScaledViewer(Viewer());
}

INSTANTIATE_TEST_SUITE_P(Scales, KWinScaleTest,
                         ::testing::Values(ScaleCase{1.5, false}, ScaleCase{1.25, false}, ScaleCase{2.0, false},
                                           ScaleCase{1.25, true}, ScaleCase{1.5, true}, ScaleCase{1.75, true},
                                           ScaleCase{2.0, true}),
                         [](const auto& info) {
                             return "Scale" + std::to_string(static_cast<int>(std::lround(info.param.scale * 100))) +
                                    (info.param.session ? "InASessionWithX" : "");
                         });

// A finger on KWin's touchscreen, put there through KWin's fake input: on the Wayland layer at
// whole and fractional scales, and on the X11 layer through KWin's X server. Positions given to
// KWin are its logical pixels, which are the window's pixels at every scale.
struct TouchCase {
    const char* name;
    bool through_x;
    double scale;
};

void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class KWinTouchTest : public ::testing::TestWithParam<TouchCase> {
  protected:
    void SetUp() override {
        if (!e2e::HasKWin()) GTEST_SKIP() << "KWin is not installed (Debian's kwin-wayland)";
        e2e::IgnoreXErrors();
        scale_ = GetParam().scale;
        std::string err;
        ASSERT_TRUE(kwin_.Start(&err, 1024, 768, scale_, GetParam().through_x)) << err;
        std::vector<std::string> environment = kwin_.ClientEnvironment();
        environment.push_back("KERROWIND_WINDOW_LAYER=wayland");
        if (GetParam().through_x) environment = kwin_.XClientEnvironment();
        ASSERT_TRUE(viewer_.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
        std::optional<Point> origin;
        for (int i = 0; i < 300 && !origin; ++i) {
            origin = kwin_.FindViewerWindow();
            if (!origin) e2e::SleepMs(50);
        }
        ASSERT_TRUE(origin) << "no window with the picture area's border appeared on KWin";
        origin_ = *origin;
        ASSERT_TRUE(touch_.Start(kwin_, KERROWIND_FAKE_TOUCH));
        ASSERT_TRUE(e2e::KeepsChanging([this] { return Picture(); })) << "the animation never started";
    }

    void TearDown() override { viewer_.Stop(); }

    /// The client area as KWin shows it, in device pixels.
    Pixels Picture() const {
        return kwin_.x().Capture(kwin_.output(), origin_.x, origin_.y, static_cast<int>(std::lround(kWidth * scale_)),
                                 static_cast<int>(std::lround(kHeight * scale_)));
    }
    int Frame() const {
        return e2e::ScaledClient{Picture(), static_cast<int>(std::lround(kWidth * scale_)), scale_}.Frame(frames_);
    }
    /// The frame once the picture holds (it rests for half a second); -1 when it does not.
    int HeldFrame() {
        const auto still = e2e::WaitForStill([this] { return Picture(); });
        if (!still) return -1;
        for (int i = 0; i < 3; ++i) {
            e2e::SleepMs(150);
            if (Picture() != *still) return -1;
        }
        return Frame();
    }
    bool Running() { return e2e::KeepsChanging([this] { return Picture(); }); }
    /// A drag from window pixel (x, y) up to (x, y - 40), one move at a time.
    bool DragUp(double x, double y) {
        if (!Down(1, x, y)) return false;
        for (int i = 1; i <= 10; ++i) {
            if (!Move(1, x, y - 4 * i)) return false;
        }
        return touch_.Up(1);
    }

    // Finger `id` at window pixel (x, y) of the client area.
    double X(double x) const { return origin_.x / scale_ + x; }
    double Y(double y) const { return origin_.y / scale_ + y; }
    bool Down(int id, double x, double y) { return touch_.Down(id, X(x), Y(y)); }
    bool Move(int id, double x, double y) { return touch_.Move(id, X(x), Y(y)); }
    bool Tap(double x, double y) { return Down(1, x, y) && touch_.Up(1); }

    double scale_ = 1;
    e2e::KWinSession kwin_;
    e2e::Process viewer_;
    e2e::KWinTouch touch_;
    Point origin_{};
    e2e::FrameIdentifier frames_;
};

TEST_P(KWinTouchTest, TapsClickDragsMoveAndADoubleTapQuits) {
    // Moves in scrub mode stop the run and step; in normal mode they set the pace and the run
    // goes on. So a drag tells which mode the viewer is in, and a click in scrub mode shows once
    // the finger moves.
    const double x = 256, y = 150;
    // Drags in normal mode click nothing: the run goes on through a second one.
    ASSERT_TRUE(DragUp(x + 100, y + 100));
    ASSERT_TRUE(DragUp(x + 100, y + 100));
    EXPECT_TRUE(Running()) << "a drag clicked into scrub mode";

    // A tap: scrub mode, where the run goes on until the pointer moves. A finger that trembles
    // within the slop moves nothing; once beyond it, its move stops the run and each move up
    // after steps one frame back; lifting it clicks nothing.
    ASSERT_TRUE(Tap(x, y));
    ASSERT_TRUE(Down(1, x, y));
    ASSERT_TRUE(Move(1, x, y - 4));
    ASSERT_TRUE(Move(1, x, y - 8));
    EXPECT_TRUE(Running()) << "a tremble within the slop moved the pointer";
    ASSERT_TRUE(Move(1, x, y - 12));
    int expected = HeldFrame();
    ASSERT_GE(expected, 0) << "the tap did not enter scrub mode, or the drag did not move";
    for (int up = 4; up <= 8; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(Move(1, x, y - 4 * up));
        expected = (expected + 23) % 24;
        EXPECT_EQ(HeldFrame(), expected);
    }
    ASSERT_TRUE(touch_.Up(1));
    EXPECT_EQ(HeldFrame(), expected) << "lifting a dragging finger clicked out of scrub mode";

    // A touch the compositor takes back clicks nothing. It lands where the last move was, so it
    // moves nothing either. KWin's X server ends an X program's touches when the compositor
    // takes them, as if lifted: X has no word for a touch taken back.
    if (!GetParam().through_x) {
        ASSERT_TRUE(Down(1, x, y - 32));
        ASSERT_TRUE(touch_.Cancel());
        EXPECT_EQ(HeldFrame(), expected) << "a cancelled touch clicked out of scrub mode";
    }

    // A tap on the picture area's border, a window pixel from the client area's edge, lands
    // there (further down: one step ahead) and clicks nothing; one three pixels in (one more
    // step ahead) clicks out of scrub mode, and the run comes back.
    ASSERT_TRUE(Tap(1, y));
    EXPECT_EQ(HeldFrame(), (expected + 1) % 24) << "a tap on the border clicked out of scrub mode";
    ASSERT_TRUE(Tap(3, y));
    EXPECT_TRUE(Running()) << "a tap did not leave scrub mode";

    // A second finger does nothing while the first is down: one tap, scrub mode, where a drag
    // holds the picture.
    ASSERT_TRUE(Down(1, x, y));
    ASSERT_TRUE(Down(2, x + 150, y + 100));
    ASSERT_TRUE(Move(2, x + 150, y + 10));
    ASSERT_TRUE(touch_.Up(2));
    ASSERT_TRUE(touch_.Up(1));
    ASSERT_TRUE(DragUp(x, y + 100));
    EXPECT_GE(HeldFrame(), 0) << "two fingers did other than one tap";

    // Two taps: the first a click out of scrub mode, the second the double-click that quits.
    e2e::SleepMs(600);  // past the double-click time since the last tap
    ASSERT_TRUE(Tap(x, y));
    ASSERT_TRUE(Tap(x + 20, y + 20));
    EXPECT_TRUE(e2e::EndsCleanly(viewer_)) << "a double tap did not end the program";
}

INSTANTIATE_TEST_SUITE_P(Layers, KWinTouchTest,
                         ::testing::Values(TouchCase{"Wayland", false, 1}, TouchCase{"WaylandScale150", false, 1.5},
                                           TouchCase{"X11", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

/// The viewer on KWin minimised and restored as KDE's own tools do it, through KWin's scripting:
/// KWin sends no frame callback for a minimised window.
TEST(KWinUnseenTest, MinimisedItRestsAndRestoredItRunsOn) {
    if (!e2e::HasKWin()) GTEST_SKIP() << "KWin is not installed (Debian's kwin-wayland)";
    e2e::IgnoreXErrors();
    e2e::KWinSession kwin;
    kwin.EnableScripting();
    std::string err;
    ASSERT_TRUE(kwin.Start(&err, 1024, 768, 1)) << err;
    std::vector<std::string> environment = kwin.ClientEnvironment();
    environment.push_back("KERROWIND_WINDOW_LAYER=wayland");
    e2e::Process viewer;
    ASSERT_TRUE(viewer.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
    std::optional<Point> origin;
    for (int i = 0; i < 300 && !(origin = kwin.FindViewerWindow()); ++i) e2e::SleepMs(50);
    ASSERT_TRUE(origin) << "no window with the picture area's border appeared on KWin";
    kwin.Focus();
    const e2e::Look look = [&] { return kwin.x().Capture(kwin.output(), origin->x, origin->y, kWidth, kHeight); };
    ASSERT_TRUE(e2e::KeepsChanging(look)) << "the animation never started";

    // Hidden and shown as KWin's own script says; seen so from outside when KWin's output shows
    // the window's border, or no longer does.
    auto minimise = [&](bool minimised) {
        // KWin 6 names the windows and the active one anew (windowList, activeWindow); KWin 5
        // had clientList and activeClient. The viewer's window is the one of its process.
        ASSERT_TRUE(kwin.RunScript(
            "(workspace.windowList ? workspace.windowList() : workspace.clientList()).forEach(function (c) {\n"
            "    if (c.pid != " + std::to_string(viewer.pid()) + ") return;\n"
            "    c.minimized = " +
            (minimised ? std::string("true;\n")
                       : std::string("false;\n    if ('activeWindow' in workspace) workspace.activeWindow = c;\n"
                                     "    else workspace.activeClient = c;\n")) +
            "});\n"));
        for (int i = 0; i < 300 && kwin.FindViewerWindow().has_value() == minimised; ++i) e2e::SleepMs(50);
        ASSERT_NE(kwin.FindViewerWindow().has_value(), minimised) << "KWin never " << (minimised ? "hid" : "showed") << " the window";
    };
    e2e::CheckRestsWhileHidden(viewer.pid(), look,
                               {[&] { minimise(true); }, [&] { minimise(false); },
                                [&] { ASSERT_TRUE(kwin.x().Xdotool({"key", "space"})); }});
}

}  // namespace
