#include "app/desktop/desktop_settings.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/module_beside.h"

namespace kerrowind::desktop_settings {

namespace {

/// The session bus's address: the session's own setting, else the bus of the user's session in
/// its runtime folder (where systemd puts it); empty where there is none, and then the modules
/// and their libraries are not loaded. Never a bus started for the asking, as autolaunching would.
std::string SessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info;
        if (stat(socket.c_str(), &info) == 0) return "unix:path=" + socket;
    }
    return "";
}

/// The user's own settings folder, where kdeglobals is written: empty where there is none.
std::string UserConfigFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return config;
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home) + "/.config";
    return "";
}

/// Whether KDE's kdeglobals asks for no animations: the user's file, else the system's
/// defaults (the first of XDG_CONFIG_DIRS that sets the speed).
bool KdeReducesMotion(const std::string& user_folder) {
    auto factor_in = [](const std::string& file) -> std::optional<double> {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        // A settings file is small: what lies past its first 256 kB is not read.
        std::string text(256 * 1024, '\0');
        std::size_t got = 0;
        for (ssize_t n; got < text.size() && (n = read(fd, text.data() + got, text.size() - got)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        text.resize(got);
        return KdeAnimationFactor(text);
    };
    if (!user_folder.empty()) {
        if (auto factor = factor_in(user_folder + "/kdeglobals")) return *factor == 0;
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view rest = dirs && *dirs ? dirs : "/etc/xdg";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue;
        if (auto factor = factor_in(std::string(dir) + "/kdeglobals")) return *factor == 0;
    }
    return false;
}

/// Reads kdeglobals, then reads it again each time it is written, replaced or removed in the
/// user's settings folder, for as long as the program runs.
void WatchKdeglobals(const std::shared_ptr<Said>& said) {
    const std::string folder = UserConfigFolder();
    const int watch = inotify_init1(IN_CLOEXEC);
    // Watched before it is read, so no change falls between the two.
    const bool watching = watch >= 0 && !folder.empty() &&
                          inotify_add_watch(watch, folder.c_str(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE) >= 0;
    said->kde_reduces.store(KdeReducesMotion(folder));
    said->kde_said.store(true);
    if (!watching) {
        if (watch >= 0) close(watch);
        return;
    }
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = read(watch, events, sizeof events);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            break;
        }
        bool ours = false;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && std::string_view(event->name) == "kdeglobals") ours = true;
            if (event->mask & IN_Q_OVERFLOW) ours = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (ours) said->kde_reduces.store(KdeReducesMotion(folder));
    }
    close(watch);
}

/// Whether KDE's settings may say something here: a KDE session, or a kdeglobals of the user's
/// (which KDE's programs write wherever they run). Elsewhere no thread watches for one.
bool KdeglobalsWanted() {
    if (const char* desktops = std::getenv("XDG_CURRENT_DESKTOP")) {
        std::string_view rest = desktops;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            if (rest.substr(0, colon) == "KDE") return true;
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    const std::string folder = UserConfigFolder();
    struct stat info;
    return !folder.empty() && stat((folder + "/kdeglobals").c_str(), &info) == 0;
}

}  // namespace

std::shared_ptr<Said> Watch() {
    auto said = std::make_shared<Said>();
    said->asked = std::chrono::steady_clock::now();
    const bool kde = KdeglobalsWanted();
    // Without a bus, or its module, the style is never said: light.
    const std::string bus = SessionBus();
    try {
        // Each thread keeps its own share of what is said; they run until the program ends.
        if (kde) {
            said->kde_said.store(false);
            std::thread([said] { WatchKdeglobals(said); }).detach();
        }
        if (!bus.empty()) {
            said->bus_said.store(false);
            std::thread([said, bus] {
                auto watch = EntryBeside<decltype(&kerrowind_watch_desktop_settings)>(
                    reinterpret_cast<void*>(&Watch), "kerrowind-desktop-settings.so", "kerrowind_watch_desktop_settings");
                if (watch) watch(bus.c_str(), said.get());
                // The watch returns only where the bus cannot be reached or closes.
                said->bus_said.store(true);
            }).detach();
        }
    } catch (const std::system_error&) {
        // No thread to be had: the settings stay as they are, and nothing is awaited.
        said->kde_said.store(true);
        said->bus_said.store(true);
    }
    return said;
}

}  // namespace kerrowind::desktop_settings
