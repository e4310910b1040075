// Support for the end-to-end tests. Waits here are bounds that keep a broken run from
// hanging, never measurements.
#include "x_session.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <set>
#include <thread>

namespace e2e {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Finds the line that begins with the field and a colon: for "VmRSS" the line "VmRSS:   5120 kB"
// gives 5120, as strtol skips the blanks and stops at the unit. Gives -1 when the process is gone
// or has no such field.
long ProcStatusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// User and system time together, from /proc/<pid>/stat, or -1 if that cannot be read. The
// command's name may itself hold spaces and brackets, so fields are counted from after the last
// ')'.
double ProcessCpuMs(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) return -1;
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    // The first field after the name is the third of the line, hence the start at 3; utime is the
    // 14th and stime the 15th. Both are in clock ticks: at 100 ticks a second, 30 + 20 ticks are
    // 500 ms.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            return static_cast<double>(utime + stime) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}

namespace {

/// `text` split at its spaces.
std::vector<std::string> Words(const char* text) {
    // Runs of spaces give no empty words, so a blank text gives an empty list. There is no
    // quoting: a path with a space in it becomes two words.
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return words;
}

}  // namespace

std::vector<std::string> Program(const std::string& program) {
    std::vector<std::string> argv = Words(KERROWIND_EMULATOR);
    argv.push_back(program);
    return argv;
}

std::vector<std::string> ViewerCommand() {
    const char* command = std::getenv("KERROWIND_E2E_VIEWER");
    // An unset and an empty variable both mean the built executable, run through the emulator's
    // words if there are any.
    if (!command || !*command) return Program(KERROWIND_EXECUTABLE);
    return Words(command);
}

// Returns a reason as text, empty when not under wine, so callers test for emptiness. Just the
// first word of the command is looked at.
std::string UnderWine() {
    const auto argv = ViewerCommand();
    return !argv.empty() && argv[0].find("wine") != std::string::npos ? "the viewer runs under wine" : "";
}

int WineMajorVersion() {
    if (UnderWine().empty()) return 0;
    // "wine-10.0 (Debian 10.0~repack-6)"
    FILE* out = popen((ViewerCommand()[0] + " --version 2>/dev/null").c_str(), "r");
    if (!out) return 0;
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, out) != nullptr;
    pclose(out);
    const char* dash = read ? std::strchr(text, '-') : nullptr;
    // atoi stops at the first character that is not a digit, so "wine-10.0" gives 10. A version
    // that cannot be read gives 0, the same as no wine.
    return dash ? std::atoi(dash + 1) : 0;
}

// Still means two looks in a row, 150 ms apart, that are equal; a picture that changes more slowly
// than that passes as still. Gives up with nullopt after 60 rounds, about 9 seconds plus the time
// the looks take.
std::optional<Pixels> WaitForStill(const Look& look) {
    Pixels previous = look();
    for (int i = 0; i < 60; ++i) {
        SleepMs(150);
        Pixels now = look();
        if (now == previous) return now;
        previous = now;
    }
    return std::nullopt;
}

bool KeepsChanging(const Look& look) {
    // Bounded only so that a broken run ends: a slow machine, or an emulated one, may take
    // seconds to load the frames before the picture moves (an arm64 viewer under qemu once
    // took more than five).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A set counts different pictures, the first look included. Four are needed, so a single
    // change, or flipping between two pictures, is not enough.
    std::set<Pixels> seen{look()};
    while (seen.size() < 4 && std::chrono::steady_clock::now() < give_up) {
        SleepMs(25);
        seen.insert(look());
    }
    return seen.size() >= 4;
}

// A process ended by a signal fails WIFEXITED, so a crash does not count as clean, nor does one
// still running after 10 seconds.
bool EndsCleanly(Process& process) {
    int status = -1;
    return process.WaitForExit(10000, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// CPU time used over time passed: 125 ms of work in 250 ms is 0.5, and several busy threads can
// bring it above 1. The time passed is measured, because a sleep may last longer than asked.
double CpuShare(pid_t pid, int ms) {
    const auto start = std::chrono::steady_clock::now();
    const double before = ProcessCpuMs(pid);
    SleepMs(ms);
    const double used = ProcessCpuMs(pid) - before;
    const double passed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return used / passed;
}

bool WaitForRest(pid_t pid) {
    // At rest means that not one clock tick was charged during a whole window of 250 ms. Eighty
    // windows bound the wait to about 20 seconds.
    for (int i = 0; i < 80; ++i) {
        if (CpuShare(pid, 250) == 0) return true;
    }
    return false;
}

void IgnoreXErrors() {
    // Xlib's default handler ends the program on an error such as a window that vanished between
    // being listed and being asked about. The handler set here holds for the whole process, and
    // the failed call then reports through its return value.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// Looks at direct children of the root only, by exact size and in a viewable state. Gives 0 when
// none matches, so callers can poll it.
Window XServer::FindTopLevel(int width, int height) const {
    Window root, parent, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(display_, children[i], &attrs) && attrs.map_state == IsViewable &&
            attrs.width == width && attrs.height == height) {
            found = children[i];
        }
    }
    if (children) XFree(children);
    return found;
}

void XServer::FocusFollowsPointer() const {
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled the request, so keys sent through another connection
    // afterwards find the new focus.
    XSync(display_, False);
}

bool Process::Start(const std::vector<std::string>& argv, const std::string& display,
                    const std::vector<std::string>& environment, int stdin_fd) {
    // The pointers refer to the strings of `argv`; the child has its own copy of that memory after
    // the fork. Returning true means only that the fork worked: a program that cannot be executed
    // shows up later as exit status 127.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // A program started on a test's X server goes to it, not to the compositor of whoever
        // runs the tests.
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1), unsetenv("WAYLAND_DISPLAY");
        // Applied after the display settings above, so an entry can override them, for instance by
        // setting WAYLAND_DISPLAY again.
        for (const std::string& e : environment) {
            if (e[0] == '-') {
                unsetenv(e.c_str() + 1);
            } else {
                const auto eq = e.find('=');
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
        }
        const int in = stdin_fd >= 0 ? stdin_fd : open("/dev/null", O_RDWR);
        // The duplicate made by dup2 does not carry close-on-exec, so a descriptor opened with
        // that flag still reaches the program as its standard input.
        if (in >= 0) dup2(in, STDIN_FILENO);
        execvp(args[0], args.data());
        // _exit rather than exit: the child must not run the test program's exit handlers or flush
        // its copied output buffers.
        _exit(127);
    }
    return true;
}

bool Process::WaitForExit(int timeout_ms, int* status) {
    for (int waited = 0; pid_ > 0; waited += 5) {
        int s = 0;
        if (waitpid(pid_, &s, WNOHANG) == pid_) {
            // Once reaped, the pid may be given to another process. Clearing it keeps Stop from
            // signalling a stranger, and makes a second wait return false at once.
            pid_ = -1;
            if (status) *status = s;
            return true;
        }
        // Checked after waitpid, so a timeout of 0 still looks once.
        if (waited >= timeout_ms) return false;
        SleepMs(5);
    }
    return false;
}

Process::~Process() { Stop(); }

void Process::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!WaitForExit(2000, nullptr)) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait without a limit comes to an end;
            // it also reaps the child.
            waitpid(pid_, nullptr, 0);
        }
    }
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ignored;
    // Direct children only, found by reading the parent's pid from every process's stat file. A
    // process that ends during the scan leaves an empty text and is passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // pid (comm) state ppid ...: the command's name may hold spaces and brackets.
        const auto end_of_name = text.rfind(')');
        if (end_of_name == std::string::npos) continue;
        std::istringstream fields(text.substr(end_of_name + 2));
        std::string state;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

void EndAll(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) kill(pid, SIGTERM);
    for (int waited = 0; waited < 2000; waited += 20) {
        bool any = false;
        // These need not be children of this process, so they are probed rather than waited for. A
        // zombie still answers signal 0 but has an empty command line, which is how it counts as
        // ended.
        for (pid_t pid : pids) any |= kill(pid, 0) == 0 && !CommandLine(pid).empty();
        if (!any) return;
        SleepMs(20);
    }
    for (pid_t pid : pids) kill(pid, SIGKILL);
}

std::string TempFile(const std::string& prefix) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    // Creates the file and writes the unique ending into `name` in place. The file stays on disk,
    // empty, when this returns.
    const int fd = mkstemp(name.data());
    if (fd < 0) return "";
    close(fd);
    return name;
}

std::vector<std::string> WithStderrTo(const std::string& log, const std::vector<std::string>& argv) {
    // The word after the script becomes $0, here the log, and the rest become "$@", so arguments
    // with spaces stay whole without quoting. Because of exec the program takes over the shell's
    // pid, and signals sent to that pid reach the program itself.
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" 2>\"$0\"", log};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> CommandLine(pid_t pid) {
    // The arguments in cmdline are each ended by a NUL. The list is empty for a process that is
    // gone or a zombie, which EndAll relies on.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> words;
    std::string word;
    while (std::getline(in, word, '\0')) words.push_back(word);
    return words;
}

bool XServer::Start(std::string* err, const std::string& screen, const std::string& window_manager) {
    int fds[2];
    // A plain pipe, without close-on-exec: the descriptor number given to -displayfd must still be
    // open once Xvfb runs.
    if (pipe(fds) != 0) {
        *err = "pipe failed";
        return false;
    }
    // -displayfd: the server takes the first free display and writes its number to the pipe.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     screen, "-nolisten", "tcp", "-noreset"};
    if (!server_.Start(argv, "")) {
        *err = "cannot start Xvfb";
        return false;
    }
    // With this copy closed, the read below sees the end of the pipe if Xvfb dies before it
    // reports, instead of waiting out the poll.
    close(fds[1]);
    std::string number;
    // Read byte by byte up to the newline, with at most 10 seconds' wait for each: "99\n" gives
    // the display name ":99".
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        *err = "Xvfb did not report a display";
        return false;
    }
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        *err = "cannot connect to Xvfb on " + name_;
        return false;
    }
    // Some viewers (wine's windows) get the keyboard only from a window manager.
    const char* asked = std::getenv("KERROWIND_E2E_WINDOW_MANAGER");
    // The environment variable wins over the argument, so a whole run can be given a window
    // manager from outside.
    const std::string wm = asked && *asked ? asked : window_manager;
    if (!wm.empty()) {
        if (!window_manager_.Start({wm}, name_)) {
            *err = std::string("cannot start ") + wm;
            return false;
        }
        // Starting says only that the process was forked; this gives the window manager time to
        // take over the display before windows appear.
        SleepMs(500);
    }
    return true;
}

XServer::~XServer() {
    // This body runs before the members are destroyed, so the connection is closed before server_
    // goes.
    if (display_) XCloseDisplay(display_);
}

namespace {

/// The viewable window titled `title` at or below `window`, or 0: a window manager puts the
/// program's window inside a frame of its own.
Window FindTitled(Display* display, Window window, const std::string& title) {
    // Depth first, with the title matched exactly. A window that has the title but is not viewable
    // does not end the search; its children are still looked at.
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attrs;
        if (match && XGetWindowAttributes(display, window, &attrs) && attrs.map_state == IsViewable) return window;
    }
    Window root, parent, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = FindTitled(display, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

Window XServer::WaitForWindow(const std::string& title, int timeout_ms) const {
    // The bound counts the sleeps, not the time the searches take, and a timeout of 0 still looks
    // once.
    for (int waited = 0; waited <= timeout_ms; waited += 20) {
        if (Window found = FindTitled(display_, DefaultRootWindow(display_), title)) return found;
        SleepMs(20);
    }
    return 0;
}

std::vector<std::uint32_t> XServer::Capture(Window window, int x0, int y0, int width,
                                            int height) const {
    std::vector<std::uint32_t> out;
    // Fails when the window is gone or the rectangle leaves it. That is an X error as well, so an
    // empty result can be returned only with a handler such as the one from IgnoreXErrors in
    // place.
    XImage* image = XGetImage(display_, window, x0, y0, width, height, AllPlanes, ZPixmap);
    if (!image) return out;
    // Row by row, so pixel (x, y) is at y * width + x: at width 800, (5, 2) is entry 1605. The
    // mask keeps the 24 colour bits.
    out.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return out;
}

bool XServer::Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process p;
    int status = 0;
    return p.Start(argv, name_) && p.WaitForExit(10000, &status) && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool XServer::TypeKeysym(unsigned long keysym) const {
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) return false;
    // Level 0 is what the key gives without Shift. For 'A' the key is found but its level 0 is
    // 'a', so Shift is held around the press; for 'a' it is not.
    bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
    KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XFlush(display_);
    return true;
}

bool CommandedTool::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int pair[2];
    // One end becomes the tool's standard input and carries both ways: commands go in and answers
    // come back on it. Close-on-exec keeps both ends out of other programs.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    socket_ = pair[0];
    const bool started = process_.Start(argv, "", environment, pair[1]);
    // Closed even when starting failed. While this copy stayed open, Do would not see the end of
    // the stream when the tool dies.
    close(pair[1]);
    return started;
}

CommandedTool::~CommandedTool() {
    if (socket_ < 0) return;
    // It ends at the end of its commands.
    shutdown(socket_, SHUT_WR);
    int status = 0;
    process_.WaitForExit(5000, &status);
    close(socket_);
}

bool CommandedTool::Do(const std::string& command) {
    const std::string line = command + "\n";
    if (write(socket_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    std::string answer;
    // The answer may arrive in pieces, so reading goes on up to a newline, with up to 20 seconds
    // for each piece. Only "ok" on its own line is success, and the next command should wait for
    // this answer, as nothing else tells answers apart.
    while (answer.find('\n') == std::string::npos) {
        pollfd p{socket_, POLLIN, 0};
        char buffer[16];
        if (poll(&p, 1, 20000) != 1) return false;
        const ssize_t n = read(socket_, buffer, sizeof buffer);
        if (n <= 0) return false;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer == "ok\n";
}

}  // namespace e2e
