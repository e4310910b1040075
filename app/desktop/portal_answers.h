// The settings portal's answers, as the desktop's settings module takes them: which settings it
// is asked for, and each answer or change taken only where it is a value of its setting's type
// and range. An answer is another process's: anything else says nothing. Plain functions over
// libdbus's messages, so the fuzz target can feed them any message at all.
#pragma once

#include <dbus/dbus.h>

#include "app/desktop/desktop_settings.h"

namespace kerrowind::portal_answers {

inline constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kSettings[] = "org.freedesktop.portal.Settings";
inline constexpr char kAppearance[] = "org.freedesktop.appearance";
inline constexpr char kGnomeInterface[] = "org.gnome.desktop.interface";
inline constexpr char kKdeGlobals[] = "org.kde.kdeglobals.KDE";
inline constexpr char kGnomeWindows[] = "org.gnome.desktop.wm.preferences";

/// The settings the portal is asked for: each a namespace and a key.
enum Setting { kColorScheme, kReducedMotion, kGnomeAnimations, kKdeAnimationSpeed, kButtonLayout, kSettingCount };
inline constexpr struct {
    const char* group;
    const char* key;
} kAsked[kSettingCount] = {
    {kAppearance, "color-scheme"},
    {kAppearance, "reduced-motion"},
    {kGnomeInterface, "enable-animations"},
    {kKdeGlobals, "AnimationDurationFactor"},
    {kGnomeWindows, "button-layout"},
};

/// What the portal has said of each motion setting: true where it asks for reduced motion.
struct Motion {
    bool reduces[kSettingCount] = {};
    bool Reduced() const {
        return reduces[kReducedMotion] || reduces[kGnomeAnimations] || reduces[kKdeAnimationSpeed];
    }
};

/// Takes what the portal says of `setting` at `it` (a Read reply's value, or a change's) into
/// `said` and `motion`; false where the value is not one of that setting's (a wrong type, a
/// number out of range, more variants round it than a portal puts), which says nothing.
bool Take(Setting setting, DBusMessageIter it, desktop_settings::Said* said, Motion* motion);

/// A SettingChanged signal's namespace, key and value, taken where they are one of ours.
void TakeChange(DBusMessage* message, desktop_settings::Said* said, Motion* motion);

}  // namespace kerrowind::portal_answers
