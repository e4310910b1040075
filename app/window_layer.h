// Which window layer draws the main window, and opening it. The X11 layer serves every X
// display (XWayland included); the Wayland layer a Wayland session without X; the SDL layer
// whatever SDL_VIDEODRIVER names. The last two are modules, loaded only when needed. On
// Windows the SDL layer is the only one, linked in.
#pragma once

#include <memory>
#include <string>

#include "playback/frame_loop.h"

namespace kerrowind {

/// Opens and shows the window on the display the environment names, with its picture area's
/// background, through the layer that serves it. On failure returns null and sets `err` to
/// one line.
std::unique_ptr<ViewerWindow> OpenWindowLayer(std::string* err);

}  // namespace kerrowind

// A layer module's entry point is all it exports.
#ifdef _WIN32
#define KERROWIND_LAYER_ENTRY extern "C"
#else
#define KERROWIND_LAYER_ENTRY extern "C" __attribute__((visibility("default")))
#endif

/// The Wayland layer's entry point: a window the caller owns, or null with `err` set to one
/// line.
extern "C" kerrowind::ViewerWindow* kerrowind_open_wayland_window(std::string* err);

/// The SDL layer's entry point. `driver` names SDL's video driver, or is null to leave the
/// choice to SDL (and SDL_VIDEODRIVER). Returns a window the caller owns, or null with `err`
/// set to one line.
extern "C" kerrowind::ViewerWindow* kerrowind_open_sdl_window(const char* driver, std::string* err);
