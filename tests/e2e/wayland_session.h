// End-to-end test support on Wayland: a weston compositor of the test's own, on a private
// socket, drawing into its window on an Xvfb of its own (weston's x11 backend), so the test
// drives it with xdotool and reads its pixels like any X window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_watch.h"
#include "x_session.h"

namespace e2e {

class WestonSession {
  public:
    /// The usual size of weston's output, its window on the X server.
    static constexpr int kOutputWidth = 800, kOutputHeight = 600;

    /// Starts Xvfb, then weston on it with an output of `width` x `height` at `scale` (so its
    /// window on the X server has `scale` x `scale` X pixels for each of the output's own); on
    /// failure returns false and fills `err`. With `with_x`, weston also runs an X server for X
    /// programs (its xwayland module, which starts Xwayland when the first one connects).
    bool Start(std::string* err, int width = kOutputWidth, int height = kOutputHeight, int scale = 1,
               bool with_x = false);
    /// The output's size in its own (logical) pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }
    ~WestonSession();

    const XServer& x() const { return x_; }
    /// Weston's own window on the X server, width() x height() times scale() X pixels: what its
    /// clients show is read from here.
    Window output() const { return output_; }
    /// What a client needs to reach this compositor and no X server.
    std::vector<std::string> ClientEnvironment() const {
        return {"-DISPLAY", "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a client needs to reach weston's X server (with_x) and no Wayland compositor.
    std::vector<std::string> XClientEnvironment() const {
        return {"DISPLAY=" + x_display_, "-WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a desktop session gives the programs it starts: both displays (with_x).
    std::vector<std::string> SessionEnvironment() const {
        return {"DISPLAY=" + x_display_, "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// The viewer's client area's top-left in weston's window, in X pixels, found by its sunken
    /// border. Empty while no such window shows.
    std::optional<Point> FindViewerWindow() const;

    /// Lets the X keyboard focus follow the pointer, so typed keys reach weston's clients while
    /// the pointer is in its window (the tests keep it there).
    void Focus() const { x_.FocusFollowsPointer(); }
    pid_t compositor_pid() const { return weston_.pid(); }

  private:
    XServer x_;
    Process weston_;
    std::string runtime_dir_, socket_, x_display_;
    Window output_ = 0;
    int width_ = kOutputWidth, height_ = kOutputHeight, scale_ = 1;
};

}  // namespace e2e
