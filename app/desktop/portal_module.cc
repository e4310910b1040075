// The desktop's settings as a module of its own, loaded on the thread that watches them: what
// the settings portal says, asked over the session bus with libdbus, and its changes. Where no
// portal answers, GNOME's own settings, through GIO in a module of its own
// (kerrowind-gnome-setting.so), loaded only then: GIO with GLib holds several times what libdbus
// does, and a GNOME desktop always has the portal.
#include <dbus/dbus.h>

#include <string>
#include <string_view>

#include "app/desktop/desktop_settings.h"
#include "app/desktop/portal_answers.h"
#include "app/module_beside.h"

namespace {

namespace ds = kerrowind::desktop_settings;
using namespace kerrowind::portal_answers;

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
    for (const char* group : {kAppearance, kGnomeInterface, kKdeGlobals, kGnomeWindows}) {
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
    said->bus_said.store(true);
    Read(bus, kButtonLayout, said, &motion);
    while (dbus_connection_read_write(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            TakeChange(message, said, &motion);
            dbus_message_unref(message);
        }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}
