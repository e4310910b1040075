// Weston nested in Xvfb for the end-to-end tests. Waits here are bounds that keep a broken
// run from hanging, never measurements.
#include "wayland_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace e2e {

bool WestonSession::Start(std::string* err, int width, int height, int scale, bool with_x) {
    width_ = width, height_ = height, scale_ = scale;
    const int x_width = width * scale, x_height = height * scale;
    const std::string screen =
        std::to_string(std::max(x_width + 224, 1024)) + "x" + std::to_string(std::max(x_height + 168, 768)) + "x24";
    if (!x_.Start(err, screen)) return false;
    char dir[] = "/tmp/kerrowind-wayland-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    socket_ = "kerrowind-test";
    // The pixel renderer: no GPU, and what a client draws reaches the window unchanged.
    std::vector<std::string> argv = {"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket_,
                                     "--width=" + std::to_string(width_), "--height=" + std::to_string(height_),
                                     "--scale=" + std::to_string(scale_), "--idle-time=0"};
    // Weston says its X server's display in its log.
    const std::string log = runtime_dir_ + "/weston.log";
    if (with_x) argv.insert(argv.end(), {"--xwayland", "--log=" + log});
    if (!weston_.Start(argv, x_.name(), {"XDG_RUNTIME_DIR=" + runtime_dir_, "-WAYLAND_DISPLAY"})) {
        *err = "cannot start weston";
        return false;
    }
    for (int i = 0; i < 500 && !(output_ = x_.FindTopLevel(width_ * scale_, height_ * scale_)); ++i) SleepMs(20);
    for (int i = 0; i < 500 && !std::filesystem::exists(runtime_dir_ + "/" + socket_); ++i) SleepMs(20);
    if (!output_ || !std::filesystem::exists(runtime_dir_ + "/" + socket_)) {
        *err = "weston did not come up on " + x_.name();
        return false;
    }
    for (int i = 0; with_x && i < 500 && x_display_.empty(); ++i) {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("xserver listening on display ");
            if (at != std::string::npos) x_display_ = line.substr(at + std::strlen("xserver listening on display "));
        }
        if (x_display_.empty()) SleepMs(20);
    }
    if (with_x && x_display_.empty()) {
        *err = "weston told no X display";
        return false;
    }
    // Weston's desktop shell is a client of its own: until it has drawn the background and the
    // panel, the output is black, and when it comes up it takes the keyboard from any window
    // already there.
    for (int i = 0; i < 500; ++i) {
        const auto corner = x_.Capture(output_, 5, 5, 1, 1), middle = x_.Capture(output_, x_width / 2, x_height / 2, 1, 1);
        if (!corner.empty() && !middle.empty() && corner[0] != 0 && middle[0] != 0) break;
        SleepMs(20);
    }
    // Weston's X backend moves its own pointer by the difference between two X positions,
    // starting from where the X pointer last entered its window. The X pointer starts inside
    // it (the screen's middle) while weston's starts at its top-left, so the two would stay
    // apart: take the pointer out and bring it back in, and they agree from then on.
    Display* d = x_.display();
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x_width + 20, x_height + 20);
    XSync(d, False);
    SleepMs(50);
    XWarpPointer(d, None, output_, 0, 0, 0, 0, x_width / 2, x_height / 2);
    XSync(d, False);
    SleepMs(200);
    return true;
}

std::optional<Point> WestonSession::FindViewerWindow() const {
    return FindClientArea(x_.Capture(output_, width_ * scale_, height_ * scale_), width_ * scale_, scale_);
}

WestonSession::~WestonSession() {
    if (weston_.running()) {
        int status = 0;
        kill(weston_.pid(), SIGTERM);
        weston_.WaitForExit(5000, &status);
    }
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

}  // namespace e2e
