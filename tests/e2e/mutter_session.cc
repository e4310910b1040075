// Mutter nested in Xvfb for the end-to-end tests and the benchmark. Waits here are bounds that
// keep a broken run from hanging, never measurements.
#include "mutter_session.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace e2e {
namespace {

constexpr char kMutter[] = "/usr/bin/mutter";

}  // namespace

bool HasMutter() { return access(kMutter, X_OK) == 0; }

bool MutterSession::Start(std::string* err, const Options& options) {
    if (!x_.Start(err, "1024x768x24")) return false;
    char dir[] = "/tmp/kerrowind-mutter-XXXXXX";
    if (!mkdtemp(dir)) {
        *err = "cannot make a runtime folder";
        return false;
    }
    runtime_dir_ = dir;
    socket_ = "kerrowind-test";
    // The session's bus where a session has it, in its runtime folder. It offers no services
    // unless asked to: then those installed here, started with the session's settings and
    // desktop, as a GNOME session's bus starts them.
    const std::string bus = "unix:path=" + runtime_dir_ + "/bus";
    std::ofstream(runtime_dir_ + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        << "<busconfig><type>session</type><listen>" << bus << "</listen><auth>EXTERNAL</auth>"
        << (options.portal ? "<standard_session_servicedirs/>" : "")
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    // Its settings from a file of the session's own, not the user's: no animations, so that a
    // new window shows at its size at once rather than growing into place over a quarter second.
    std::error_code made;
    std::filesystem::create_directories(runtime_dir_ + "/glib-2.0/settings", made);
    if (!WriteSettings()) {
        *err = "cannot write the session's settings";
        return false;
    }
    const std::vector<std::string> session = {"XDG_RUNTIME_DIR=" + runtime_dir_, "GSETTINGS_BACKEND=keyfile",
                                              "XDG_CONFIG_HOME=" + runtime_dir_, "XDG_CURRENT_DESKTOP=GNOME"};
    std::vector<std::string> bus_environment = session;
    bus_environment.insert(bus_environment.end(), {"WAYLAND_DISPLAY=" + socket_, "-DISPLAY", "-DBUS_SESSION_BUS_ADDRESS"});
    if (!bus_.Start({"dbus-daemon", "--config-file=" + runtime_dir_ + "/bus.conf", "--nofork"}, "", bus_environment)) {
        *err = "cannot start dbus-daemon";
        return false;
    }
    for (int i = 0; i < 250 && !std::filesystem::exists(runtime_dir_ + "/bus"); ++i) SleepMs(20);
    std::vector<std::string> argv = {kMutter, "--nested", "--wayland", "--wayland-display=" + socket_};
    // Without X, no Xwayland for X clients, which nothing then has.
    if (!options.with_x) argv.push_back("--no-x11");
    std::vector<std::string> environment = session;
    environment.insert(environment.end(), {"DBUS_SESSION_BUS_ADDRESS=" + bus, "-WAYLAND_DISPLAY"});
    if (!mutter_.Start(argv, x_.name(), environment)) {
        *err = "cannot start mutter";
        return false;
    }
    for (int i = 0; i < 1000 && !(output_ = x_.FindTopLevel(kOutputWidth, kOutputHeight)); ++i) SleepMs(20);
    for (int i = 0; i < 1000 && !std::filesystem::exists(runtime_dir_ + "/" + socket_); ++i) SleepMs(20);
    if (!output_ || !std::filesystem::exists(runtime_dir_ + "/" + socket_)) {
        *err = "mutter did not come up on " + x_.name();
        return false;
    }
    // Its X server's display and authority, from the command line mutter started it with.
    for (int i = 0; options.with_x && i < 500 && x_authority_.empty(); ++i) {
        for (pid_t child : ChildrenOf(mutter_.pid())) {
            const std::vector<std::string> words = CommandLine(child);
            if (words.empty() || words[0].find("Xwayland") == std::string::npos) continue;
            for (std::size_t w = 1; w < words.size(); ++w) {
                if (words[w][0] == ':') x_display_ = words[w];
                if (words[w] == "-auth" && w + 1 < words.size()) x_authority_ = words[w + 1];
            }
        }
        if (x_authority_.empty()) SleepMs(20);
    }
    if (options.with_x && (x_display_.empty() || x_authority_.empty())) {
        *err = "mutter started no X server";
        return false;
    }
    Display* d = x_.display();
    XWarpPointer(d, None, output_, 0, 0, 0, 0, kOutputWidth / 2, kOutputHeight / 2);
    XSync(d, False);
    return true;
}

bool MutterSession::SetColorScheme(const std::string& scheme) {
    color_scheme_ = scheme;
    return WriteSettings();
}

bool MutterSession::SetAnimations(bool on) {
    animations_ = on;
    return WriteSettings();
}

bool MutterSession::SetButtonLayout(const std::string& layout) {
    button_layout_ = layout;
    return WriteSettings();
}

bool MutterSession::WriteSettings() const {
    // Written whole, then moved into place, so a reader never sees half of it.
    const std::string file = runtime_dir_ + "/glib-2.0/settings/keyfile";
    {
        std::ofstream out(file + ".new");
        out << "[org/gnome/desktop/interface]\nenable-animations=" << (animations_ ? "true" : "false")
            << "\ncolor-scheme='" << color_scheme_ << "'\n";
        if (!button_layout_.empty()) out << "[org/gnome/desktop/wm/preferences]\nbutton-layout='" << button_layout_ << "'\n";
        if (!out) return false;
    }
    std::error_code moved;
    std::filesystem::rename(file + ".new", file, moved);
    return !moved;
}

std::optional<Point> MutterSession::FindViewerWindow() const {
    return FindClientArea(x_.Capture(output_, kOutputWidth, kOutputHeight), kOutputWidth, 1);
}

MutterSession::~MutterSession() {
    // Mutter first, while the bus it talks to is still there, with its X server; then the
    // services the bus started, then the bus.
    const std::vector<pid_t> x_server = mutter_.running() ? ChildrenOf(mutter_.pid()) : std::vector<pid_t>{};
    mutter_.Stop();
    EndAll(x_server);
    if (bus_.running()) EndAll(ChildrenOf(bus_.pid()));
    bus_.Stop();
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
}

}  // namespace e2e
