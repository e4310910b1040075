// What the Linux desktop says of three of the person's settings, for the X11 and Wayland layers:
// its light or dark style and the title bar's buttons (which the Wayland window's own title bar
// follows), and whether they asked for reduced motion (which every layer's pacer follows).
//
// The style: what the settings portal says (org.freedesktop.appearance color-scheme, the
// desktop-neutral answer), else GNOME's own setting (org.gnome.desktop.interface color-scheme),
// else light. The buttons: GNOME's button-layout, through the portal, else through GSettings;
// else close alone. Reduced motion: asked for where any of these says so: the portal's own key
// (org.freedesktop.appearance reduced-motion, where the running portal has it), GNOME's
// animations switched off (org.gnome.desktop.interface enable-animations, through the portal,
// else through GSettings), KDE Plasma's animation speed at its least (AnimationDurationFactor 0,
// through the KDE portal or read from kdeglobals itself). Until the sources asked have said,
// motion counts as reduced (for 5 s at most), so the first pictures after frame 0 never
// jump for a person who asked for it while the desktop is still answering.
//
// Each is read and then watched on a thread of its own, in modules of their own: the portal over
// the session bus with libdbus (kerrowind-desktop-settings.so), GNOME's settings through GIO's
// GSettings, whose database has no D-Bus interface to read it by (kerrowind-gnome-setting.so,
// loaded only where no portal answers); kdeglobals is a file, read and watched with inotify.
// Neither their libraries nor the bus's answer ever hold up the first picture. What another
// process answers is input: an answer of the wrong type or out of range says nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kerrowind::desktop_settings {

/// What the desktop has said of its style.
enum Style : int { kNotYet = -1, kLight = 0, kDark = 1 };

/// A title bar's buttons, as GNOME's button-layout names them (org.gnome.desktop.wm.preferences:
/// "appmenu:minimize,close" puts those before the colon at the left, the others at the right,
/// each side in the order named). Only minimise and close are kept: a window of fixed size
/// offers no maximise, and the menus and icons are the desktop's own.
enum class Button : std::uint8_t { kMinimise, kClose };
struct Buttons {
    std::vector<Button> left, right;
    bool operator==(const Buttons&) const = default;
};
/// GNOME's default: close alone, at the right.
inline Buttons DefaultButtons() { return {{}, {Button::kClose}}; }

/// The buttons `layout` names; each at most once (where it is named twice, where it is first).
Buttons ParseButtonLayout(std::string_view layout);
/// Buttons packed in an int, for Said (4 bits a button, at most 3 a side), and back again.
int PackButtons(const Buttons& buttons);
Buttons UnpackButtons(int packed);

/// What the desktop has said so far: written by the watching threads, read by the window's
/// loop at its pumps.
struct Said {
    std::atomic<int> style{kNotYet};
    /// The title bar's buttons (PackButtons), kNotYet until the desktop says them.
    std::atomic<int> buttons{kNotYet};
    // Each source of the motion preference as it last said: true asks for reduced motion.
    std::atomic<bool> portal_reduces{false};
    std::atomic<bool> gnome_reduces{false};
    std::atomic<bool> kde_reduces{false};
    // Whether each source asked has said its first word on motion: the session bus's (the
    // portal, else GNOME's settings) and kdeglobals'. A source not asked counts as having said.
    std::atomic<bool> bus_said{true};
    std::atomic<bool> kde_said{true};
    /// When the sources were asked.
    std::chrono::steady_clock::time_point asked{};

    /// How long motion counts as reduced while a source has not said yet: the person who asked
    /// for it never sees the first pictures jump while the desktop answers (a portal started for
    /// the asking has taken over a second on a busy machine), and one who did not gets the usual
    /// pace soon even where a source never answers (each question waits 5 s at most).
    static constexpr std::chrono::milliseconds kUnsaidWait{5000};

    /// Whether motion is to be reduced at `now`: where any source asks for it, and while a
    /// source asked has not said yet (for kUnsaidWait at most).
    bool ReducedMotion(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const {
        const bool unsaid = !bus_said.load(std::memory_order_relaxed) || !kde_said.load(std::memory_order_relaxed);
        return (unsaid && now - asked < kUnsaidWait) || portal_reduces.load(std::memory_order_relaxed) ||
               gnome_reduces.load(std::memory_order_relaxed) || kde_reduces.load(std::memory_order_relaxed);
    }
};

/// Starts reading the desktop's settings and watching them change, on threads of their own:
/// what is returned is set to what the desktop says, first its settings now, then each change.
/// Where no thread can be had, it stays as it is (light, no reduced motion).
std::shared_ptr<Said> Watch();

/// KDE's animation speed as `kdeglobals` (an INI file) sets it: AnimationDurationFactor in its
/// [KDE] group; empty where it sets none, or none that is a number of 0 or more.
std::optional<double> KdeAnimationFactor(std::string_view kdeglobals);

}  // namespace kerrowind::desktop_settings

/// The portal module's entry point, all it exports: tells `said` the desktop's settings as the
/// session bus at `bus` (an address) says them, then their changes, for as long as the program
/// runs; returns where the bus cannot be reached or closes.
extern "C" __attribute__((visibility("default"))) void kerrowind_watch_desktop_settings(
    const char* bus, kerrowind::desktop_settings::Said* said);

/// The GNOME setting module's: tells `said` GNOME's settings (the style and the animations),
/// then their changes, for as long as the program runs; false at once where GNOME's settings
/// are not installed.
extern "C" __attribute__((visibility("default"))) bool kerrowind_follow_gnome_setting(
    kerrowind::desktop_settings::Said* said);
