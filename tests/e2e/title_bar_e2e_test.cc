// The Wayland window's title bar on the four compositors tested here: weston and mutter (GNOME's)
// leave it to the window, KWin and sway draw it when asked (xdg-decoration). On each, the title
// is set before the first picture is committed, the first screenshot that shows the picture shows
// the title bar with its text (and shows frame 0, where the compositor shows a new window soon
// enough to be caught before the other frames have loaded), and closing the window through the
// compositor ends the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "app/picture_area.h"
#include "frame_watch.h"
#include "kwin_session.h"
#include "mutter_session.h"
#include "sway_session.h"
#include "wayland_session.h"

namespace {

using e2e::Pixels;
using e2e::Point;

using kerrowind::picture_area::kClientHeight;
using kerrowind::picture_area::kClientWidth;

/// One compositor under test, as the test needs it: its whole output as a screenshot, and a way
/// to close the viewer's window as a person would there.
struct Compositor {
    std::function<Pixels()> screenshot;
    int width = 0;  // the screenshot's width
    /// Closes the viewer's window, whose client area is at `client` in the screenshot.
    std::function<bool(Point client)> close;
    bool draws_title_bar = false;  // rather than leaving it to the window
    /// Whether a screenshot can catch frame 0, which stays on screen only while the other frames
    /// load (X captures take a few milliseconds; grim on sway 20 to 35).
    bool catches_frame_0 = true;
};

/// The pixels of `all` (rows `width` long) in the `w` x `h` rectangle at (x, y).
Pixels Crop(const Pixels& all, int width, int x, int y, int w, int h) {
    Pixels out;
    for (int row = y; row < y + h; ++row)
        out.insert(out.end(), all.begin() + row * width + x, all.begin() + row * width + x + w);
    return out;
}

int Luma(std::uint32_t rgb) { return ((rgb >> 16 & 0xff) * 3 + (rgb >> 8 & 0xff) * 6 + (rgb & 0xff)) / 10; }

/// How many pixels of the title bar's band above the client area at `client` stand out sharply from
/// their left neighbour: the edges of the title's letters. A caption's colour, plain or a gradient,
/// and a desktop's change little from one pixel to the next, so a bar with no text, or no bar (the
/// desktop, or nothing drawn yet), has few or none. Letters have them in whichever state the
/// compositor shows the window first: active (light on a dark caption) or not yet (light grey on
/// grey, with less contrast).
int TitleTextEdges(const Pixels& all, int width, Point client) {
    int count = 0;
    for (int y = std::max(0, client.y - 36); y < client.y - 1; ++y) {
        const std::uint32_t* row = all.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = client.x + 16; x < client.x + 400; ++x) count += std::abs(Luma(row[x]) - Luma(row[x - 1])) > 24;
    }
    return count;
}

class TitleBarTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        e2e::IgnoreXErrors();
        const std::string& which = GetParam();
        std::string err;
        std::vector<std::string> argv = e2e::Program(KERROWIND_EXECUTABLE), environment;
        if (which == "weston") {
            ASSERT_TRUE(weston_.Start(&err)) << err;
            ASSERT_TRUE(LeavesTheBarToTheWindow(weston_.x(), weston_.output(), e2e::WestonSession::kOutputWidth,
                                                e2e::WestonSession::kOutputHeight));
            environment = weston_.ClientEnvironment();
        } else if (which == "mutter") {
            if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
            ASSERT_TRUE(mutter_.Start(&err)) << err;
            ASSERT_TRUE(LeavesTheBarToTheWindow(mutter_.x(), mutter_.output(), e2e::MutterSession::kOutputWidth,
                                                e2e::MutterSession::kOutputHeight));
            // Mutter shows a new window at its first repaint after the window has answered its
            // second configure, a tenth of a second and more in, when the frames have loaded.
            compositor_.catches_frame_0 = false;
            environment = mutter_.ClientEnvironment();
        } else if (which == "kwin") {
            if (!e2e::HasKWin()) GTEST_SKIP() << "KWin is not installed (Debian's kwin-wayland)";
            ASSERT_TRUE(kwin_.Start(&err, 1024, 768, 1)) << err;
            compositor_.screenshot = [this] {
                return kwin_.x().Capture(kwin_.output(), 0, 0, kwin_.device_width(), kwin_.device_height());
            };
            compositor_.width = kwin_.device_width();
            // KWin's Breeze title bar has its close button at its right end.
            compositor_.close = [this](Point client) { return ClickInX(kwin_.x(), kwin_.output(), client, 494, -20); };
            compositor_.draws_title_bar = true;
            // A fresh KWin loads its title bars' plugin and fonts with the first window it
            // decorates, and may show the window only once the frames have loaded.
            compositor_.catches_frame_0 = false;
            environment = kwin_.ClientEnvironment();
            log_ = TempLog("/tmp");
        } else {
            ASSERT_TRUE(sway_.Start(&err)) << err;
            compositor_.screenshot = [this] { return sway_.Screenshot(); };
            compositor_.width = e2e::SwaySession::kOutputWidth;
            // Sway's title bars have no buttons: its own command closes the focused window.
            compositor_.close = [this](Point) { return sway_.Command("kill"); };
            compositor_.draws_title_bar = true;
            compositor_.catches_frame_0 = false;
            const std::string executable(KERROWIND_EXECUTABLE);
            argv = e2e::Program(sway_.Copy(executable));
            sway_.Copy(executable.substr(0, executable.rfind('/') + 1) + "kerrowind-wayland.so");
            environment = sway_.ClientEnvironment();
            log_ = TempLog("/tmp");
            if (getuid() == 0) {
                ASSERT_EQ(chown(log_.c_str(), 65534, 65534), 0);
            }
        }
        // The desktop as it is once the compositor's own start (weston fades in) is over.
        ASSERT_TRUE(e2e::WaitForStill(compositor_.screenshot)) << "the compositor's output never came to rest";
        // Everything the viewer asks of the compositor, and is told, goes to the log.
        environment.push_back("WAYLAND_DEBUG=client");
        std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>\"$0\"", log_};
        command.insert(command.end(), argv.begin(), argv.end());
        if (which == "sway") command = sway_.AsUser(command);
        ASSERT_TRUE(viewer_.Start(command, "", environment));
    }

    void TearDown() override {
        viewer_.Stop();
        if (!log_.empty() && !getenv("KEEP_LOG")) unlink(log_.c_str());
    }

    /// A compositor nested in X that leaves the title bar to the window (weston, mutter): its
    /// output read from X, the window closed by its own close button. It draws the pointer into its
    /// output, so the pointer waits in a corner, off the picture.
    bool LeavesTheBarToTheWindow(const e2e::XServer& x, Window output, int width, int height) {
        compositor_.screenshot = [&x, output, width, height] { return x.Capture(output, 0, 0, width, height); };
        compositor_.width = width;
        // The window's own close button, at its title bar's right end.
        compositor_.close = [&x, output](Point client) { return ClickInX(x, output, client, 502, -10); };
        log_ = TempLog("/tmp");
        return x.Xdotool({"mousemove", "--window", std::to_string(output), std::to_string(width - 5), "5"});
    }

    static std::string TempLog(const std::string& folder) {
        std::string name = folder + "/kerrowind-protocol-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) close(fd);
        return name;
    }

    static bool ClickInX(const e2e::XServer& x, Window output, Point client, int dx, int dy) {
        return x.Xdotool({"mousemove", "--window", std::to_string(output), std::to_string(client.x + dx),
                          std::to_string(client.y + dy)}) &&
               x.Xdotool({"click", "1"});
    }

    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    e2e::WestonSession weston_;
    e2e::MutterSession mutter_;
    e2e::KWinSession kwin_;
    e2e::SwaySession sway_;
    Compositor compositor_;
    e2e::Process viewer_;
    std::string log_;
    e2e::FrameIdentifier frames_;
};

TEST_P(TitleBarTest, TheFirstPictureComesWithTheTitleBarAndTheTitleBarClosesTheWindow) {
    // The first screenshot in which the picture shows a frame.
    std::optional<Point> client;
    int frame = -1;
    Pixels first;
    for (int i = 0; i < 3000 && frame < 0; ++i) {
        first = compositor_.screenshot();
        if (!first.empty()) client = e2e::FindClientArea(first, compositor_.width, 1);
        if (client) {
            const Pixels area = Crop(first, compositor_.width, client->x, client->y, kClientWidth, kClientHeight);
            frame = e2e::EnlargedClient{area, kClientWidth, 1}.Frame(frames_);
        }
        if (frame < 0) e2e::SleepMs(2);
    }
    ASSERT_GE(frame, 0) << "the viewer's picture never showed";
    if (compositor_.catches_frame_0) {
        EXPECT_EQ(frame, 0) << "the first picture seen is not frame 0";
    }
    EXPECT_GE(TitleTextEdges(first, compositor_.width, *client), 200)
        << "the first picture on screen came without the title bar's text";

    // The title was set before anything was committed with a picture buffer; where the
    // compositor draws title bars it agreed to draw this one, and the buffers are the client
    // area's size; elsewhere they carry the window's own title bar above it.
    const std::string log = Log();
    const std::size_t title = log.find("xdg_toplevel@");
    const std::size_t set_title = log.find(std::string(".set_title(\"") + kerrowind::kWindowTitle + "\")");
    const std::size_t attach = log.find(".attach(wl_buffer@");
    ASSERT_NE(set_title, std::string::npos) << "the exact title was never set";
    ASSERT_NE(attach, std::string::npos);
    EXPECT_LT(title, set_title);
    EXPECT_LT(set_title, attach) << "the title came after the first picture";
    if (compositor_.draws_title_bar) {
        EXPECT_TRUE(std::regex_search(log, std::regex(R"(zxdg_toplevel_decoration_v1@\d+\.configure\(2\))")))
            << "the compositor was not asked, or did not agree, to draw the title bar";
        EXPECT_NE(log.find(", 512, 384, 2048, 1)"), std::string::npos) << "no buffer the client area's size";
    } else {
        EXPECT_EQ(log.find("zxdg_toplevel_decoration_v1"), std::string::npos);
        EXPECT_NE(log.find(", 512, 404, 2048, 1)"), std::string::npos) << "no buffer with the title bar above";
    }

    // The animation runs on; closing the window ends the program.
    ASSERT_TRUE(compositor_.close(*client));
    EXPECT_TRUE(e2e::EndsCleanly(viewer_));
}

INSTANTIATE_TEST_SUITE_P(Compositors, TitleBarTest, ::testing::Values("weston", "mutter", "kwin", "sway"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
