// libFuzzer target: the settings portal's answers as another process sends them. Any bytes that
// make a D-Bus message at all go through what the desktop's settings module makes of a Read
// reply (as each of the settings it asks for) and of a SettingChanged signal: no crash, no
// sanitizer report, and the style only ever light, dark or not yet said.
#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/desktop/portal_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace pa = kerrowind::portal_answers;
    namespace ds = kerrowind::desktop_settings;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message =
        dbus_message_demarshal(reinterpret_cast<const char*>(data), static_cast<int>(size), &error);
    dbus_error_free(&error);
    if (!message) return 0;
    ds::Said said;
    pa::Motion motion;
    DBusMessageIter it;
    if (dbus_message_iter_init(message, &it)) {
        for (int s = 0; s < pa::kSettingCount; ++s) pa::Take(static_cast<pa::Setting>(s), it, &said, &motion);
    }
    pa::TakeChange(message, &said, &motion);
    const int style = said.style.load();
    if (style != ds::kNotYet && style != ds::kLight && style != ds::kDark) std::abort();
    dbus_message_unref(message);
    return 0;
}
