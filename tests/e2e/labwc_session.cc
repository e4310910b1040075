// labwc nested in Xvfb for the end-to-end tests. Waits here are bounds that keep a broken run
// from hanging, never measurements.
#include "labwc_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

constexpr char kLabwc[] = "/usr/bin/labwc";
constexpr char kWlrRandr[] = "/usr/bin/wlr-randr";

}  // namespace

bool HasLabwc() { return access(kLabwc, X_OK) == 0; }

bool HasWlrRandr() { return access(kWlrRandr, X_OK) == 0; }

bool LabwcSession::Start(std::string* err, bool with_x, double scale) {
    scale_ = scale;
    if (!x_.Start(err, std::to_string(device_width() + 224) + "x" + std::to_string(device_height() + 168) + "x24")) {
        return false;
    }
    char dir[] = "/tmp/kerrowind-labwc-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    // Its settings, a folder of the test's own: its defaults, and a start-up script that tells
    // its X server's display (labwc hands the programs it starts its DISPLAY).
    const std::string config = runtime_dir_ + "/config", display_file = runtime_dir_ + "/x-display";
    std::error_code ignored;
    std::filesystem::create_directories(config, ignored);
    std::ofstream(config + "/autostart") << "echo \"$DISPLAY\" > " << display_file << "\n";
    // Where X servers put their sockets, as a machine's own X server would make it. labwc starts
    // its X server when the first X program comes; the start-up script gets its display anyway.
    if (with_x && mkdir("/tmp/.X11-unix", 01777) == 0) chmod("/tmp/.X11-unix", 01777);
    // The pixel renderer: no GPU, and what a client draws reaches the window unchanged.
    if (!labwc_.Start({kLabwc, "-C", config}, x_.name(),
                      {"XDG_RUNTIME_DIR=" + runtime_dir_, "WLR_BACKENDS=x11", "WLR_RENDERER=pixman",
                       "WLR_X11_OUTPUTS=1", "-WAYLAND_DISPLAY", "-DBUS_SESSION_BUS_ADDRESS"})) {
        *err = "cannot start labwc";
        return false;
    }
    // Its socket is the first free name in the runtime folder: wayland-0 in a folder of its own.
    socket_ = "wayland-0";
    for (int i = 0; i < 500 && !(output_ = x_.FindTopLevel(kOutputWidth, kOutputHeight)); ++i) SleepMs(20);
    for (int i = 0; i < 500 && !std::filesystem::exists(runtime_dir_ + "/" + socket_); ++i) SleepMs(20);
    if (!output_ || !std::filesystem::exists(runtime_dir_ + "/" + socket_)) {
        *err = "labwc did not come up on " + x_.name();
        return false;
    }
    if (scale_ != 1) {
        // The output's mode and scale, as a person sets them: its window on the X server grows
        // to the mode.
        Process randr;
        int status = -1;
        std::ostringstream scale_text;
        scale_text << scale_;
        if (!randr.Start({kWlrRandr, "--output", "X11-1", "--custom-mode",
                          std::to_string(kDenseWidth) + "x" + std::to_string(kDenseHeight), "--scale", scale_text.str()},
                         "", ClientEnvironment()) ||
            !randr.WaitForExit(20000, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *err = "wlr-randr could not set labwc's output to scale " + scale_text.str();
            return false;
        }
        output_ = 0;
        for (int i = 0; i < 500 && !(output_ = x_.FindTopLevel(kDenseWidth, kDenseHeight)); ++i) SleepMs(20);
        if (!output_) {
            *err = "labwc's output did not take the mode wlr-randr gave it";
            return false;
        }
    }
    for (int i = 0; with_x && i < 500 && x_display_.empty(); ++i) {
        std::getline(std::ifstream(display_file), x_display_);
        if (x_display_.empty()) SleepMs(20);
    }
    if (with_x && x_display_.empty()) {
        *err = "labwc told no X display";
        return false;
    }
    Display* d = x_.display();
    XWarpPointer(d, None, output_, 0, 0, 0, 0, device_width() / 2, device_height() / 2);
    XSync(d, False);
    return true;
}

std::optional<Point> LabwcSession::FindViewerWindow() const {
    return FindClientArea(x_.Capture(output_, device_width(), device_height()), device_width(), scale_);
}

LabwcSession::~LabwcSession() {
    if (labwc_.running()) {
        int status = 0;
        kill(labwc_.pid(), SIGTERM);
        if (!labwc_.WaitForExit(5000, &status)) labwc_.Stop();
    }
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

}  // namespace e2e
