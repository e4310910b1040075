// The helper modules (the Wayland layer's title font, the desktop's settings, GNOME's setting)
// are installed beside the Wayland layer's module, in the program's module folder; each is
// loaded on the thread that needs it and never unloaded (its code keeps running or is kept).
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <string>

// KERROWIND_MODULE_FROM_BIN, the module folder from the program's: set by the build.

namespace kerrowind {

/// Entry point `entry` of module `file_name`, from the folder of the module or program that
/// holds `here` (any function of the caller's), else, for the program itself, from its module
/// folder; null where the module or the entry point cannot be had.
template <typename Entry>
Entry EntryBeside(const void* here, const char* file_name, const char* entry) {
    Dl_info info{};
    if (dladdr(here, &info) == 0 || !info.dli_fname) return nullptr;
    const std::string loaded_from = info.dli_fname;
    const std::string folder = loaded_from.substr(0, loaded_from.rfind('/') + 1);
    for (const std::string& file : {folder + file_name, folder + KERROWIND_MODULE_FROM_BIN "/" + file_name}) {
        if (access(file.c_str(), F_OK) != 0) continue;
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        return module ? reinterpret_cast<Entry>(dlsym(module, entry)) : nullptr;
    }
    return nullptr;
}

}  // namespace kerrowind
