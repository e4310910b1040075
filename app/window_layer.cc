// Picks the window layer. The X11 layer is built in and opens with the fewest libraries; the
// SDL layer lives in a module of its own so that SDL's libraries are loaded only on displays
// that need them.
#include "app/window_layer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "app/x11/x11_window.h"

namespace kerrowind {
namespace {

using OpenSdlWindow = decltype(&kerrowind_open_sdl_window);

/// The folder the running executable lives in, with a trailing slash.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string folder(path, static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

/// Loads the SDL layer's module from beside the executable (a build tree) or from where it is
/// installed, relative to the executable, so an installed copy never loads another's module.
std::unique_ptr<ViewerWindow> OpenSdlLayer(const char* driver, std::string* err) {
    const std::string folder = ExecutableFolder();
    void* module = nullptr;
    std::string why;
    for (const char* place : {"", KERROWIND_SDL_MODULE_FROM_BIN "/"}) {
        const std::string file = folder + place + "kerrowind-sdl.so";
        if (access(file.c_str(), F_OK) != 0) continue;
        module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) break;
        why = dlerror();
    }
    if (!module) {
        *err = "cannot load the SDL window layer: " + (why.empty() ? "kerrowind-sdl.so not found" : why);
        return nullptr;
    }
    auto open = reinterpret_cast<OpenSdlWindow>(dlsym(module, "kerrowind_open_sdl_window"));
    if (!open) {
        *err = "cannot load the SDL window layer: " + std::string(dlerror());
        return nullptr;
    }
    return std::unique_ptr<ViewerWindow>(open(driver, err));
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::unique_ptr<ViewerWindow> OpenWindowLayer(std::string* err) {
    // A driver named for SDL (as the tests name its dummy driver) is a request for SDL.
    if (IsSet("SDL_VIDEODRIVER")) return OpenSdlLayer(nullptr, err);
    if (IsSet("DISPLAY")) return X11Window::Open(err);
    // Left to itself SDL would fall back to drivers that draw nowhere and play unseen.
    if (IsSet("WAYLAND_DISPLAY")) return OpenSdlLayer("wayland", err);
    *err = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
}

}  // namespace kerrowind
