// The desktop's light or dark style, which the Wayland window's own title bar follows: what the
// settings portal says (org.freedesktop.appearance color-scheme, the desktop-neutral answer),
// else GNOME's own setting (org.gnome.desktop.interface color-scheme), else light. It is read
// and then watched on a thread of its own, through GLib's GIO in a module of its own
// (kerrowind-desktop-style.so): GIO speaks D-Bus to the portal and reads GNOME's setting through
// GSettings (whose database has no D-Bus interface to read it by), and neither its libraries nor
// the session bus's answer ever hold up the first picture. Without a session bus, or the module,
// the bar is light.
#pragma once

#include <atomic>
#include <memory>

namespace kerrowind::desktop_style {

/// What the desktop has said of its style.
enum Told : int { kNotYet = -1, kLight = 0, kDark = 1 };

/// Starts reading the desktop's style and watching it change, on a thread of its own: the value
/// returned is set to what the desktop says, first its style now, then each change. Null where
/// no thread can be had.
std::shared_ptr<std::atomic<int>> Watch();

}  // namespace kerrowind::desktop_style

/// The module's entry point, all it exports: tells `told` the desktop's style, then its changes,
/// for as long as the program runs; returns at once where there is no session bus to ask.
extern "C" __attribute__((visibility("default"))) void kerrowind_watch_desktop_style(std::atomic<int>* told);
