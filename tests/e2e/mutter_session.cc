// Mutter nested in Xvfb for the end-to-end tests and the benchmark. Waits here are bounds that
// keep a broken run from hanging, never measurements.
#include "mutter_session.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

constexpr char kMutter[] = "/usr/bin/mutter";

}  // namespace

bool HasMutter() { return access(kMutter, X_OK) == 0; }

bool MutterSession::Start(std::string* err) {
    if (!x_.Start(err, "1024x768x24")) return false;
    char dir[] = "/tmp/kerrowind-mutter-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    socket_ = "kerrowind-test";
    const std::string bus = "unix:path=" + runtime_dir_ + "/bus";
    if (!bus_.Start({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, "")) {
        *err = "cannot start dbus-daemon";
        return false;
    }
    for (int i = 0; i < 250 && !std::filesystem::exists(runtime_dir_ + "/bus"); ++i) SleepMs(20);
    // Its settings from a file of the session's own, not the user's: no animations, so that a
    // new window shows at its size at once rather than growing into place over a quarter second.
    std::error_code made;
    std::filesystem::create_directories(runtime_dir_ + "/glib-2.0/settings", made);
    std::ofstream(runtime_dir_ + "/glib-2.0/settings/keyfile") << "[org/gnome/desktop/interface]\nenable-animations=false\n";
    // Wayland only: no Xwayland for X clients, which nothing here has.
    if (!mutter_.Start({kMutter, "--nested", "--wayland", "--no-x11", "--wayland-display=" + socket_}, x_.name(),
                       {"XDG_RUNTIME_DIR=" + runtime_dir_, "DBUS_SESSION_BUS_ADDRESS=" + bus, "-WAYLAND_DISPLAY",
                        "GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + runtime_dir_})) {
        *err = "cannot start mutter";
        return false;
    }
    for (int i = 0; i < 1000 && !(output_ = x_.FindTopLevel(kOutputWidth, kOutputHeight)); ++i) SleepMs(20);
    for (int i = 0; i < 1000 && !std::filesystem::exists(runtime_dir_ + "/" + socket_); ++i) SleepMs(20);
    if (!output_ || !std::filesystem::exists(runtime_dir_ + "/" + socket_)) {
        *err = "mutter did not come up on " + x_.name();
        return false;
    }
    Display* d = x_.display();
    XWarpPointer(d, None, output_, 0, 0, 0, 0, kOutputWidth / 2, kOutputHeight / 2);
    XSync(d, False);
    return true;
}

std::optional<Point> MutterSession::FindViewerWindow() const {
    return FindClientArea(x_.Capture(output_, kOutputWidth, kOutputHeight), kOutputWidth, 1);
}

MutterSession::~MutterSession() {
    // Mutter first, while the bus it talks to is still there.
    mutter_.Stop();
    bus_.Stop();
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

}  // namespace e2e
