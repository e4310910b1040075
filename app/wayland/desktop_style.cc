#include "app/wayland/desktop_style.h"

#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <system_error>
#include <thread>

#include "app/wayland/module_beside.h"

namespace kerrowind::desktop_style {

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

}  // namespace

std::shared_ptr<std::atomic<int>> Watch() {
    auto told = std::make_shared<std::atomic<int>>(kNotYet);
    std::string bus = SessionBus();
    if (bus.empty()) return told;
    try {
        // The thread keeps its own share of the answer; it runs until the program ends.
        std::thread([told, bus] {
            if (auto watch = EntryBeside<decltype(&kerrowind_watch_desktop_style)>(
                    reinterpret_cast<void*>(&Watch), "kerrowind-desktop-style.so", "kerrowind_watch_desktop_style")) {
                watch(bus.c_str(), told.get());
            }
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return told;
}

}  // namespace kerrowind::desktop_style
