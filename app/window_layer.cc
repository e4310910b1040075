// Picks the window layer. The X11 layer is built in and opens with the fewest libraries; the
// Wayland and SDL layers live in modules of their own, so that their libraries are loaded only
// where they are needed.
#include "app/window_layer.h"

#ifdef _WIN32

namespace kerrowind {

// On Windows SDL is the window layer, linked in; DISPLAY, which wine passes through from X, is
// no concern of it.
std::unique_ptr<ViewerWindow> OpenWindowLayer(std::string* err) {
    return std::unique_ptr<ViewerWindow>(kerrowind_open_sdl_window(nullptr, err));
}

}  // namespace kerrowind

#else

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include "app/x11/x11_window.h"

namespace kerrowind {
namespace {

/// The folder the running executable lives in, with a trailing slash.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string folder(path, static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

/// Loads a window layer's module (`name` is "sdl" or "wayland") from beside the executable (a
/// build tree) or from where it is installed, relative to the executable, so an installed copy
/// never loads another's module; returns its entry point `symbol`, or null with `err` set.
void* LoadLayer(const std::string& name, const char* symbol, std::string* err) {
    const std::string folder = ExecutableFolder();
    const std::string file_name = "kerrowind-" + name + ".so";
    std::string why = file_name + " not found";
    for (const char* place : {"", KERROWIND_MODULE_FROM_BIN "/"}) {
        const std::string file = folder + place + file_name;
        if (access(file.c_str(), F_OK) != 0) continue;
        if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* entry = dlsym(module, symbol)) return entry;
        }
        why = dlerror();
        break;
    }
    *err = "cannot load the " + name + " window layer: " + why;
    return nullptr;
}

std::unique_ptr<ViewerWindow> OpenSdlLayer(const char* driver, std::string* err) {
    auto open = reinterpret_cast<decltype(&kerrowind_open_sdl_window)>(
        LoadLayer("sdl", "kerrowind_open_sdl_window", err));
    return std::unique_ptr<ViewerWindow>(open ? open(driver, err) : nullptr);
}

std::unique_ptr<ViewerWindow> OpenWaylandLayer(std::string* err) {
    auto open = reinterpret_cast<decltype(&kerrowind_open_wayland_window)>(
        LoadLayer("wayland", "kerrowind_open_wayland_window", err));
    return std::unique_ptr<ViewerWindow>(open ? open(err) : nullptr);
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::unique_ptr<ViewerWindow> OpenWindowLayer(std::string* err) {
    // A driver named for SDL (as the tests name its dummy driver) is a request for SDL.
    if (IsSet("SDL_VIDEODRIVER")) return OpenSdlLayer(nullptr, err);
    // With both an X display and a Wayland compositor (XWayland), the X11 layer: it starts
    // faster and holds less, and X delivers the same input.
    if (IsSet("DISPLAY")) return X11Window::Open(err);
    if (IsSet("WAYLAND_DISPLAY")) return OpenWaylandLayer(err);
    *err = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
}

}  // namespace kerrowind

#endif
