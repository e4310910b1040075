// The Wayland layer's helper modules (the title font, the desktop's style, GNOME's setting) are
// installed beside the module that loads them; each is loaded on the thread that needs it and
// never unloaded (its code keeps running or is kept).
#pragma once

#include <dlfcn.h>

#include <string>

namespace kerrowind {

/// Entry point `entry` of module `file_name`, from the folder of the module that holds `here`
/// (any function of the caller's); null where the module or the entry point cannot be had.
template <typename Entry>
Entry EntryBeside(const void* here, const char* file_name, const char* entry) {
    Dl_info info{};
    if (dladdr(here, &info) == 0 || !info.dli_fname) return nullptr;
    const std::string loaded_from = info.dli_fname;
    const std::string file = loaded_from.substr(0, loaded_from.rfind('/') + 1) + file_name;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<Entry>(dlsym(module, entry)) : nullptr;
}

}  // namespace kerrowind
