// Picks the window layer. A layer is chosen by the program's own setting or by the display
// the session offers; no setting of another program's (SDL_VIDEODRIVER, say) has a say.
#include "app/window_layer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include "app/win32/win32_window.h"
#elif defined(__EMSCRIPTEN__)
#include "app/web/web_window.h"
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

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
    // A compositor's socket that is not there is told before the module and its libraries are
    // loaded, so falling back to X costs nothing (the socket comes from the compositor's own
    // name or the session's runtime folder, as libwayland finds it).
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!IsSet("WAYLAND_SOCKET") && name && *name && (name[0] == '/' || (runtime && *runtime))) {
        const std::string socket = name[0] == '/' ? std::string(name) : std::string(runtime) + "/" + name;
        struct stat info;
        if (stat(socket.c_str(), &info) != 0) {
            *err = std::string("cannot connect to the Wayland compositor ") + name + ": " + std::strerror(errno);
            return nullptr;
        }
    }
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

std::unique_ptr<ViewerWindow> OpenDefaultLayer(std::string* err) {
    // Wherever a Wayland session runs, its own protocol: a desktop that runs XWayland beside
    // itself sets both variables, and through XWayland the compositor would scale the window
    // itself (doubling rows at fractional scales) or blur it. X where only X is there. Each is
    // the other's fallback when it cannot start (a socket left over from a session, XWayland
    // gone, no authority), which says nothing unless both fail; then the line gives both reasons.
    const Layer& x11 = kLayers[0];
    const Layer& wayland = kLayers[1];
    std::vector<const Layer*> order;
    if (IsSet("WAYLAND_DISPLAY")) order.push_back(&wayland);
    if (IsSet("DISPLAY")) order.push_back(&x11);
    if (order.empty()) {
        *err = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    std::vector<std::string> reasons;
    for (const Layer* layer : order) {
        std::string reason;
        if (auto window = layer->open(&reason)) return window;
        // A reason both give (a setting of the program's own that neither takes) is said once.
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
    }
    *err = reasons[0];
    for (std::size_t i = 1; i < reasons.size(); ++i) *err += "; " + reasons[i];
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
