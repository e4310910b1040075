// The Wayland window layer as a module the viewer loads only on a Wayland session without X,
// so that an X start-up never loads libwayland, xkbcommon, fontconfig and FreeType.
#include "app/wayland/wayland_window.h"
#include "app/window_layer.h"

kerrowind::ViewerWindow* kerrowind_open_wayland_window(std::string* err) {
    return kerrowind::WaylandWindow::Open(err).release();
}
