// kerrowind_fake_portal MODE READY: a settings portal that answers badly, on the session bus the
// environment names, for the tests of what the viewer makes of another process's answers. It
// owns the portal's name and answers Settings.Read as MODE says:
//   wrong-types   every setting a value of another type than the portal's
//   out-of-range  every number outside what the setting can be (a colour scheme of 7, NaN)
//   deep          every value wrapped in 30 variants (near what the bus allows)
//   silent        no answer at all, ever
//   dies          ends as the first call comes, unanswered
//   storm         dark, then SettingChanged as fast as the bus takes it for 3 s, light and dark
//                 in turn, the last dark; then it writes the file READY.stormed
// It writes the file READY once it owns the name.
#include <dbus/dbus.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";

/// Appends `value` (of D-Bus type `type`) to `it` inside `depth` variants.
void AppendWrapped(DBusMessageIter* it, int type, const void* value, int depth) {
    const char signature[2] = {static_cast<char>(type), 0};
    if (depth == 0) {
        dbus_message_iter_append_basic(it, type, value);
        return;
    }
    DBusMessageIter inner;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, depth == 1 ? signature : "v", &inner);
    AppendWrapped(&inner, type, value, depth - 1);
    dbus_message_iter_close_container(it, &inner);
}

/// The reply to Read(group, key) in `mode`.
DBusMessage* Answer(DBusMessage* call, const std::string& mode, const char* key) {
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter it;
    dbus_message_iter_init_append(reply, &it);
    const std::string k = key;
    const char* text = "prefer-dark";
    const dbus_int32_t minus_one = -1;
    const double nan = std::nan(""), negative = -5;
    if (mode == "wrong-types") {
        if (k == "color-scheme") AppendWrapped(&it, DBUS_TYPE_STRING, &text, 1);
        else if (k == "reduced-motion") AppendWrapped(&it, DBUS_TYPE_INT32, &minus_one, 1);
        else if (k == "enable-animations") AppendWrapped(&it, DBUS_TYPE_STRING, &text, 1);
        else AppendWrapped(&it, DBUS_TYPE_INT32, &minus_one, 1);
    } else if (mode == "out-of-range") {
        const dbus_uint32_t seven = 7, nine = 9;
        if (k == "color-scheme") AppendWrapped(&it, DBUS_TYPE_UINT32, &seven, 1);
        else if (k == "reduced-motion") AppendWrapped(&it, DBUS_TYPE_UINT32, &nine, 1);
        else if (k == "AnimationDurationFactor") AppendWrapped(&it, DBUS_TYPE_DOUBLE, &nan, 1);
        else AppendWrapped(&it, DBUS_TYPE_DOUBLE, &negative, 1);
    } else if (mode == "deep") {
        const dbus_uint32_t one = 1;
        const dbus_bool_t no = FALSE;
        if (k == "enable-animations") AppendWrapped(&it, DBUS_TYPE_BOOLEAN, &no, 30);
        else AppendWrapped(&it, DBUS_TYPE_UINT32, &one, 30);
    } else {  // storm: its first answers are sound
        const dbus_uint32_t dark = 1, none = 0;
        const dbus_bool_t yes = TRUE;
        if (k == "color-scheme") AppendWrapped(&it, DBUS_TYPE_UINT32, &dark, 1);
        else if (k == "enable-animations") AppendWrapped(&it, DBUS_TYPE_BOOLEAN, &yes, 1);
        else AppendWrapped(&it, DBUS_TYPE_UINT32, &none, 1);
    }
    return reply;
}

void Storm(DBusConnection* bus) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (unsigned n = 0; std::chrono::steady_clock::now() < until || n % 2 == 1; ++n) {
        DBusMessage* signal = dbus_message_new_signal(kPath, kSettings, "SettingChanged");
        const char* group = "org.freedesktop.appearance";
        const char* key = "color-scheme";
        DBusMessageIter it;
        dbus_message_iter_init_append(signal, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &group);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &key);
        const dbus_uint32_t scheme = n % 2 == 0 ? 2 : 1;  // light, then dark: the last is dark
        AppendWrapped(&it, DBUS_TYPE_UINT32, &scheme, 1);
        dbus_connection_send(bus, signal, nullptr);
        dbus_message_unref(signal);
        if (n % 256 == 0) dbus_connection_flush(bus);
    }
    dbus_connection_flush(bus);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kerrowind_fake_portal MODE READY\n");
        return 2;
    }
    const std::string mode = argv[1];
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (!bus || dbus_bus_request_name(bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
                    DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::fprintf(stderr, "kerrowind_fake_portal: %s\n", error.message ? error.message : "cannot own the name");
        return 1;
    }
    if (std::FILE* ready = std::fopen(argv[2], "w")) std::fclose(ready);
    bool stormed = false;
    while (dbus_connection_read_write(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            if (dbus_message_is_method_call(message, kSettings, "Read")) {
                const char* group = nullptr;
                const char* key = nullptr;
                if (mode == "dies") return 0;
                if (mode != "silent" &&
                    dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &group, DBUS_TYPE_STRING, &key,
                                          DBUS_TYPE_INVALID)) {
                    DBusMessage* reply = Answer(message, mode, key);
                    dbus_connection_send(bus, reply, nullptr);
                    dbus_message_unref(reply);
                    dbus_connection_flush(bus);
                    if (mode == "storm" && !stormed && std::strcmp(key, "AnimationDurationFactor") == 0) {
                        stormed = true;
                        Storm(bus);
                        if (std::FILE* done = std::fopen((std::string(argv[2]) + ".stormed").c_str(), "w")) {
                            std::fclose(done);
                        }
                    }
                }
            }
            dbus_message_unref(message);
        }
    }
    return 0;
}
