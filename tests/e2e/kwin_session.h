// End-to-end test support on KDE's compositor: KWin, nested in an Xvfb of the test's own (its X11
// backend) at a scale that may be fractional, on a private socket, so the test drives it with
// xdotool and reads its pixels like any X window. KWin tells its clients fractional scales
// (wp_fractional_scale_v1), where weston and sway here only tell whole ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_watch.h"
#include "x_session.h"

namespace e2e {

class KWinSession {
  public:
    /// Starts Xvfb, then KWin on it with an output of `width` x `height` logical pixels at
    /// `scale`, and its X server (Xwayland) when `with_x`; on failure returns false and fills
    /// `err`. KWin offers its fake input (touches) to any client.
    bool Start(std::string* err, int width, int height, double scale, bool with_x = false);
    /// Gives the KWin Start starts a D-Bus session of its own, through which RunScript reaches
    /// its scripting.
    void EnableScripting() { scripting_ = true; }
    /// Runs `source` as a KWin script (its JavaScript API), as a desktop's own tools do; true
    /// when KWin took it.
    bool RunScript(const std::string& source);
    ~KWinSession();

    int device_width() const;
    int device_height() const;
    const XServer& x() const { return x_; }
    /// KWin's window on the X server, the output at its scale: what its clients show is read
    /// from here.
    Window output() const { return output_; }
    /// What a client needs to reach this compositor and no X server.
    std::vector<std::string> ClientEnvironment() const {
        return {"-DISPLAY", "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a desktop session gives the programs it starts: both displays (with_x).
    std::vector<std::string> SessionEnvironment() const {
        return {"DISPLAY=" + x_display_, "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a client needs to reach KWin's X server and no Wayland compositor (with_x).
    std::vector<std::string> XClientEnvironment() const;
    /// The viewer's client area's top-left in KWin's window, in X pixels, found by its sunken
    /// border at KWin's scale. Empty while no such window shows.
    std::optional<Point> FindViewerWindow() const;
    pid_t compositor_pid() const { return kwin_.pid(); }
    /// Lets the X keyboard focus follow the pointer, so typed keys reach KWin's clients while
    /// the pointer is in its window.
    void Focus() const { x_.FocusFollowsPointer(); }
    double scale() const { return scale_; }

  private:
    /// Starts the D-Bus session, its socket in the runtime folder.
    bool StartBus(std::string* err);

    XServer x_;
    std::string x_display_;  // KWin's X server's
    Process kwin_;
    bool scripting_ = false;
    Process bus_;  // the D-Bus session KWin's scripting is reached by, when enabled
    std::string bus_address_;
    int scripts_ = 0;
    std::string runtime_dir_, socket_;
    Window output_ = 0;
    int width_ = 0, height_ = 0;
    double scale_ = 1;
};

/// A touchscreen in KWin's seat, touched on command through KWin's fake input: positions in
/// KWin's logical pixels across its output.
class KWinTouch {
  public:
    bool Start(const KWinSession& kwin, const std::string& tool) { return tool_.Start(Program(tool), kwin.ClientEnvironment()); }
    bool Down(int id, double x, double y) { return tool_.Do("down " + std::to_string(id) + " " + Text(x, y)); }
    bool Move(int id, double x, double y) { return tool_.Do("move " + std::to_string(id) + " " + Text(x, y)); }
    bool Up(int id) { return tool_.Do("up " + std::to_string(id)); }
    /// KWin takes every touch away, as for a gesture of its own.
    bool Cancel() { return tool_.Do("cancel"); }

  private:
    static std::string Text(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }
    CommandedTool tool_;
};

/// Whether KWin can be run here: it is installed (Debian's kwin-wayland).
bool HasKWin();

}  // namespace e2e
