// GNOME's own light or dark setting (org.gnome.desktop.interface color-scheme), for a session
// with no settings portal to ask: read and watched through GIO's GSettings, whose database
// (dconf) has no D-Bus interface to read it by. A module of its own, loaded by the desktop's
// style module only where the portal does not answer.
#include <gio/gio.h>

#include <cstring>

#include "app/wayland/desktop_style.h"

namespace {

constexpr char kGnomeInterface[] = "org.gnome.desktop.interface";

void OnChanged(GSettings* settings, const gchar*, gpointer told) {
    gchar* scheme = g_settings_get_string(settings, "color-scheme");
    const bool dark = scheme && std::strcmp(scheme, "prefer-dark") == 0;
    static_cast<std::atomic<int>*>(told)->store(dark ? kerrowind::desktop_style::kDark : kerrowind::desktop_style::kLight);
    g_free(scheme);
}

}  // namespace

bool kerrowind_follow_gnome_setting(std::atomic<int>* told) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kGnomeInterface, TRUE) : nullptr;
    const bool has_key = schema && g_settings_schema_has_key(schema, "color-scheme");
    if (schema) g_settings_schema_unref(schema);
    if (!has_key) return false;
    // Changes come to this thread's own loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GSettings* settings = g_settings_new(kGnomeInterface);
    g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(OnChanged), told);
    OnChanged(settings, nullptr, told);
    g_main_loop_run(g_main_loop_new(context, FALSE));
    return true;
}
