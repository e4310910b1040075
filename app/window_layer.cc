// Picks the window layer. A layer is chosen by the program's own setting or by the display
// the session offers; no setting of another program's (SDL_VIDEODRIVER, say) has a say.
#include "app/window_layer.h"

#include <cstdlib>
#include <string_view>

#if defined(_WIN32)
#include "app/win32/win32_window.h"
#elif defined(__EMSCRIPTEN__)
#include "app/web/web_window.h"
#else
#include <dlfcn.h>
#include <unistd.h>

#include "app/x11/x11_window.h"
#endif

namespace kerrowind {
namespace {

using Opener = std::unique_ptr<ViewerWindow> (*)(std::string* err);

struct Layer {
    std::string_view name;
    Opener open;
};

#if defined(__EMSCRIPTEN__)

constexpr Layer kLayers[] = {
    {"web", [](std::string* err) -> std::unique_ptr<ViewerWindow> { return WebWindow::Open(err); }},
};

/// In a page the canvas is the only place to draw.
std::unique_ptr<ViewerWindow> OpenDefaultLayer(std::string* err) { return kLayers[0].open(err); }

#elif defined(_WIN32)

constexpr Layer kLayers[] = {
    {"win32", [](std::string* err) -> std::unique_ptr<ViewerWindow> { return Win32Window::Open(err); }},
};

/// Windows has one layer; DISPLAY, which wine passes through from X, is no concern of it.
std::unique_ptr<ViewerWindow> OpenDefaultLayer(std::string* err) { return kLayers[0].open(err); }

#else

/// The folder the running executable lives in, with a trailing slash.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string folder(path, static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

/// Opens the Wayland layer from its module, found beside the executable (a build tree) or
/// where it is installed relative to the executable, so an installed copy never loads
/// another's module. Its libraries are loaded only on a Wayland session.
std::unique_ptr<ViewerWindow> OpenWaylandLayer(std::string* err) {
    const std::string folder = ExecutableFolder();
    const std::string file_name = "kerrowind-wayland.so";
    std::string why = file_name + " not found";
    for (const char* place : {"", KERROWIND_MODULE_FROM_BIN "/"}) {
        const std::string file = folder + place + file_name;
        if (access(file.c_str(), F_OK) != 0) continue;
        if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* entry = dlsym(module, "kerrowind_open_wayland_window")) {
                auto open = reinterpret_cast<decltype(&kerrowind_open_wayland_window)>(entry);
                return std::unique_ptr<ViewerWindow>(open(err));
            }
        }
        why = dlerror();
        break;
    }
    *err = "cannot load the wayland window layer: " + why;
    return nullptr;
}

constexpr Layer kLayers[] = {
    {"x11", [](std::string* err) -> std::unique_ptr<ViewerWindow> { return X11Window::Open(err); }},
    {"wayland", OpenWaylandLayer},
};

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::unique_ptr<ViewerWindow> OpenDefaultLayer(std::string* err) {
    // With both an X display and a Wayland compositor (XWayland), the X11 layer: it starts
    // faster and holds less, and X delivers the same input. The Wayland layer is the fallback
    // when the X display cannot be opened beside a working compositor (XWayland gone, no
    // authority), and says nothing unless it fails too; then the line gives both reasons.
    const bool x = IsSet("DISPLAY"), wayland = IsSet("WAYLAND_DISPLAY");
    if (!x && !wayland) {
        *err = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    std::string x_err;
    if (x) {
        if (auto window = kLayers[0].open(&x_err)) return window;
        if (!wayland) {
            *err = x_err;
            return nullptr;
        }
    }
    std::string wayland_err;
    if (auto window = kLayers[1].open(&wayland_err)) return window;
    // A reason both give (a setting of the program's own that neither takes) is said once.
    *err = !x || x_err == wayland_err ? wayland_err : x_err + "; " + wayland_err;
    return nullptr;
}

#endif

}  // namespace

std::unique_ptr<ViewerWindow> OpenWindowLayer(std::string* err) {
    const char* asked = std::getenv("KERROWIND_WINDOW_LAYER");
    if (!asked || !*asked) return OpenDefaultLayer(err);
    std::string names;
    for (const Layer& layer : kLayers) {
        if (layer.name == asked) return layer.open(err);
        names += (names.empty() ? "" : ", ") + std::string(layer.name);
    }
    *err = "KERROWIND_WINDOW_LAYER=" + std::string(asked) + " names no window layer of this build (it has " +
           names + ")";
    return nullptr;
}

}  // namespace kerrowind
