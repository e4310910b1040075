// Reduced motion on the desktops: where the person asked for it (GNOME's animations off, through
// the settings portal or GNOME's own settings; KDE's animation speed at its least), every picture
// that reaches the screen is the next frame, and no field flashes past the general flash
// threshold; where they did not, the starting pace's jumps show; a change made while the viewer
// runs is followed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string_view>

#include "kwin_session.h"
#include "motion_check.h"
#include "mutter_session.h"

namespace {

using e2e::Point;

/// Starts the viewer with `environment` on `session`'s compositor, waits for its window there,
/// sets the quickest pace and gives what to watch: the patch frames are told by.
template <typename Session>
void StartWatched(const Session& session, const std::vector<std::string>& environment, const char* name,
                  e2e::Process* viewer, e2e::Look* patch) {
    ASSERT_TRUE(viewer->Start(e2e::Program(KERROWIND_EXECUTABLE), "", environment));
    std::optional<Point> origin;
    for (int i = 0; i < 300 && !(origin = session.FindViewerWindow()); ++i) e2e::SleepMs(50);
    ASSERT_TRUE(origin) << "no window with the picture area's border appeared on " << name;
    *patch = [&session, at = *origin] { return e2e::FramePatchAt(session.x(), session.output(), at); };
    ASSERT_TRUE(e2e::SetQuickestPace(session.x(), session.output(), *origin));
}

struct MutterCase {
    const char* name;
    const char* layer;  // the viewer's window layer: "wayland", or "x11" through mutter's Xwayland
    bool portal;        // the setting through the settings portal, else through GSettings
};

void PrintTo(const MutterCase& c, std::ostream* out) { *out << c.name; }

class MutterMotionTest : public ::testing::TestWithParam<MutterCase> {};

TEST_P(MutterMotionTest, GnomesAnimationsOffTurnTheAnimationAFrameAtATimeAndItFollowsTheSetting) {
    if (!e2e::HasMutter()) GTEST_SKIP() << "mutter is not installed (Debian's mutter)";
    const MutterCase c = GetParam();
    if (c.portal && access("/usr/libexec/xdg-desktop-portal-gtk", X_OK) != 0) {
        GTEST_SKIP() << "the settings portal is not installed (Debian's xdg-desktop-portal-gtk)";
    }
    e2e::IgnoreXErrors();
    e2e::MutterSession mutter;
    e2e::MutterSession::Options options;
    options.with_x = true;
    options.portal = c.portal;
    std::string err;
    ASSERT_TRUE(mutter.Start(&err, options)) << err;  // GNOME's animations off from the start
    std::vector<std::string> environment = mutter.SessionEnvironment();
    environment.push_back(std::string("KERROWIND_WINDOW_LAYER=") + c.layer);
    // Without the portal, the viewer reads the session's settings where mutter does.
    if (!c.portal) environment.insert(environment.end(), {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + mutter.runtime_dir()});
    e2e::Process viewer;
    e2e::Look patch;
    StartWatched(mutter, environment, "mutter", &viewer, &patch);
    if (HasFatalFailure()) return;

    // An X window's first pictures reach the screen through Xwayland and, on mutter 48, its
    // frames client drawing the window's frame, which the X11 layer (paced by the display's
    // clock, with no word from the compositor) cannot see: in full runs on Debian 13 the very
    // first change seen there was now and then two frames (never when run alone). For that
    // route the watch begins once the pictures move as they should, as after a switch.
    const bool through_x = std::string_view(c.layer) == "x11";
    e2e::ExpectMotion(patch, true, "animations off from the start", through_x);
    ASSERT_TRUE(mutter.SetAnimations(true));
    e2e::ExpectMotion(patch, false, "animations switched on while it runs", true);
    ASSERT_TRUE(mutter.SetAnimations(false));
    e2e::ExpectMotion(patch, true, "animations switched off again", true);
}

INSTANTIATE_TEST_SUITE_P(Routes, MutterMotionTest,
                         ::testing::Values(MutterCase{"WaylandThroughThePortal", "wayland", true},
                                           MutterCase{"WaylandThroughGSettings", "wayland", false},
                                           MutterCase{"X11ThroughThePortal", "x11", true},
                                           MutterCase{"X11ThroughGSettings", "x11", false}),
                         [](const ::testing::TestParamInfo<MutterCase>& info) { return info.param.name; });

/// KDE's animation speed, as Plasma's settings write it into kdeglobals: `factor` 0 is "Instant".
void WriteKdeglobals(const std::string& folder, const char* factor) {
    const std::string file = folder + "/kdeglobals";
    {
        std::ofstream out(file + ".new");
        out << "[General]\nColorScheme=BreezeLight\n\n[KDE]\nAnimationDurationFactor=" << factor << "\n";
    }
    std::filesystem::rename(file + ".new", file);
}

TEST(KWinMotionTest, KdesAnimationSpeedAtInstantTurnsTheAnimationAFrameAtATimeAndItFollowsTheSetting) {
    e2e::IgnoreXErrors();
    e2e::KWinSession kwin;
    std::string err;
    ASSERT_TRUE(kwin.Start(&err, 800, 600, 1)) << err;
    char folder[] = "/tmp/kerrowind-kde-config-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    WriteKdeglobals(folder, "0");
    std::vector<std::string> environment = kwin.ClientEnvironment();
    environment.insert(environment.end(), {std::string("XDG_CONFIG_HOME=") + folder, "-DBUS_SESSION_BUS_ADDRESS"});
    e2e::Process viewer;
    e2e::Look patch;
    StartWatched(kwin, environment, "KWin", &viewer, &patch);
    if (HasFatalFailure()) return;

    e2e::ExpectMotion(patch, true, "KDE's animations instant from the start");
    WriteKdeglobals(folder, "1");
    e2e::ExpectMotion(patch, false, "KDE's animations at their usual speed while it runs", true);
    WriteKdeglobals(folder, "0");
    e2e::ExpectMotion(patch, true, "KDE's animations instant again", true);
    viewer.Stop();
    std::filesystem::remove_all(folder);
}

}  // namespace
