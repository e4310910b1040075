// GNOME's own settings (org.gnome.desktop.interface color-scheme and enable-animations,
// org.gnome.desktop.wm.preferences button-layout), for a session with no settings portal to
// ask: read and watched through GIO's GSettings, whose database (dconf) has no D-Bus interface
// to read it by. A module of its own, loaded by the
// portal module only where the portal does not answer.
#include <gio/gio.h>

#include <cstring>

#include "app/desktop/desktop_settings.h"

namespace {

namespace ds = kerrowind::desktop_settings;

constexpr char kGnomeInterface[] = "org.gnome.desktop.interface";
constexpr char kGnomeWindows[] = "org.gnome.desktop.wm.preferences";

void OnStyleChanged(GSettings* settings, const gchar*, gpointer said) {
    gchar* scheme = g_settings_get_string(settings, "color-scheme");
    const bool dark = scheme && std::strcmp(scheme, "prefer-dark") == 0;
    static_cast<ds::Said*>(said)->style.store(dark ? ds::kDark : ds::kLight);
    g_free(scheme);
}

void OnAnimationsChanged(GSettings* settings, const gchar*, gpointer said) {
    static_cast<ds::Said*>(said)->gnome_reduces.store(!g_settings_get_boolean(settings, "enable-animations"));
}

void OnButtonsChanged(GSettings* settings, const gchar*, gpointer said) {
    gchar* layout = g_settings_get_string(settings, "button-layout");
    static_cast<ds::Said*>(said)->buttons.store(ds::PackButtons(ds::ParseButtonLayout(layout ? layout : "")));
    g_free(layout);
}

/// Whether `schema` is installed and has `key`.
bool HasKey(GSettingsSchemaSource* source, const char* schema, const char* key) {
    GSettingsSchema* found = source ? g_settings_schema_source_lookup(source, schema, TRUE) : nullptr;
    const bool has = found && g_settings_schema_has_key(found, key);
    if (found) g_settings_schema_unref(found);
    return has;
}

}  // namespace

bool kerrowind_follow_gnome_setting(ds::Said* said) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    const bool has_style = HasKey(source, kGnomeInterface, "color-scheme");
    const bool has_animations = HasKey(source, kGnomeInterface, "enable-animations");
    const bool has_buttons = HasKey(source, kGnomeWindows, "button-layout");
    if (!has_style && !has_animations) return false;
    // Changes come to this thread's own loop.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GSettings* settings = g_settings_new(kGnomeInterface);
    if (has_style) {
        g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(OnStyleChanged), said);
        OnStyleChanged(settings, nullptr, said);
    } else {
        said->style.store(ds::kLight);
    }
    if (has_animations) {
        g_signal_connect(settings, "changed::enable-animations", G_CALLBACK(OnAnimationsChanged), said);
        OnAnimationsChanged(settings, nullptr, said);
    }
    said->bus_said.store(true);
    if (has_buttons) {
        GSettings* windows = g_settings_new(kGnomeWindows);
        g_signal_connect(windows, "changed::button-layout", G_CALLBACK(OnButtonsChanged), said);
        OnButtonsChanged(windows, nullptr, said);
    }
    g_main_loop_run(g_main_loop_new(context, FALSE));
    return true;
}
