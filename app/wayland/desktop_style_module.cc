// The desktop's style as a module of its own, loaded by the Wayland window on the thread that
// watches it: what the settings portal says, asked over the session bus with libdbus, and its
// changes. Where no portal answers, GNOME's own setting, through GIO in a module of its own
// (kerrowind-gnome-setting.so), loaded only then: GIO with GLib holds several times what
// libdbus does, and a GNOME desktop always has the portal.
#include <dbus/dbus.h>

#include <string>

#include "app/wayland/desktop_style.h"
#include "app/wayland/module_beside.h"

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";

void Tell(std::atomic<int>* told, bool dark) {
    told->store(dark ? kerrowind::desktop_style::kDark : kerrowind::desktop_style::kLight);
}

/// The portal's color-scheme (1 prefers dark, 2 light, 0 says nothing) at `it`: a variant in a
/// variant or, from older portals, in two; false where it holds no such number.
bool PrefersDark(DBusMessageIter it, bool* dark) {
    while (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_UINT32) return false;
    dbus_uint32_t scheme = 0;
    dbus_message_iter_get_basic(&it, &scheme);
    *dark = scheme == 1;
    return true;
}

/// Follows GNOME's own setting through the module beside this one; false where it cannot.
bool FollowGnomeSetting(std::atomic<int>* told) {
    auto follow = kerrowind::EntryBeside<decltype(&kerrowind_follow_gnome_setting)>(
        reinterpret_cast<void*>(&FollowGnomeSetting), "kerrowind-gnome-setting.so", "kerrowind_follow_gnome_setting");
    return follow && follow(told);
}

}  // namespace

void kerrowind_watch_desktop_style(const char* address, std::atomic<int>* told) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (!bus || !dbus_bus_register(bus, &error)) {
        dbus_error_free(&error);
        return;
    }
    // A bus that goes away ends the watch, never the program.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // Changes are listened for before the style is asked, so none falls between the two.
    const std::string rule = std::string("type='signal',interface='") + kSettings +
                             "',member='SettingChanged',path='" + kPortalPath + "',arg0='" + kAppearance + "'";
    dbus_bus_add_match(bus, rule.c_str(), nullptr);
    // The portal may be started for this call: it has a few seconds to answer.
    bool dark = false, answered = false;
    if (DBusMessage* call = dbus_message_new_method_call(kPortal, kPortalPath, kSettings, "Read")) {
        const char* group = kAppearance;
        const char* key = "color-scheme";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &group, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
        if (DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error)) {
            DBusMessageIter it;
            answered = dbus_message_iter_init(reply, &it) && PrefersDark(it, &dark);
            dbus_message_unref(reply);
        }
        dbus_message_unref(call);
    }
    dbus_error_free(&error);
    if (!answered) {
        if (!FollowGnomeSetting(told)) Tell(told, false);  // light where neither says
        return;
    }
    Tell(told, dark);
    while (dbus_connection_read_write(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            DBusMessageIter it;
            const char* group = nullptr;
            const char* key = nullptr;
            if (dbus_message_is_signal(message, kSettings, "SettingChanged") && dbus_message_iter_init(message, &it) &&
                dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
                dbus_message_iter_get_basic(&it, &group);
                if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
                    dbus_message_iter_get_basic(&it, &key);
                    if (std::string(group) == kAppearance && std::string(key) == "color-scheme" &&
                        dbus_message_iter_next(&it) && PrefersDark(it, &dark)) {
                        Tell(told, dark);
                    }
                }
            }
            dbus_message_unref(message);
        }
    }
}
