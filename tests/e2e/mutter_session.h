// End-to-end test support on GNOME's compositor: mutter, nested in an Xvfb of the test's own (its
// X11 backend), on a private socket with a D-Bus session bus of its own (mutter will not start
// without one), so the test drives it with xdotool and reads its pixels like any X window. Like
// weston, mutter leaves title bars to its Wayland clients.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_watch.h"
#include "x_session.h"

namespace e2e {

class MutterSession {
  public:
    /// Mutter's nested output: its own size, which it does not let a command line set.
    static constexpr int kOutputWidth = 800, kOutputHeight = 600;

    /// Starts Xvfb, a session bus, then mutter on them; on failure returns false and fills `err`.
    bool Start(std::string* err);
    ~MutterSession();

    const XServer& x() const { return x_; }
    /// Mutter's window on the X server: what its clients show is read from here.
    Window output() const { return output_; }
    /// What a client needs to reach this compositor and no X server.
    std::vector<std::string> ClientEnvironment() const {
        return {"-DISPLAY", "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// The viewer's client area's top-left in mutter's window, found by its sunken border. Empty
    /// while no such window shows.
    std::optional<Point> FindViewerWindow() const;
    pid_t compositor_pid() const { return mutter_.pid(); }
    /// Lets the X keyboard focus follow the pointer, so typed keys reach mutter's clients while
    /// the pointer is in its window.
    void Focus() const { x_.FocusFollowsPointer(); }

  private:
    XServer x_;
    Process bus_, mutter_;
    std::string runtime_dir_, socket_;
    Window output_ = 0;
};

/// Whether mutter can be run here: it is installed (Debian's mutter).
bool HasMutter();

}  // namespace e2e
