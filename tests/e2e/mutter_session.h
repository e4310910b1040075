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

    struct Options {
        /// Mutter's own X server (Xwayland) for X programs, as a GNOME session has it.
        bool with_x = false;
        /// The desktop's services on the session bus, started when first asked for: the settings
        /// portal, whose GNOME backend reads the session's settings.
        bool portal = false;
    };
    /// Starts Xvfb, a session bus, then mutter on them; on failure returns false and fills `err`.
    bool Start(std::string* err) { return Start(err, Options{}); }
    bool Start(std::string* err, const Options& options);
    ~MutterSession();

    const XServer& x() const { return x_; }
    /// The session's runtime folder, which also holds its settings.
    const std::string& runtime_dir() const { return runtime_dir_; }
    /// Mutter's window on the X server: what its clients show is read from here.
    Window output() const { return output_; }
    /// What a client needs to reach this compositor and no X server.
    std::vector<std::string> ClientEnvironment() const {
        return {"-DISPLAY", "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a client needs to reach mutter's X server (with_x) and no Wayland compositor.
    std::vector<std::string> XClientEnvironment() const {
        return {"DISPLAY=" + x_display_, "XAUTHORITY=" + x_authority_, "-WAYLAND_DISPLAY",
                "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// What a GNOME session gives the programs it starts: both displays (with_x), its runtime
    /// folder, whose bus is the session's.
    std::vector<std::string> SessionEnvironment() const {
        return {"DISPLAY=" + x_display_, "XAUTHORITY=" + x_authority_, "WAYLAND_DISPLAY=" + socket_,
                "XDG_RUNTIME_DIR=" + runtime_dir_, "-DBUS_SESSION_BUS_ADDRESS"};
    }
    /// The session's colour scheme (GNOME's org.gnome.desktop.interface color-scheme: "default",
    /// "prefer-dark"), as its settings panel sets it; mutter and the portal follow it.
    bool SetColorScheme(const std::string& scheme);
    /// The session's animations (org.gnome.desktop.interface enable-animations), off from the
    /// start; off is how a person asks GNOME and its programs for reduced motion.
    bool SetAnimations(bool on);
    /// The title bars' buttons (org.gnome.desktop.wm.preferences button-layout, such as
    /// "appmenu:minimize,close"), as GNOME Tweaks sets them; empty leaves GNOME's default.
    bool SetButtonLayout(const std::string& layout);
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
    /// Writes the session's settings file whole.
    bool WriteSettings() const;

    std::string runtime_dir_, socket_, x_display_, x_authority_;
    std::string color_scheme_ = "default";
    bool animations_ = false;
    std::string button_layout_;
    Window output_ = 0;
};

/// Whether mutter can be run here: it is installed (Debian's mutter).
bool HasMutter();

}  // namespace e2e
