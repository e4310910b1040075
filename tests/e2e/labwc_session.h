// End-to-end test support on labwc (the compositor of Raspberry Pi OS, in Debian from 13 on): a
// labwc of the test's own drawing into its window on an Xvfb of its own (wlroots' X11 backend),
// so the test drives it with xdotool and reads its pixels like any X window. labwc draws the
// title bars of the windows that ask it to (xdg-decoration), the viewer's among them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_watch.h"
#include "x_session.h"

namespace e2e {

/// Whether labwc is installed (Debian 13's labwc).
bool HasLabwc();
/// Whether wlr-randr, by which a labwc session's output gets its scale, is installed.
bool HasWlrRandr();

class LabwcSession {
  public:
    /// The size of labwc's output, its window on the X server (wlroots' X11 backend's).
    static constexpr int kOutputWidth = 1024, kOutputHeight = 768;
    /// Its size in device pixels at a scale other than 1, as a dense screen's: room for the
    /// window and labwc's title bar at scales up to 2.
    static constexpr int kDenseWidth = 1600, kDenseHeight = 1200;

    /// Starts Xvfb, then labwc on it, and its X server (Xwayland) when `with_x`, its output at
    /// `scale` (set as a person sets it, with wlr-randr); on failure returns false and fills
    /// `err`.
    bool Start(std::string* err, bool with_x = false, double scale = 1);
    ~LabwcSession();

    double scale() const { return scale_; }
    /// The output's size in device pixels.
    int device_width() const { return scale_ == 1 ? kOutputWidth : kDenseWidth; }
    int device_height() const { return scale_ == 1 ? kOutputHeight : kDenseHeight; }

    const XServer& x() const { return x_; }
    /// labwc's window on the X server: what its clients show is read from here.
    Window output() const { return output_; }
    /// What a client needs to reach this compositor and no X server.
    std::vector<std::string> ClientEnvironment() const {
        return {"-DISPLAY", "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a client needs to reach labwc's X server (with_x) and no Wayland compositor.
    std::vector<std::string> XClientEnvironment() const {
        return {"DISPLAY=" + x_display_, "-WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a desktop session gives the programs it starts: both displays (with_x).
    std::vector<std::string> SessionEnvironment() const {
        return {"DISPLAY=" + x_display_, "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// The viewer's client area's top-left in labwc's window, found by its sunken border. Empty
    /// while no such window shows.
    std::optional<Point> FindViewerWindow() const;
    /// Lets the X keyboard focus follow the pointer, so typed keys reach labwc's clients while
    /// the pointer is in its window.
    void Focus() const { x_.FocusFollowsPointer(); }
    pid_t compositor_pid() const { return labwc_.pid(); }

  private:
    XServer x_;
    Process labwc_;
    std::string runtime_dir_, socket_, x_display_;
    Window output_ = 0;
    double scale_ = 1;
};

}  // namespace e2e
