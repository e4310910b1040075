// The Wayland window's title bar on the compositors tested here: weston and mutter (GNOME's)
// leave it to the window; KWin, sway and labwc (where the release has it) draw it when asked
// (xdg-decoration). On each, the title is set before the first picture is committed, the first
// screenshot that shows the picture shows the title bar with its text (and shows frame 0, where
// the compositor shows a new window soon enough to be caught before the other frames have
// loaded), and closing the window through the compositor ends the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <memory>
#include <algorithm>

#include "app/picture_area.h"
#include "frame_watch.h"
#include "kwin_session.h"
#include "labwc_session.h"
#include "mutter_session.h"
#include "sway_session.h"
#include "wayland_session.h"
#include "wire_watch.h"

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
        } else if (which == "labwc") {
            if (!e2e::HasLabwc()) GTEST_SKIP() << "labwc is not installed (Debian 13's labwc)";
            ASSERT_TRUE(labwc_.Start(&err)) << err;
            compositor_.screenshot = [this] {
                return labwc_.x().Capture(labwc_.output(), 0, 0, e2e::LabwcSession::kOutputWidth,
                                          e2e::LabwcSession::kOutputHeight);
            };
            compositor_.width = e2e::LabwcSession::kOutputWidth;
            // labwc's title bar has its close button at its right end.
            compositor_.close = [this](Point client) { return ClickInX(labwc_.x(), labwc_.output(), client, 498, -15); };
            compositor_.draws_title_bar = true;
            compositor_.catches_frame_0 = false;
            environment = labwc_.ClientEnvironment();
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
        }
        // The desktop as it is once the compositor's own start (weston fades in) is over.
        ASSERT_TRUE(e2e::WaitForStill(compositor_.screenshot)) << "the compositor's output never came to rest";
        // Everything the viewer asks of the compositor, and is told, is watched on the way.
        ASSERT_TRUE(wire_.Between(&environment, &err)) << err;
        std::vector<std::string> command = argv;
        if (which == "sway") command = sway_.AsUser(command);
        ASSERT_TRUE(viewer_.Start(command, "", environment));
    }

    void TearDown() override {
        viewer_.Stop();
    }

    /// A compositor nested in X that leaves the title bar to the window (weston, mutter): its
    /// output read from X, the window closed by its own close button. It draws the pointer into its
    /// output, so the pointer waits in a corner, off the picture.
    bool LeavesTheBarToTheWindow(const e2e::XServer& x, Window output, int width, int height) {
        compositor_.screenshot = [&x, output, width, height] { return x.Capture(output, 0, 0, width, height); };
        compositor_.width = width;
        // The window's own close button, at its title bar's right end.
        compositor_.close = [&x, output](Point client) { return ClickInX(x, output, client, 493, -19); };
        return x.Xdotool({"mousemove", "--window", std::to_string(output), std::to_string(width - 5), "5"});
    }

    static bool ClickInX(const e2e::XServer& x, Window output, Point client, int dx, int dy) {
        return x.Xdotool({"mousemove", "--window", std::to_string(output), std::to_string(client.x + dx),
                          std::to_string(client.y + dy)}) &&
               x.Xdotool({"click", "1"});
    }

    e2e::WestonSession weston_;
    e2e::MutterSession mutter_;
    e2e::KWinSession kwin_;
    e2e::SwaySession sway_;
    e2e::LabwcSession labwc_;
    Compositor compositor_;
    e2e::WireWatch wire_;
    e2e::Process viewer_;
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
    const std::vector<e2e::WireMessage> said = wire_.Messages();
    const auto first_of = [&](const std::function<bool(const e2e::WireMessage&)>& which) {
        return std::find_if(said.begin(), said.end(), which) - said.begin();
    };
    const auto toplevel = first_of([](const e2e::WireMessage& m) { return m.new_interface == "xdg_toplevel"; });
    const auto set_title = first_of([](const e2e::WireMessage& m) {
        return m.name == "set_title" && m.interface == "xdg_toplevel" && m.strings == std::vector<std::string>{kerrowind::kWindowTitle};
    });
    const auto attach = first_of([](const e2e::WireMessage& m) {
        return m.interface == "wl_surface" && m.name == "attach" && !m.numbers.empty() && m.numbers[0] != 0;
    });
    const auto none = static_cast<std::ptrdiff_t>(said.size());
    ASSERT_NE(set_title, none) << "the exact title was never set";
    ASSERT_NE(attach, none) << "no picture was attached";
    EXPECT_LT(toplevel, set_title);
    EXPECT_LT(set_title, attach) << "the title came after the first picture";
    // A picture buffer: (id, offset, width, height, stride, format).
    const auto buffer = [&](std::int64_t height, std::int64_t format) {
        for (const e2e::WireMessage& m : e2e::Named(said, "wl_shm_pool", "create_buffer")) {
            if (m.numbers.size() == 6 && m.numbers[2] == 512 && m.numbers[3] == height && m.numbers[4] == 2048 &&
                m.numbers[5] == format) {
                return true;
            }
        }
        return false;
    };
    const auto decorations = e2e::Named(said, "zxdg_toplevel_decoration_v1", "configure");
    if (compositor_.draws_title_bar) {
        EXPECT_TRUE(std::any_of(decorations.begin(), decorations.end(),
                                [](const e2e::WireMessage& m) { return m.numbers == std::vector<std::int64_t>{2}; }))
            << "the compositor was not asked, or did not agree, to draw the title bar";
        EXPECT_TRUE(buffer(384, 1)) << "no buffer the client area's size";
    } else {
        EXPECT_TRUE(std::none_of(said.begin(), said.end(), [](const e2e::WireMessage& m) {
            return m.new_interface == "zxdg_toplevel_decoration_v1";
        })) << "the window asked for the compositor's title bar where there is none";
        // ARGB (format 0): the bar's round corners let the desktop show through. The bar is 37
        // or 39 px high, as the GNOME of the day draws its frames.
        EXPECT_TRUE(buffer(384 + 37, 0) || buffer(384 + 39, 0)) << "no buffer with the title bar above";
    }

    // The animation runs on; closing the window ends the program.
    ASSERT_TRUE(compositor_.close(*client));
    EXPECT_TRUE(e2e::EndsCleanly(viewer_));
}

/// A title bar as seen on a compositor's output: how high it is above the client area, its colour
/// in the middle of its height clear of the title and the buttons, and its title's (the pixel of
/// the title's room most unlike the bar).
struct SeenBar {
    int height = 0;
    std::uint32_t colour = 0, title = 0;
};

int Distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
    return d;
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffff);
    return text;
}

/// The bar above the client area at `client` in `all` (rows `width` long); the desktop lies
/// above it.
SeenBar MeasureBar(const Pixels& all, int width, Point client) {
    auto at = [&](int x, int y) { return all[static_cast<std::size_t>(y) * width + x] & 0xffffff; };
    SeenBar bar;
    // Up the column between the close button and the round corner, from the client area to the
    // desktop (as seen beside the bar: a window may be placed at the output's top edge).
    const int column = client.x + kClientWidth - 6;
    const std::uint32_t desktop = at(std::min(width - 1, client.x + kClientWidth + 30), std::max(0, client.y - 20));
    int top = client.y;
    while (top > 0 && Distance(at(column, top - 1), desktop) > 24) --top;
    bar.height = client.y - top;
    bar.colour = at(column, top + bar.height / 2);
    int most = -1;
    for (int y = top + 2; y < client.y - 2; ++y) {
        for (int x = client.x + 4; x < client.x + 470; ++x) {
            if (Distance(at(x, y), bar.colour) > most) most = Distance(at(x, y), bar.colour), bar.title = at(x, y);
        }
    }
    return bar;
}

/// GNOME's frame round an X window and the viewer's own bar, on the same mutter, in the light
/// style and the dark: the bar's height, colour and title alike; the own bar follows the style
/// as the setting changes while it runs. `portal`: the style comes from the settings portal (as
/// on a GNOME desktop), else from GNOME's own setting, read by the viewer itself.
void CompareWithGnomesFrame(bool portal) {
    e2e::IgnoreXErrors();
    e2e::MutterSession mutter;
    e2e::MutterSession::Options options;
    options.with_x = true;
    options.portal = portal;
    std::string err;
    ASSERT_TRUE(mutter.Start(&err, options)) << err;
    std::vector<std::string> environment = mutter.SessionEnvironment();
    // Without the portal, the viewer reads the session's settings where mutter does.
    if (!portal) environment.insert(environment.end(), {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + mutter.runtime_dir()});
    const auto screenshot = [&] {
        return mutter.x().Capture(mutter.output(), 0, 0, e2e::MutterSession::kOutputWidth, e2e::MutterSession::kOutputHeight);
    };
    // Mutter's pointer off the window, in a corner of its output.
    ASSERT_TRUE(mutter.x().Xdotool({"mousemove", "--window", std::to_string(mutter.output()), "795", "595"}));
    // The bar on mutter's output, looked at until `until` holds of it (or some seconds pass).
    auto watch = [&](const std::function<bool(const SeenBar&)>& until) {
        SeenBar bar;
        for (int i = 0; i < 400; ++i) {
            const Pixels all = screenshot();
            if (auto client = e2e::FindClientArea(all, e2e::MutterSession::kOutputWidth, 1)) {
                bar = MeasureBar(all, e2e::MutterSession::kOutputWidth, *client);
                if (bar.height > 10 && until(bar)) break;
            }
            e2e::SleepMs(50);
        }
        return bar;
    };
    auto start = [&](e2e::Process* viewer, const std::vector<std::string>& extra) {
        std::vector<std::string> env = environment;
        env.insert(env.end(), extra.begin(), extra.end());
        return viewer->Start(e2e::Program(KERROWIND_EXECUTABLE), "", env);
    };
    // The bar of a viewer started with `extra` in its environment, once `until` holds of it.
    auto seen = [&](const std::vector<std::string>& extra, const std::function<bool(const SeenBar&)>& until) {
        e2e::Process viewer;
        EXPECT_TRUE(start(&viewer, extra));
        const SeenBar bar = watch(until);
        viewer.Stop();
        for (int i = 0; i < 100 && e2e::FindClientArea(screenshot(), e2e::MutterSession::kOutputWidth, 1); ++i) e2e::SleepMs(50);
        return bar;
    };
    const auto light = [](const SeenBar& b) { return Luma(b.colour) > 128; };
    const auto dark = [](const SeenBar& b) { return Luma(b.colour) < 128; };

    const SeenBar gnome_light = seen({"KERROWIND_WINDOW_LAYER=x11"}, light);
    const SeenBar own_light = seen({}, light);
    ASSERT_TRUE(mutter.SetColorScheme("prefer-dark"));
    const SeenBar gnome_dark = seen({"KERROWIND_WINDOW_LAYER=x11"}, dark);
    // The own bar starts dark now; then follows the setting back to light while it runs.
    e2e::Process viewer;
    ASSERT_TRUE(start(&viewer, {}));
    const SeenBar own_dark = watch(dark);
    ASSERT_TRUE(mutter.SetColorScheme("default"));
    const SeenBar own_light_again = watch(light);
    viewer.Stop();
    for (const auto& [name, gnome, own] : {std::tuple{"light", gnome_light, own_light}, std::tuple{"dark", gnome_dark, own_dark}}) {
        SCOPED_TRACE(name);
        std::printf("%s: GNOME's frame %d px, bar %s, title %s; the own bar %d px, bar %s, title %s\n", name,
                    gnome.height, Hex(gnome.colour).c_str(), Hex(gnome.title).c_str(), own.height,
                    Hex(own.colour).c_str(), Hex(own.title).c_str());
        EXPECT_NEAR(own.height, gnome.height, 2);
        EXPECT_LE(Distance(own.colour, gnome.colour), 8) << Hex(own.colour) << " against " << Hex(gnome.colour);
        EXPECT_LE(Distance(own.title, gnome.title), 48) << Hex(own.title) << " against " << Hex(gnome.title);
    }
    EXPECT_TRUE(dark(own_dark)) << "the own bar did not start dark: " << Hex(own_dark.colour);
    EXPECT_TRUE(light(own_light_again)) << "the own bar did not turn light as the setting changed: "
                                        << Hex(own_light_again.colour);
    EXPECT_LE(Distance(own_light_again.colour, own_light.colour), 2);
}

TEST(GnomeFrameTest, TheOwnBarIsGnomesInLightAndDarkAsThePortalSaysAndFollowsIt) {
    if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
    if (access("/usr/libexec/xdg-desktop-portal-gtk", X_OK) != 0) {
        GTEST_SKIP() << "the settings portal is not installed (Debian's xdg-desktop-portal-gtk)";
    }
    CompareWithGnomesFrame(true);
}

TEST(GnomeFrameTest, WithoutAPortalTheOwnBarFollowsGnomesOwnSetting) {
    if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
    CompareWithGnomesFrame(false);
}

/// The own bar's buttons as GNOME's button-layout names them, on mutter: close alone by default;
/// minimise beside it once the layout names it (followed while the viewer runs), and a click on
/// it minimises the window. `portal`: the layout comes through the settings portal, else through
/// GNOME's own setting, read by the viewer itself.
void ButtonsAsTheLayoutSays(bool portal) {
    e2e::IgnoreXErrors();
    e2e::MutterSession mutter;
    e2e::MutterSession::Options options;
    options.portal = portal;
    std::string err;
    ASSERT_TRUE(mutter.Start(&err, options)) << err;
    std::vector<std::string> environment = mutter.ClientEnvironment();
    if (!portal) environment.insert(environment.end(), {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + mutter.runtime_dir()});
    const Window output = mutter.output();
    ASSERT_TRUE(mutter.x().Xdotool({"mousemove", "--window", std::to_string(output), "795", "595"}));
    e2e::Process viewer;
    ASSERT_TRUE(viewer.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
    std::optional<Point> client;
    for (int i = 0; i < 300 && !(client = mutter.FindViewerWindow()); ++i) e2e::SleepMs(50);
    ASSERT_TRUE(client) << "no window with the picture area's border appeared on mutter";
    // The bar's own height, measured (37 or 39 px, as the GNOME it runs under has it).
    const auto screenshot = [&] {
        return mutter.x().Capture(output, 0, 0, e2e::MutterSession::kOutputWidth, e2e::MutterSession::kOutputHeight);
    };
    const int bar_height = MeasureBar(screenshot(), e2e::MutterSession::kOutputWidth, *client).height;
    ASSERT_GE(bar_height, 30);
    const int bar_top = client->y - bar_height;
    // The minimise button's glyph where it shows: a bar 8 px wide and 2 high in the title's
    // colour along the bottom of the 8 px box in the button's middle, nothing above it in the box.
    const auto shows_minimise = [&] {
        const Pixels all = screenshot();
        const auto text = [&](int x, int y) {
            return Distance(all[static_cast<std::size_t>(y) * e2e::MutterSession::kOutputWidth + x], 0x2e3436) < 40;
        };
        const int glyph_x = client->x + 445 + 8, glyph_y = bar_top + (bar_height - 24) / 2 + 8;
        bool shows = true;
        for (int x = glyph_x; x < glyph_x + 8; ++x) {
            shows = shows && text(x, glyph_y + 6) && text(x, glyph_y + 7);
            for (int y = glyph_y; y < glyph_y + 4; ++y) shows = shows && !text(x, y);
        }
        return shows;
    };
    EXPECT_FALSE(shows_minimise()) << "a minimise button under GNOME's default layout";
    ASSERT_TRUE(mutter.SetButtonLayout("appmenu:minimize,close"));
    bool shown = false;
    for (int i = 0; i < 200 && !(shown = shows_minimise()); ++i) e2e::SleepMs(50);
    EXPECT_TRUE(shown) << "no minimise button showed once the layout named it";
    // Clicked: the window goes from the screen, and the program runs on.
    ASSERT_TRUE(mutter.x().Xdotool({"mousemove", "--window", std::to_string(output), std::to_string(client->x + 457),
                                    std::to_string(bar_top + bar_height / 2)}));
    ASSERT_TRUE(mutter.x().Xdotool({"click", "1"}));
    bool gone = false;
    for (int i = 0; i < 200 && !(gone = !mutter.FindViewerWindow()); ++i) e2e::SleepMs(50);
    EXPECT_TRUE(gone) << "the minimise button did not minimise the window";
    EXPECT_TRUE(viewer.running()) << "minimising ended the program";
}

TEST(GnomeButtonsTest, TheLayoutsButtonsShowAsThePortalSaysAndMinimiseMinimises) {
    if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
    if (access("/usr/libexec/xdg-desktop-portal-gtk", X_OK) != 0) {
        GTEST_SKIP() << "the settings portal is not installed (Debian's xdg-desktop-portal-gtk)";
    }
    ButtonsAsTheLayoutSays(true);
}

TEST(GnomeButtonsTest, WithoutAPortalTheButtonsFollowGnomesOwnSetting) {
    if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
    ButtonsAsTheLayoutSays(false);
}

TEST(GnomeFrameTest, WestonGetsTheSameBarLightWithoutASessionBus) {
    e2e::IgnoreXErrors();
    e2e::WestonSession weston;
    std::string err;
    ASSERT_TRUE(weston.Start(&err)) << err;
    std::vector<std::string> environment = weston.ClientEnvironment();
    environment.push_back("-DBUS_SESSION_BUS_ADDRESS");
    e2e::Process viewer;
    ASSERT_TRUE(viewer.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
    ASSERT_TRUE(weston.x().Xdotool({"mousemove", "--window", std::to_string(weston.output()), "795", "595"}));
    SeenBar bar;
    for (int i = 0; i < 400 && bar.height < 30; ++i) {
        const Pixels all = weston.x().Capture(weston.output(), 0, 0, e2e::WestonSession::kOutputWidth,
                                              e2e::WestonSession::kOutputHeight);
        if (auto client = e2e::FindClientArea(all, e2e::WestonSession::kOutputWidth, 1)) {
            bar = MeasureBar(all, e2e::WestonSession::kOutputWidth, *client);
        }
        if (bar.height < 30) e2e::SleepMs(50);
    }
    std::printf("weston: the own bar %d px, bar %s, title %s\n", bar.height, Hex(bar.colour).c_str(), Hex(bar.title).c_str());
    // What it is on mutter in the light style (GNOME's frame there: 37 px, #dddad6, #2e3436).
    EXPECT_NEAR(bar.height, 37, 1);
    EXPECT_LE(Distance(bar.colour, 0xdddad6), 8) << Hex(bar.colour);
    EXPECT_LE(Distance(bar.title, 0x2e3436), 48) << Hex(bar.title);
}

/// A settings portal that answers badly (tests/e2e/fake_portal.cc), on a session bus of the
/// test's own: the viewer on weston, whose bar it draws itself, keeps running and animating, its
/// bar light where no good answer came, or in the style of the last good one (dark, after a
/// storm of changes); and where the bus itself goes away mid-call, it runs on.
class BadPortalTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadPortalTest, TheViewerRunsOnInTheLightStyleOrTheLastGoodAnswers) {
    const std::string mode = GetParam();
    e2e::IgnoreXErrors();
    e2e::WestonSession weston;
    std::string err;
    ASSERT_TRUE(weston.Start(&err)) << err;
    char folder[] = "/tmp/kerrowind-bad-portal-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string dir = folder, address = "unix:path=" + dir + "/bus";
    std::ofstream(dir + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        << "<busconfig><type>session</type><listen>" << address << "</listen><auth>EXTERNAL</auth>"
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    e2e::Process bus, portal, viewer;
    ASSERT_TRUE(bus.Start({"dbus-daemon", "--config-file=" + dir + "/bus.conf", "--nofork"}, "", {}));
    for (int i = 0; i < 250 && !std::filesystem::exists(dir + "/bus"); ++i) e2e::SleepMs(20);
    std::vector<std::string> fake = e2e::Program(KERROWIND_FAKE_PORTAL);
    fake.insert(fake.end(), {mode, dir + "/ready"});
    ASSERT_TRUE(portal.Start(fake, "", {"DBUS_SESSION_BUS_ADDRESS=" + address}));
    for (int i = 0; i < 250 && !std::filesystem::exists(dir + "/ready"); ++i) e2e::SleepMs(20);
    ASSERT_TRUE(std::filesystem::exists(dir + "/ready")) << "the fake portal did not come up";
    std::vector<std::string> environment = weston.ClientEnvironment();
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    ASSERT_TRUE(viewer.Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
    ASSERT_TRUE(weston.x().Xdotool({"mousemove", "--window", std::to_string(weston.output()), "795", "595"}));
    const auto screenshot = [&] {
        return weston.x().Capture(weston.output(), 0, 0, e2e::WestonSession::kOutputWidth,
                                  e2e::WestonSession::kOutputHeight);
    };
    const bool dark_expected = mode == "storm";
    SeenBar bar;
    std::optional<Point> client;
    for (int i = 0; i < 400; ++i) {
        const Pixels all = screenshot();
        if ((client = e2e::FindClientArea(all, e2e::WestonSession::kOutputWidth, 1))) {
            bar = MeasureBar(all, e2e::WestonSession::kOutputWidth, *client);
            if (bar.height >= 30 && (Luma(bar.colour) < 128) == dark_expected) break;
        }
        e2e::SleepMs(50);
    }
    ASSERT_TRUE(client) << "no window with the picture area's border appeared on weston";
    if (mode == "storm") {
        // Once the storm is over, the bar settles on its last answer.
        for (int i = 0; i < 400 && !std::filesystem::exists(dir + "/ready.stormed"); ++i) e2e::SleepMs(50);
        ASSERT_TRUE(std::filesystem::exists(dir + "/ready.stormed")) << "the storm never ended";
        for (int i = 0; i < 400; ++i) {
            bar = MeasureBar(screenshot(), e2e::WestonSession::kOutputWidth, *client);
            if (Luma(bar.colour) < 128) break;
            e2e::SleepMs(50);
        }
    }
    EXPECT_EQ(Luma(bar.colour) < 128, dark_expected) << "the bar is " << Hex(bar.colour);
    if (mode == "silent") bus.Stop();  // the bus goes while the viewer's call awaits its answer
    const e2e::Look picture = [&] {
        return weston.x().Capture(weston.output(), client->x + 100, client->y + 100, 300, 200);
    };
    EXPECT_TRUE(e2e::KeepsChanging(picture)) << "the animation stopped";
    EXPECT_TRUE(viewer.running());
    int status = 0;
    EXPECT_FALSE(viewer.WaitForExit(0, &status)) << "the viewer ended, status " << status;
    viewer.Stop();
    portal.Stop();
    if (bus.running()) bus.Stop();
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Answers, BadPortalTest,
                         ::testing::Values("wrong-types", "out-of-range", "deep", "silent", "dies", "storm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(Compositors, TitleBarTest, ::testing::Values("weston", "mutter", "kwin", "sway", "labwc"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
