// End-to-end test support where input devices must come and go: sway, headless, with no input
// devices of its own, run as an unprivileged user on a private runtime folder. Keyboards and
// pointers are plugged in and pulled out again by wtype (a virtual keyboard) and
// kerrowind_virtual_pointer.
#pragma once

#include <string>
#include <vector>

#include "x_session.h"

namespace e2e {

class SwaySession {
  public:
    /// The headless output's size; sway puts a floating window in its middle.
    static constexpr int kOutputWidth = 1024, kOutputHeight = 768;

    /// Starts sway; on failure returns false and fills `err`.
    bool Start(std::string* err);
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
    /// Waits until a window whose app id is `app_id` is on the output.
    bool WaitForWindow(const std::string& app_id) const;

  private:
    Process sway_;
    std::string runtime_dir_, socket_;
};

}  // namespace e2e
