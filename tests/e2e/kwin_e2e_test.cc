// The real viewer on KWin at fractional and whole scales: KWin nested in Xvfb, the viewer's window
// found in KWin's output by its sunken border, the operator driving it through KWin's X window
// with xdotool, and what the viewer asked of the compositor read from its protocol log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "frame_watch.h"
#include "kwin_session.h"

namespace {

constexpr int kWidth = 512, kHeight = 384;

using e2e::Pixels;
using e2e::Point;

class KWinScaleTest : public ::testing::TestWithParam<double> {
  protected:
    void SetUp() override {
        if (!e2e::HasKWin()) GTEST_SKIP() << "KWin is not installed (Debian's kwin-wayland)";
        e2e::IgnoreXErrors();
        scale_ = GetParam();
        width_ = static_cast<int>(std::lround(kWidth * scale_));
        height_ = static_cast<int>(std::lround(kHeight * scale_));
        std::string err;
        ASSERT_TRUE(kwin_.Start(&err, 1024, 768, scale_)) << err;
        char log[] = "/tmp/kerrowind-kwin-log-XXXXXX";
        const int fd = mkstemp(log);
        ASSERT_GE(fd, 0);
        close(fd);
        log_ = log;
        // Everything the viewer asks of the compositor, and is told, goes to the log.
        std::vector<std::string> environment = kwin_.ClientEnvironment();
        environment.push_back("WAYLAND_DEBUG=client");
        environment.push_back("KERROWIND_WINDOW_LAYER=wayland");
        ASSERT_TRUE(viewer_.Start({"sh", "-c", "exec \"$0\" 2>\"$1\"", KERROWIND_EXECUTABLE, log_}, "", environment));
        for (int i = 0; i < 300 && !origin_; ++i) {
            origin_ = kwin_.FindViewerWindow();
            if (!origin_) e2e::SleepMs(50);
        }
        ASSERT_TRUE(origin_) << "no window with the picture area's border appeared on KWin";
        kwin_.Focus();
        ASSERT_TRUE(e2e::KeepsChanging([this] { return All(); })) << "the animation never started";
    }

    void TearDown() override {
        viewer_.Stop();
        if (!log_.empty() && !getenv("KEEP_LOG")) unlink(log_.c_str());
    }

    Pixels All() const { return kwin_.x().Capture(kwin_.output(), origin_->x, origin_->y, width_, height_); }
    int Frame() const {
        const Pixels all = All();
        return e2e::ScaledClient{all, width_, scale_}.Frame(frames_);
    }
    Pixels WaitForStill() {
        auto still = e2e::WaitForStill([this] { return All(); });
        if (!still) ADD_FAILURE() << "the picture never came to rest";
        return still.value_or(Pixels{});
    }
    bool Do(const std::vector<std::string>& args) { return kwin_.x().Xdotool(args); }
    /// Moves the pointer to X pixel (x, y) from the client's top-left in KWin's window.
    bool MoveTo(int x, int y) {
        return Do({"mousemove", "--window", std::to_string(kwin_.output()), std::to_string(origin_->x + x),
                   std::to_string(origin_->y + y)});
    }
    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    double scale_ = 1;
    int width_ = 0, height_ = 0;
    e2e::KWinSession kwin_;
    e2e::Process viewer_;
    std::string log_;
    std::optional<Point> origin_;
    e2e::FrameIdentifier frames_;
};

TEST_P(KWinScaleTest, BuffersAtTheScaleUnderAViewportThePictureSharpOrSmoothAndThePointerMapsBack) {
    // Every picture buffer (XRGB, format 1; the cursor's are ARGB, format 0) has the client
    // area's size at the scale from the first on, shown through a viewport at the window's size,
    // with no whole buffer scale.
    const std::string log = Log();
    const std::regex buffer(R"(create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+), \d+, 1\))");
    int buffers = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), buffer); it != std::sregex_iterator(); ++it) {
        ++buffers;
        EXPECT_EQ(std::stoi((*it)[1]), width_);
        EXPECT_EQ(std::stoi((*it)[2]), height_);
    }
    EXPECT_EQ(buffers, 2) << "the buffers were made more than once";
    std::smatch viewport;
    ASSERT_TRUE(std::regex_search(log, viewport, std::regex(R"(get_viewport\(new id (wp_viewport@\d+), (wl_surface@\d+)\))")))
        << "no viewport";
    EXPECT_NE(log.find(viewport[1].str() + ".set_destination(512, 384)"), std::string::npos);
    EXPECT_EQ(log.find(viewport[2].str() + ".set_buffer_scale"), std::string::npos);

    ASSERT_TRUE(Do({"key", "space"}));
    const Pixels all = WaitForStill();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(width_ * height_));
    // Every picture pixel an exact block at a whole scale, smoothly resampled at a fractional one.
    EXPECT_EQ((e2e::ScaledClient{all, width_, scale_}.Flaw()), "");
    const int stopped = Frame();
    ASSERT_GE(stopped, 0) << "the picture is not a frame at the scale";

    // Keys act.
    ASSERT_TRUE(Do({"key", "asterisk"}));
    WaitForStill();
    EXPECT_EQ(Frame(), (stopped + 1) % 24);
    ASSERT_TRUE(Do({"key", "slash"}));
    WaitForStill();
    EXPECT_EQ(Frame(), stopped);

    // Scrub mode from a click at the picture's middle; its first move steps ahead, then moves
    // up step back. KWin's X backend turns the X pointer's moves into its own in whole logical
    // pixels and passes on some one-device-pixel moves as none, so here each move is seen to
    // step back or not at all (the one-device-pixel rule is tested on X, under wine and on
    // weston, where every device pixel reaches the viewer).
    const int x = width_ / 2, y = height_ * 3 / 8;
    ASSERT_TRUE(MoveTo(x, y));
    ASSERT_TRUE(Do({"click", "1"}));
    WaitForStill();
    EXPECT_EQ(Frame(), stopped);
    ASSERT_TRUE(MoveTo(x, y + 4));
    WaitForStill();
    const int scrubbed = Frame();
    EXPECT_EQ(scrubbed, (stopped + 1) % 24);
    int previous = scrubbed, back = 0;
    for (int up = 1; up <= 6; ++up) {
        SCOPED_TRACE(up);
        ASSERT_TRUE(MoveTo(x, y + 4 - 2 * up));
        WaitForStill();
        const int now = Frame();
        EXPECT_TRUE(now == previous || now == (previous + 23) % 24) << previous << " then " << now;
        back += now != previous;
        previous = now;
    }
    EXPECT_GE(back, 3);
    // A click leaves scrub mode, a double-click quits.
    ASSERT_TRUE(Do({"click", "1"}));
    e2e::SleepMs(600);  // past the double-click time
    ASSERT_TRUE(Do({"click", "--repeat", "2", "--delay", "60", "1"}));
    EXPECT_TRUE(e2e::EndsCleanly(viewer_));
}

INSTANTIATE_TEST_SUITE_P(Scales, KWinScaleTest, ::testing::Values(1.5, 1.25, 2.0), [](const auto& info) {
    return "Scale" + std::to_string(static_cast<int>(std::lround(info.param * 100)));
});

}  // namespace
