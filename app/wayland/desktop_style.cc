#include "app/wayland/desktop_style.h"

#include <dlfcn.h>

#include <string>
#include <system_error>
#include <thread>

namespace kerrowind::desktop_style {

std::shared_ptr<std::atomic<int>> Watch() {
    auto told = std::make_shared<std::atomic<int>>(kNotYet);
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
