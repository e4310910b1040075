// End-to-end test support where input devices must come and go: sway, headless, with no input
// devices of its own, run as an unprivileged user on a private runtime folder. Keyboards and
// pointers are plugged in and pulled out again by wtype (a virtual keyboard) and
// kerrowind_virtual_pointer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_watch.h"
#include "x_session.h"

namespace e2e {

class SwaySession {
  public:
    /// The headless output's size in its own (logical) pixels; sway puts a floating window in
    /// its middle.
    static constexpr int kOutputWidth = 1024, kOutputHeight = 768;

    /// Starts sway with its output at `scale` (`scale` x `scale` device pixels for each of its
    /// own) and, when `xwayland`, an X server for X programs; on failure returns false and
    /// fills `err`.
    bool Start(std::string* err, int scale = 1, bool xwayland = false);
    int scale() const { return scale_; }
    ~SwaySession();

    /// `argv` run as the session's user: the user the test runs as, or nobody when that is
    /// root (sway is not to run as root).
    std::vector<std::string> AsUser(std::vector<std::string> argv) const;
    /// What a client needs to reach this compositor and no X server.
    std::vector<std::string> ClientEnvironment() const {
        return {"-DISPLAY", "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_dir_};
    }
    /// Runs `argv` as the session's user against the compositor and waits for it; true when
    /// it ended with status 0.
    bool Run(const std::vector<std::string>& argv) const;
    /// Copies `file` into the session's own folder, where its user can surely run it (a
    /// clone under /root cannot be read by nobody), and returns the copy's path.
    std::string Copy(const std::string& file) const;
    /// Waits until the viewer's window is on the output: its app id, or its X class through
    /// Xwayland.
    bool WaitForWindow() const;
    /// Whether sway shows the window whose app id is `app_id` (its tree's "visible"); empty
    /// when it has no such window.
    std::optional<bool> Visible(const std::string& app_id) const;
    /// The output as it shows, in device pixels (kOutputWidth times the scale across); empty
    /// when it cannot be read.
    Pixels Screenshot() const;
    /// The `width` x `height` device pixels at (x, y) of the output, quicker than the whole
    /// (at scale 1); empty when they cannot be read.
    Pixels Screenshot(int x, int y, int width, int height) const;
    /// The display X programs reach sway's X server by; empty when it has none.
    std::string XDisplay() const;
    /// Runs one sway command (as swaymsg would); true when sway took it.
    bool Command(const std::string& command) const;
    /// The session's own folder, which its user may write in.
    const std::string& folder() const { return runtime_dir_; }
    pid_t compositor_pid() const { return sway_.pid(); }

    /// Sway's tree of outputs, workspaces and windows, as JSON; empty when it cannot be had.
    std::string Tree() const;

  private:
    /// Runs `grim` (its arguments but the file) and reads the `width` x `height` picture it wrote.
    Pixels Grab(std::vector<std::string> grim, int width, int height) const;
    /// swaymsg with `args` to this sway, as a shell command.
    std::string Swaymsg(const std::vector<std::string>& args) const;

    Process sway_;
    std::string runtime_dir_, socket_;
    int scale_ = 1;
};

/// A pointer plugged into sway's seat for as long as it lives, moved and clicked on command.
class SwayPointer {
  public:
    /// Plugs it in; positions are in device pixels of the output.
    bool Start(const SwaySession& sway, const std::string& tool);
    bool MoveTo(int x, int y) { return tool_.Do("move " + std::to_string(x) + " " + std::to_string(y)); }
    bool Click() { return tool_.Do("click"); }
    bool DoubleClick() { return tool_.Do("double"); }

  private:
    CommandedTool tool_;  // unplugged when it ends
};

}  // namespace e2e
