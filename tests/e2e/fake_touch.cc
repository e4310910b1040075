// kerrowind_fake_touch: touches KWin's touchscreen through its fake-input protocol
// (org_kde_kwin_fake_input, offered to any client when KWin runs with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1). KWin passes the touches on to its clients as a
// Wayland touchscreen's (wl_touch) and to Xwayland's as an X touchscreen's.
//
//   kerrowind_fake_touch
//
// reads commands from its standard input, a socket, one a line, positions in KWin's logical
// pixels across its output:
//
//   down ID X Y    a finger touches
//   move ID X Y    it moves there
//   up ID          it lifts
//   cancel         KWin takes every touch, as for a gesture of its own
//   end            quit
//
// Each but "end" ends a touch frame and is answered "ok" on the same socket once KWin has it.
//
// The protocol's interface is written out here as wayland-scanner would generate it, so that the
// tests build without KDE's protocol descriptions.
#include <wayland-client.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const wl_interface* no_types[] = {nullptr, nullptr, nullptr};

const wl_message fake_input_requests[] = {
    {"authenticate", "ss", no_types},       {"pointer_motion", "ff", no_types},
    {"button", "uu", no_types},             {"axis", "uf", no_types},
    {"touch_down", "2uff", no_types},       {"touch_motion", "2uff", no_types},
    {"touch_up", "2u", no_types},           {"touch_cancel", "2", no_types},
    {"touch_frame", "2", no_types},         {"pointer_motion_absolute", "3ff", no_types},
    {"keyboard_key", "4uu", no_types},
};
const wl_interface fake_input_interface = {"org_kde_kwin_fake_input", 4, 11, fake_input_requests, 0, nullptr};

enum Request : std::uint32_t { kAuthenticate = 0, kTouchDown = 4, kTouchMotion = 5, kTouchUp = 6, kTouchCancel = 7, kTouchFrame = 8 };

wl_proxy* fake_input = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (!std::strcmp(interface, fake_input_interface.name) && version >= 2) {
        fake_input = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fake_input_interface, version < 4 ? version : 4));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kerrowind_fake_touch: no compositor\n");
        return 1;
    }
    static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, nullptr);
    wl_display_roundtrip(display);
    if (!fake_input) {
        std::fprintf(stderr, "kerrowind_fake_touch: the compositor offers no fake input\n");
        return 1;
    }
    wl_proxy_marshal(fake_input, kAuthenticate, "kerrowind tests", "touches the viewer's window");
    wl_display_roundtrip(display);

    std::string line;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        unsigned id = 0;
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "down %u %lf %lf", &id, &x, &y) == 3) {
            wl_proxy_marshal(fake_input, kTouchDown, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (std::sscanf(line.c_str(), "move %u %lf %lf", &id, &x, &y) == 3) {
            wl_proxy_marshal(fake_input, kTouchMotion, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (std::sscanf(line.c_str(), "up %u", &id) == 1) {
            wl_proxy_marshal(fake_input, kTouchUp, id);
        } else if (line == "cancel") {
            wl_proxy_marshal(fake_input, kTouchCancel);
        } else if (line == "end") {
            break;
        }
        line.clear();
        wl_proxy_marshal(fake_input, kTouchFrame);
        if (wl_display_roundtrip(display) < 0) return 1;
        if (write(STDIN_FILENO, "ok\n", 3) != 3) return 1;
    }
    wl_display_disconnect(display);
    return 0;
}
