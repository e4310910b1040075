#include "app/desktop/portal_answers.h"

#include <cmath>
#include <string>
#include <string_view>

namespace kerrowind::portal_answers {

namespace ds = desktop_settings;

namespace {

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

}  // namespace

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
        case kButtonLayout: {
            // A short text; a longer one is no layout GNOME writes.
            if (type != DBUS_TYPE_STRING) return false;
            const char* text = nullptr;
            dbus_message_iter_get_basic(&it, &text);
            const std::string_view layout(text);
            if (layout.size() > 256) return false;
            said->buttons.store(ds::PackButtons(ds::ParseButtonLayout(layout)));
            return true;
        }
        case kSettingCount:
            return false;
    }
    said->portal_reduces.store(motion->Reduced());
    return true;
}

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

}  // namespace kerrowind::portal_answers
