// The desktop's light or dark style, which the Wayland window's own title bar follows: what the
// settings portal says (org.freedesktop.appearance color-scheme, the desktop-neutral answer),
// else GNOME's own setting (org.gnome.desktop.interface color-scheme), else light. It is read
// and then watched on a thread of its own, in modules of their own: the portal over the session
// bus with libdbus (kerrowind-desktop-style.so), GNOME's setting through GIO's GSettings, whose
// database has no D-Bus interface to read it by (kerrowind-gnome-setting.so, loaded only where
// no portal answers). Neither their libraries nor the bus's answer ever hold up the first
// picture. Without a session bus, or the modules, the bar is light.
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

/// The desktop's style module's entry point, all it exports: tells `told` the desktop's style as
/// the session bus at `bus` (an address) says it, then its changes, for as long as the program
/// runs; returns where the bus cannot be reached.
extern "C" __attribute__((visibility("default"))) void kerrowind_watch_desktop_style(const char* bus,
                                                                                    std::atomic<int>* told);

/// The GNOME setting module's: tells `told` GNOME's setting, then its changes, for as long as the
/// program runs; false at once where GNOME's settings are not installed.
extern "C" __attribute__((visibility("default"))) bool kerrowind_follow_gnome_setting(std::atomic<int>* told);
