// The window layer the viewer takes when a desktop session starts it: every Wayland desktop runs
// XWayland beside itself and gives its programs both DISPLAY and WAYLAND_DISPLAY, and the viewer
// then takes the compositor's own protocol (so the compositor never scales an X window's pixels
// itself). On weston, mutter, KWin, sway and labwc, each with its X server running: the window is a
// Wayland one (the compositor is asked for its toplevel and given its buffers; sway's tree says
// so), and KERROWIND_WINDOW_LAYER=x11 still puts it on X, where it never speaks Wayland.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "kwin_session.h"
#include "labwc_session.h"
#include "mutter_session.h"
#include "sway_session.h"
#include "wayland_session.h"
#include "wire_watch.h"

namespace {

class LayerChoiceTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        e2e::IgnoreXErrors();
        const std::string& which = GetParam();
        std::string err;
        if (which == "weston") {
            ASSERT_TRUE(weston_.Start(&err, 800, 600, 1, true)) << err;
            environment_ = weston_.SessionEnvironment();
            shows_ = [this] { return weston_.FindViewerWindow().has_value(); };
        } else if (which == "mutter") {
            if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
            e2e::MutterSession::Options options;
            options.with_x = true;
            ASSERT_TRUE(mutter_.Start(&err, options)) << err;
            environment_ = mutter_.SessionEnvironment();
            shows_ = [this] { return mutter_.FindViewerWindow().has_value(); };
        } else if (which == "kwin") {
            if (!e2e::HasKWin()) GTEST_SKIP() << "KWin is not installed (Debian's kwin-wayland)";
            ASSERT_TRUE(kwin_.Start(&err, 1024, 768, 1, true)) << err;
            environment_ = kwin_.SessionEnvironment();
            shows_ = [this] { return kwin_.FindViewerWindow().has_value(); };
        } else if (which == "labwc") {
            if (!e2e::HasLabwc()) GTEST_SKIP() << "labwc is not installed (Debian 13's labwc)";
            ASSERT_TRUE(labwc_.Start(&err, true)) << err;
            environment_ = labwc_.SessionEnvironment();
            shows_ = [this] { return labwc_.FindViewerWindow().has_value(); };
        } else {
            ASSERT_TRUE(sway_.Start(&err, 1, true)) << err;
            const std::string display = sway_.XDisplay();
            ASSERT_FALSE(display.empty()) << "sway told no X display";
            environment_ = sway_.ClientEnvironment();
            environment_.push_back("DISPLAY=" + display);
            // Sway runs its programs as its user: the viewer and its Wayland module go where that
            // user can run them.
            const std::string executable(KERROWIND_EXECUTABLE);
            program_ = sway_.Copy(executable);
            sway_.Copy(executable.substr(0, executable.rfind('/') + 1) + "kerrowind-wayland.so");
            shows_ = [this] { return sway_.Tree().find("\"name\": \"HovartiVVA") != std::string::npos; };
        }
    }

    void TearDown() override { viewer_.Stop(); }

    /// Starts the viewer as the session starts its programs, with `extra` set too, everything it
    /// says to the Wayland compositor watched on the way, and waits for its window.
    bool Open(const std::vector<std::string>& extra) {
        std::vector<std::string> environment = environment_;
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::string err;
        if (!wire_.Between(&environment, &err)) {
            ADD_FAILURE() << err;
            return false;
        }
        std::vector<std::string> argv = e2e::Program(program_);
        if (GetParam() == "sway") argv = sway_.AsUser(argv);
        if (!viewer_.Start(argv, "", environment)) return false;
        for (int i = 0; i < 300; ++i) {
            if (shows_()) return true;
            e2e::SleepMs(50);
        }
        return false;
    }

    e2e::WestonSession weston_;
    e2e::MutterSession mutter_;
    e2e::KWinSession kwin_;
    e2e::SwaySession sway_;
    e2e::LabwcSession labwc_;
    std::vector<std::string> environment_;
    std::function<bool()> shows_;
    std::string program_ = KERROWIND_EXECUTABLE;
    e2e::WireWatch wire_;
    e2e::Process viewer_;
};

TEST_P(LayerChoiceTest, WithBothDisplaysTheWindowIsTheCompositorsOwn) {
    ASSERT_TRUE(Open({})) << "the viewer's window never showed";
    const std::vector<e2e::WireMessage> said = wire_.Messages();
    EXPECT_FALSE(e2e::Named(said, "xdg_surface", "get_toplevel").empty()) << "no xdg-shell window";
    const auto attached = e2e::Named(said, "wl_surface", "attach");
    EXPECT_TRUE(std::any_of(attached.begin(), attached.end(),
                            [](const e2e::WireMessage& m) { return !m.numbers.empty() && m.numbers[0] != 0; }))
        << "no picture went to the compositor";
    if (GetParam() == "sway") {
        const std::string tree = sway_.Tree();
        EXPECT_NE(tree.find("\"shell\": \"xdg_shell\""), std::string::npos) << "sway holds no Wayland window";
        EXPECT_EQ(tree.find("\"shell\": \"xwayland\""), std::string::npos) << "sway holds an X window";
    }
}

TEST_P(LayerChoiceTest, TheSettingStillPutsTheWindowOnX) {
    ASSERT_TRUE(Open({"KERROWIND_WINDOW_LAYER=x11"})) << "the viewer's window never showed";
    EXPECT_FALSE(wire_.Connected()) << "the viewer spoke Wayland";
    if (GetParam() == "sway") {
        EXPECT_NE(sway_.Tree().find("\"shell\": \"xwayland\""), std::string::npos) << "sway holds no X window";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, LayerChoiceTest, ::testing::Values("weston", "mutter", "kwin", "sway", "labwc"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
