// The desktop's settings as a module of its own, loaded on the thread that watches them: what
// the settings portal says, asked over the session bus with libdbus, and its changes. Where no
// portal answers, GNOME's own settings, through GIO in a module of its own
// (kerrowind-gnome-setting.so), loaded only then: GIO with GLib holds several times what libdbus
// does, and a GNOME desktop always has the portal.
#include <dbus/dbus.h>

#include <cmath>
#include <string>
#include <string_view>

#include "app/desktop/desktop_settings.h"
#include "app/module_beside.h"

namespace {

namespace ds = kerrowind::desktop_settings;

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kGnomeInterface[] = "org.gnome.desktop.interface";
constexpr char kKdeGlobals[] = "org.kde.kdeglobals.KDE";

/// The settings the portal is asked for: each a namespace and a key.
enum Setting { kColorScheme, kReducedMotion, kGnomeAnimations, kKdeAnimationSpeed, kSettingCount };
constexpr struct {
    const char* group;
    const char* key;
} kAsked[kSettingCount] = {
    {kAppearance, "color-scheme"},
    {kAppearance, "reduced-motion"},
    {kGnomeInterface, "enable-animations"},
    {kKdeGlobals, "AnimationDurationFactor"},
};

/// What the portal has said of each motion setting: true where it asks for reduced motion.
struct Motion {
    bool reduces[kSettingCount] = {};
    bool Reduced() const {
        return reduces[kReducedMotion] || reduces[kGnomeAnimations] || reduces[kKdeAnimationSpeed];
    }
};

/// The value at `it`, unwrapped from its variants (a reply holds one, older portals two).
DBusMessageIter Unwrapped(DBusMessageIter it) {
    // A value nests a bounded number of variants; deeper is no answer of a portal's.
    for (int depth = 0; depth < 4 && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT; ++depth) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    return it;
}

/// Takes what the portal says of `setting` at `it` into `said` and `motion`; false where the
/// value is not one of that setting's (a wrong type, a number out of range), which says nothing.
bool Take(Setting setting, DBusMessageIter it, ds::Said* said, Motion* motion) {
    it = Unwrapped(it);
    const int type = dbus_message_iter_get_arg_type(&it);
    switch (setting) {
        case kColorScheme: {
            // 1 prefers dark, 2 light, 0 says nothing (and is light).
            if (type != DBUS_TYPE_UINT32) return false;
            dbus_uint32_t scheme = 0;
            dbus_message_iter_get_basic(&it, &scheme);
            if (scheme > 2) return false;
            said->style.store(scheme == 1 ? ds::kDark : ds::kLight);
            return true;
        }
        case kReducedMotion: {
            // 0 says nothing, 1 asks for reduced motion.
            if (type != DBUS_TYPE_UINT32) return false;
            dbus_uint32_t asked = 0;
            dbus_message_iter_get_basic(&it, &asked);
            if (asked > 1) return false;
            motion->reduces[setting] = asked == 1;
            break;
        }
        case kGnomeAnimations: {
            if (type != DBUS_TYPE_BOOLEAN) return false;
            dbus_bool_t enabled = TRUE;
            dbus_message_iter_get_basic(&it, &enabled);
            motion->reduces[setting] = !enabled;
            break;
        }
        case kKdeAnimationSpeed: {
            // A factor of the animations' durations: 0 is none at all.
            double factor = 1;
            if (type == DBUS_TYPE_DOUBLE) {
                dbus_message_iter_get_basic(&it, &factor);
            } else if (type == DBUS_TYPE_STRING) {  // as kdeglobals writes it, by older KDE portals
                const char* text = nullptr;
                dbus_message_iter_get_basic(&it, &text);
                const auto read = ds::KdeAnimationFactor(std::string("[KDE]\nAnimationDurationFactor=") + text);
                if (!read) return false;
                factor = *read;
            } else {
                return false;
            }
            if (!std::isfinite(factor) || factor < 0) return false;
            motion->reduces[setting] = factor == 0;
            break;
        }
        case kSettingCount:
            return false;
    }
    said->portal_reduces.store(motion->Reduced());
    return true;
}

/// Follows GNOME's own settings through the module beside this one; false where it cannot.
bool FollowGnomeSetting(ds::Said* said) {
    auto follow = kerrowind::EntryBeside<decltype(&kerrowind_follow_gnome_setting)>(
        reinterpret_cast<void*>(&FollowGnomeSetting), "kerrowind-gnome-setting.so", "kerrowind_follow_gnome_setting");
    return follow && follow(said);
}

/// Asks the portal for `setting`; true where it answered with a value of that setting's. The
/// portal may be started for the first call: it has a few seconds to answer.
bool Read(DBusConnection* bus, Setting setting, ds::Said* said, Motion* motion) {
    DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, kSettings, "Read");
    if (!call) return false;
    bool answered = false;
    const char* group = kAsked[setting].group;
    const char* key = kAsked[setting].key;
    DBusError error;
    dbus_error_init(&error);
    if (dbus_message_append_args(call, DBUS_TYPE_STRING, &group, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID)) {
        if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error)) {
            DBusMessageIter it;
            answered = dbus_message_iter_init(reply, &it) && Take(setting, it, said, motion);
            dbus_message_unref(reply);
        }
    }
    dbus_error_free(&error);
    dbus_message_unref(call);
    return answered;
}

/// A SettingChanged signal's namespace, key and value, taken where they are one of ours.
void TakeChange(DBusMessage* message, ds::Said* said, Motion* motion) {
    DBusMessageIter it;
    if (!dbus_message_is_signal(message, kSettings, "SettingChanged") || !dbus_message_iter_init(message, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) {
        return;
    }
    const char* group = nullptr;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&it, &group);
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return;
    dbus_message_iter_get_basic(&it, &key);
    if (!dbus_message_iter_next(&it)) return;
    for (int s = 0; s < kSettingCount; ++s) {
        if (std::string_view(group) == kAsked[s].group && std::string_view(key) == kAsked[s].key) {
            Take(static_cast<Setting>(s), it, said, motion);
        }
    }
}

}  // namespace

void kerrowind_watch_desktop_settings(const char* address, ds::Said* said) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (!bus || !dbus_bus_register(bus, &error)) {
        dbus_error_free(&error);
        if (bus) {
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
        return;
    }
    // A bus that goes away ends the watch, never the program.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // Changes are listened for before the settings are asked, so none falls between the two.
    for (const char* group : {kAppearance, kGnomeInterface, kKdeGlobals}) {
        const std::string rule = std::string("type='signal',interface='") + kSettings +
                                 "',member='SettingChanged',path='" + kPortalPath + "',arg0='" + group + "'";
        dbus_bus_add_match(bus, rule.c_str(), nullptr);
    }
    Motion motion;
    // The style first: the portal's answer to it tells whether a portal answers at all.
    if (!Read(bus, kColorScheme, said, &motion)) {
        // Without a portal, GNOME's own settings, where GNOME's are installed; where neither
        // says, light, and no reduced motion but what kdeglobals says.
        if (!FollowGnomeSetting(said)) said->style.store(ds::kLight);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return;
    }
    for (Setting s : {kReducedMotion, kGnomeAnimations, kKdeAnimationSpeed}) Read(bus, s, said, &motion);
    while (dbus_connection_read_write(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            TakeChange(message, said, &motion);
            dbus_message_unref(message);
        }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}
