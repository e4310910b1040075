// End-to-end test support: an Xvfb server of the test's own on a free display, the viewer
// process started in it, its window found by title, its pixels read, and xdotool to drive it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// A child process; killed and reaped on destruction if still running.
class Process {
  public:
    Process() = default;
    /// Starts `argv` with DISPLAY set to `display` (when not empty, and WAYLAND_DISPLAY then
    /// unset), then each of
    /// `environment`'s "NAME=VALUE" set and each "-NAME" unset; its standard input is
    /// `stdin_fd` when given, else /dev/null.
    bool Start(const std::vector<std::string>& argv, const std::string& display,
               const std::vector<std::string>& environment = {}, int stdin_fd = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    /// Waits up to `timeout_ms` for the process to end; fills `status` (as waitpid) if it did.
    bool WaitForExit(int timeout_ms, int* status);
    bool running() const { return pid_ > 0; }
    /// Ends the process if it still runs: asked first, then killed.
    void Stop();
    /// Forgets a process the caller has reaped itself.
    void Forget() { pid_ = -1; }

  private:
    pid_t pid_ = -1;
};

/// The processes `parent` started that still run (a session bus's services, a compositor's X
/// server), from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent);
/// Ends each of `pids` that still runs: asked first, then killed.
void EndAll(const std::vector<pid_t>& pids);
/// A new empty file in /tmp whose name begins with `prefix` (a viewer's log): its path, empty
/// where none could be made.
std::string TempFile(const std::string& prefix);
/// `argv` run with its standard error going to the file at `log`.
std::vector<std::string> WithStderrTo(const std::string& log, const std::vector<std::string>& argv);
/// What the file at `path` holds (a viewer's log); empty where it cannot be read.
std::string ReadFile(const std::string& path);
/// The words of a process's command line, from /proc; empty when it has gone.
std::vector<std::string> CommandLine(pid_t pid);

/// A helper tool that takes commands on its standard input, a socket, one a line, and answers
/// each "ok" on it once done (the tests' virtual pointer and touchscreen).
class CommandedTool {
  public:
    CommandedTool() = default;
    /// Starts `argv` as Process::Start does, its standard input the socket.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    /// Ends its commands and waits for it to end.
    ~CommandedTool();
    CommandedTool(const CommandedTool&) = delete;
    CommandedTool& operator=(const CommandedTool&) = delete;
    /// Sends one command and waits for its answer; whether it was "ok".
    bool Do(const std::string& command);

  private:
    Process process_;
    int socket_ = -1;
};

/// Xvfb on a display number the server picks itself, and a connection to it.
class XServer {
  public:
    /// Starts the server with a screen of `screen` ("WIDTHxHEIGHTxDEPTH"), and the window
    /// manager named in KERROWIND_E2E_WINDOW_MANAGER when that is set, else `window_manager`
    /// when given; on failure returns false and fills `err`.
    bool Start(std::string* err, const std::string& screen = "1024x768x24", const std::string& window_manager = "");
    ~XServer();

    const std::string& name() const { return name_; }
    Display* display() const { return display_; }

    /// The top-level window whose title is `title`, or 0 if none appears within `timeout_ms`.
    Window WaitForWindow(const std::string& title, int timeout_ms) const;

    /// The window's pixels in the `width` x `height` rectangle at (`x`, `y`), row by row, as
    /// 0xRRGGBB; empty if the window cannot be read.
    std::vector<std::uint32_t> Capture(Window window, int x, int y, int width, int height) const;
    /// The window's pixels from its top-left corner.
    std::vector<std::uint32_t> Capture(Window window, int width, int height) const {
        return Capture(window, 0, 0, width, height);
    }

    /// The viewable top-level window of `width` x `height` (a nested compositor's output), or 0.
    Window FindTopLevel(int width, int height) const;
    /// Lets the X keyboard focus follow the pointer.
    void FocusFollowsPointer() const;

    /// Runs xdotool with `args` against this server and waits for it.
    bool Xdotool(const std::vector<std::string>& args) const;

    /// Presses and releases the key that types `keysym` through XTest, with Shift when the
    /// keyboard map needs it. Returns false when no key types it.
    bool TypeKeysym(unsigned long keysym) const;

    pid_t server_pid() const { return server_.pid(); }

  private:
    Process server_;
    Process window_manager_;
    std::string name_;
    Display* display_ = nullptr;
};

void SleepMs(int ms);

/// The command that runs `program`, one of this build's own: as it is, or through the emulator
/// that runs what a build for another machine makes (an arm64 build's, under qemu).
std::vector<std::string> Program(const std::string& program);

/// The command that starts the viewer: KERROWIND_E2E_VIEWER split at its spaces when set (the
/// Windows build runs as "wine PATH/kerrowind.exe"), else the viewer this suite was built with.
std::vector<std::string> ViewerCommand();

/// Why a check cannot be made on the viewer being tested, or empty when it can: the
/// Windows build under wine gets its window's properties from wine, not from the program.
std::string UnderWine();
/// The major version of the wine the viewer runs under (10 for wine 10.0); 0 where it runs
/// natively or the version cannot be told.
int WineMajorVersion();

using Pixels = std::vector<std::uint32_t>;
/// Reads the part of the screen a test watches.
using Look = std::function<Pixels()>;

/// Waits until two looks some way apart agree: the viewer is stopped on a frame. Empty when the
/// picture never comes to rest.
std::optional<Pixels> WaitForStill(const Look& look);

/// Whether the picture keeps changing on its own: four different pictures seen in turn, within
/// half a minute.
bool KeepsChanging(const Look& look);

/// Waits for `process` to end and says whether it ended on its own with status 0.
bool EndsCleanly(Process& process);

/// A field of /proc/PID/status in kB (VmRSS, VmHWM), or -1 when the process is gone.
long ProcStatusKb(pid_t pid, const char* field);

/// The CPU time a process has used so far, in ms (clock-tick resolution), or -1 when it is gone.
double ProcessCpuMs(pid_t pid);

/// The share of one core `pid` used over about `ms` milliseconds: its processor time over the
/// time that passed.
double CpuShare(pid_t pid, int ms);
/// Waits, up to 20 s, until `pid` has used no processor time for a quarter of a second, as a
/// program at rest does; whether it came to rest.
bool WaitForRest(pid_t pid);

/// Makes X errors harmless: the viewer may vanish while its window is being looked at.
void IgnoreXErrors();

}  // namespace e2e
