// The desktop's style as a module of its own, loaded by the Wayland window on the thread that
// watches it: GIO and its libraries take milliseconds to load, and the session bus's answer may
// take longer, which the first picture does not wait for.
#include <gio/gio.h>

#include <cstdlib>
#include <string>

#include "app/wayland/desktop_style.h"

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kGnomeInterface[] = "org.gnome.desktop.interface";

std::atomic<int>* told_ = nullptr;

void Tell(bool dark) { told_->store(dark ? kerrowind::desktop_style::kDark : kerrowind::desktop_style::kLight); }

/// The portal's color-scheme (1 prefers dark, 2 light, 0 says nothing) from `value`, a variant in
/// one variant or, from older portals, two; false where it holds no such number.
bool PrefersDark(GVariant* value, bool* dark) {
    GVariant* v = g_variant_ref(value);
    while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    const bool ok = g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32);
    if (ok) *dark = g_variant_get_uint32(v) == 1;
    g_variant_unref(v);
    return ok;
}

void OnSettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer) {
    const gchar* group = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    g_variant_get(parameters, "(&s&sv)", &group, &key, &value);
    bool dark = false;
    if (g_strcmp0(group, kAppearance) == 0 && g_strcmp0(key, "color-scheme") == 0 && PrefersDark(value, &dark)) Tell(dark);
    g_variant_unref(value);
}

void OnGnomeSettingChanged(GSettings* settings, const gchar*, gpointer) {
    gchar* scheme = g_settings_get_string(settings, "color-scheme");
    Tell(g_strcmp0(scheme, "prefer-dark") == 0);
    g_free(scheme);
}

/// The session bus's address: the session's own setting, else the bus of the user's session in
/// its runtime folder (where systemd puts it); empty where there is none. Never a bus started
/// for the asking, as GIO's own lookup may do.
std::string SessionBus() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return "unix:path=" + socket;
    }
    return "";
}

/// Follows GNOME's own setting, where its schema is installed and has the key: true if so.
bool FollowGnomeSetting() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kGnomeInterface, TRUE) : nullptr;
    const bool has_key = schema && g_settings_schema_has_key(schema, "color-scheme");
    if (schema) g_settings_schema_unref(schema);
    if (!has_key) return false;
    GSettings* settings = g_settings_new(kGnomeInterface);  // kept for the program's life
    g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(OnGnomeSettingChanged), nullptr);
    OnGnomeSettingChanged(settings, nullptr, nullptr);
    return true;
}

}  // namespace

void kerrowind_watch_desktop_style(std::atomic<int>* told) {
    told_ = told;
    const std::string address = SessionBus();
    if (address.empty()) return;
    // Signals and answers come to this thread's own loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return;
    }
    // Changes are listened for before the style is asked, so none falls between the two.
    g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance,
                                       G_DBUS_SIGNAL_FLAGS_NONE, OnSettingChanged, nullptr, nullptr);
    // The portal may be started for this call: it has a few seconds to answer.
    GVariant* reply = g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kSettings, "Read",
                                                  g_variant_new("(ss)", kAppearance, "color-scheme"),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    bool dark = false, answered = false;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        answered = PrefersDark(value, &dark);
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    if (answered) {
        Tell(dark);
    } else if (!FollowGnomeSetting()) {
        Tell(false);  // light where neither says; the portal may still tell a change
    }
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
}
