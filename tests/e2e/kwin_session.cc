// KWin nested in Xvfb for the end-to-end tests. Waits here are bounds that keep a broken run
// from hanging, never measurements.
#include "kwin_session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

constexpr char kKWin[] = "/usr/bin/kwin_wayland";

}  // namespace

bool HasKWin() { return access(kKWin, X_OK) == 0; }

int KWinSession::device_width() const { return static_cast<int>(std::lround(width_ * scale_)); }
int KWinSession::device_height() const { return static_cast<int>(std::lround(height_ * scale_)); }

bool KWinSession::Start(std::string* err, int width, int height, double scale, bool with_x) {
    width_ = width, height_ = height, scale_ = scale;
    const std::string screen =
        std::to_string(device_width() + 200) + "x" + std::to_string(device_height() + 200) + "x24";
    if (!x_.Start(err, screen)) return false;
    char dir[] = "/tmp/kerrowind-kwin-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    socket_ = "kerrowind-test";
    // Debian's kwin_wayland carries a file capability (to raise its own limits), and a
    // container that does not grant it refuses to run it; a copy of our own carries none. Its
    // name stays kwin_wayland: its platform plugin is found by it.
    const std::string copy = runtime_dir_ + "/bin/kwin_wayland";
    std::error_code copy_error;
    std::filesystem::create_directories(runtime_dir_ + "/bin", copy_error);
    std::filesystem::copy_file(kKWin, copy, copy_error);
    if (copy_error) {
        *err = "cannot copy " + std::string(kKWin) + ": " + copy_error.message();
        return false;
    }
    std::ostringstream scale_text;
    scale_text << scale;
    // KWin 6 makes its window `scale` times the output's size but takes the output's scale from
    // its own settings (1 for an output of unknown size), where KWin 5 took `--scale`: they are
    // written for its one output as its settings would have them, in a folder of the test's own
    // (which KWin 5 does not read).
    std::filesystem::create_directories(runtime_dir_ + "/config", copy_error);
    std::ofstream(runtime_dir_ + "/config/kwinoutputconfig.json")
        << "[{\"name\": \"outputs\", \"data\": [{\"connectorName\": \"X11-0\", \"mode\": {\"width\": " << device_width()
        << ", \"height\": " << device_height() << ", \"refreshRate\": 60000}, \"scale\": " << scale_text.str()
        << "}]},\n {\"name\": \"setups\", \"data\": [{\"lidClosed\": false, \"outputs\": [{\"enabled\": true, "
           "\"outputIndex\": 0, \"position\": {\"x\": 0, \"y\": 0}, \"priority\": 0}]}]}]\n";
    // Nothing of a Plasma desktop it does not need, and no D-Bus session unless its scripting is
    // wanted: it runs without one, and the test's own is one more process to end.
    std::vector<std::string> bus{"-DBUS_SESSION_BUS_ADDRESS"};
    if (scripting_ && !StartBus(err)) return false;
    if (scripting_) bus = {"DBUS_SESSION_BUS_ADDRESS=" + bus_address_};
    std::vector<std::string> argv{copy, "--x11-display", x_.name(), "--socket", socket_, "--width",
                                  std::to_string(width), "--height", std::to_string(height), "--scale",
                                  scale_text.str(), "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"};
    const std::string display_file = runtime_dir_ + "/x-display";
    if (with_x) {
        // KWin tells its X server's display to the programs it starts once the server is up.
        const std::string tell = runtime_dir_ + "/tell-display";
        std::ofstream(tell) << "#!/bin/sh\necho \"$DISPLAY\" > " << display_file << "\n";
        std::filesystem::permissions(tell, std::filesystem::perms::owner_all, copy_error);
        argv.insert(argv.end(), {"--xwayland", tell});
    }
    if (!kwin_.Start(argv, x_.name(),
                     {"XDG_RUNTIME_DIR=" + runtime_dir_, "XDG_CONFIG_HOME=" + runtime_dir_ + "/config",
                      "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1", "-WAYLAND_DISPLAY",
                      bus[0]})) {
        *err = "cannot start kwin_wayland";
        return false;
    }
    for (int i = 0; i < 1000 && !(output_ = x_.FindTopLevel(device_width(), device_height())); ++i) SleepMs(20);
    for (int i = 0; i < 1000 && !std::filesystem::exists(runtime_dir_ + "/" + socket_); ++i) SleepMs(20);
    if (!output_ || !std::filesystem::exists(runtime_dir_ + "/" + socket_)) {
        *err = "kwin_wayland did not come up on " + x_.name();
        return false;
    }
    for (int i = 0; with_x && i < 1000 && x_display_.empty(); ++i) {
        std::getline(std::ifstream(display_file), x_display_);
        if (x_display_.empty()) SleepMs(20);
    }
    if (with_x && x_display_.empty()) {
        *err = "kwin_wayland told no X display";
        return false;
    }
    Display* d = x_.display();
    XWarpPointer(d, None, output_, 0, 0, 0, 0, device_width() / 2, device_height() / 2);
    XSync(d, False);
    return true;
}

std::vector<std::string> KWinSession::XClientEnvironment() const {
    return {"DISPLAY=" + x_display_, "-WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime_dir_};
}

std::optional<Point> KWinSession::FindViewerWindow() const {
    return FindClientArea(x_.Capture(output_, device_width(), device_height()), device_width(), scale_);
}

bool KWinSession::StartBus(std::string* err) {
    // The bus tells its address on a pipe once it listens.
    int fds[2];
    if (pipe(fds) != 0) {
        *err = "cannot make a pipe for dbus-daemon";
        return false;
    }
    const bool started = bus_.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:dir=" + runtime_dir_, "--print-address=" + std::to_string(fds[1])},
                                    "");
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (started && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') bus_address_ += c;
    close(fds[0]);
    if (bus_address_.empty()) {
        *err = "dbus-daemon told no address";
        return false;
    }
    return true;
}

bool KWinSession::RunScript(const std::string& source) {
    const std::string file = runtime_dir_ + "/script-" + std::to_string(++scripts_) + ".js";
    std::ofstream(file) << source;
    const std::string send = "DBUS_SESSION_BUS_ADDRESS='" + bus_address_ +
                             "' dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.";
    return std::system((send + "loadScript string:" + file + " string:kerrowind-" + std::to_string(scripts_) +
                        " >/dev/null 2>&1 && " + send + "start >/dev/null 2>&1")
                           .c_str()) == 0;
}

KWinSession::~KWinSession() {
    if (kwin_.running()) {
        int status = 0;
        kill(kwin_.pid(), SIGTERM);
        if (!kwin_.WaitForExit(5000, &status)) kwin_.Stop();
    }
    if (bus_.running()) EndAll(ChildrenOf(bus_.pid()));  // the services it started
    bus_.Stop();
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

}  // namespace e2e
