// Which window layer draws the main window, and opening it. On Linux the Wayland layer serves a
// Wayland session (with XWayland beside it or not) and the X11 layer an X display, each the
// other's fallback; the setting KERROWIND_WINDOW_LAYER can name either. On Windows the Win32
// layer is the only one, in a web page the canvas layer.
#pragma once

#include <memory>
#include <string>

#include "playback/frame_loop.h"

namespace kerrowind {

/// Opens and shows the window through the layer KERROWIND_WINDOW_LAYER names, or else the
/// one that serves the display the environment names, with its picture area's background.
/// On failure returns null and sets `err` to one line.
std::unique_ptr<ViewerWindow> OpenWindowLayer(std::string* err);

}  // namespace kerrowind

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
/// The Wayland layer's entry point, all its module exports: a window the caller owns, or null
/// with `err` set to one line.
extern "C" __attribute__((visibility("default"))) kerrowind::ViewerWindow* kerrowind_open_wayland_window(
    std::string* err);
#endif
