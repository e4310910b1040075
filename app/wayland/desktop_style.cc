#include "app/wayland/desktop_style.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

#include <string>
#include <system_error>
#include <thread>

namespace kerrowind::desktop_style {

namespace {

/// Whether the session has a bus to ask: its address set, or the user's bus in the runtime
/// folder (where systemd puts it). Without one the module and its libraries are not loaded.
bool HasSessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &info) == 0;
}

}  // namespace

std::shared_ptr<std::atomic<int>> Watch() {
    auto told = std::make_shared<std::atomic<int>>(kNotYet);
    if (!HasSessionBus()) return told;
    // The module beside the one this code is in (the Wayland layer's).
    Dl_info here{};
    if (dladdr(reinterpret_cast<void*>(&Watch), &here) == 0 || !here.dli_fname) return told;
    const std::string loaded_from = here.dli_fname;
    const std::string file = loaded_from.substr(0, loaded_from.rfind('/') + 1) + "kerrowind-desktop-style.so";
    try {
        // The thread keeps its own share of the answer; it runs until the program ends.
        std::thread([told, file] {
            // Never unloaded: the watch runs in it.
            void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) return;
            if (auto watch = reinterpret_cast<decltype(&kerrowind_watch_desktop_style)>(
                    dlsym(module, "kerrowind_watch_desktop_style"))) {
                watch(told.get());
            }
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return told;
}

}  // namespace kerrowind::desktop_style
