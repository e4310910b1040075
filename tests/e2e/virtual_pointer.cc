// kerrowind_virtual_pointer: plugs a pointer into a wlroots compositor's seat (the
// wlr-virtual-pointer protocol), moves it to a place on the output, clicks, and unplugs it again.
// The end-to-end tests use it to make the viewer's seat lose and regain its pointer.
//
//   kerrowind_virtual_pointer X Y OUTPUT_WIDTH OUTPUT_HEIGHT CLICKS
//
// or, to keep the pointer plugged in while a test drives it step by step,
//
//   kerrowind_virtual_pointer - OUTPUT_WIDTH OUTPUT_HEIGHT
//
// which reads commands from its standard input, a socket, one a line ("move X Y", "click",
// "double", "end"), and answers each with "ok" on the same socket once the compositor has it.
// Positions are in OUTPUT_WIDTH x OUTPUT_HEIGHT steps across the output, so with the output's
// device pixels as the steps, a move of one is half a pixel of a window on a scale-2 output.
//
// The protocol's interfaces are written out here as wayland-scanner would generate them: its
// description is not in any Debian package.
#include <wayland-client.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

extern const wl_interface virtual_pointer_interface;

const wl_interface* create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};

const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", no_types},
};
const wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};

const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},       {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},       {"axis", "uuf", no_types},
    {"frame", "", no_types},           {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},     {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};

enum Request : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8 };
constexpr std::uint32_t kLeftButton = 0x110;

struct Globals {
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (!std::strcmp(interface, wl_seat_interface.name) && !g->seat) {
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (!std::strcmp(interface, manager_interface.name)) {
        g->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

std::uint32_t time_ms = 1;

void Send(wl_proxy* pointer, std::uint32_t request, auto... args) {
    wl_proxy_marshal(pointer, request, args...);
    wl_proxy_marshal(pointer, kFrame);
}

void Click(wl_display* display, wl_proxy* pointer) {
    Send(pointer, kButton, time_ms++, kLeftButton, 1u);
    Send(pointer, kButton, time_ms++, kLeftButton, 0u);
    wl_display_roundtrip(display);
    usleep(50000);
    time_ms += 50;
}

/// Runs the commands read from standard input until "end" or its end.
void Serve(wl_display* display, wl_proxy* pointer, std::uint32_t width, std::uint32_t height) {
    std::string line;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        unsigned x = 0, y = 0;
        if (std::sscanf(line.c_str(), "move %u %u", &x, &y) == 2) {
            Send(pointer, kMotionAbsolute, time_ms++, x, y, width, height);
            wl_display_roundtrip(display);
        } else if (line == "click") {
            Click(display, pointer);
        } else if (line == "double") {
            Click(display, pointer);
            Click(display, pointer);
        } else if (line == "end") {
            return;
        }
        line.clear();
        if (write(STDIN_FILENO, "ok\n", 3) != 3) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool served = argc == 4 && !std::strcmp(argv[1], "-");
    if (argc != 6 && !served) {
        std::fprintf(stderr, "usage: kerrowind_virtual_pointer X Y OUTPUT_WIDTH OUTPUT_HEIGHT CLICKS\n"
                             "       kerrowind_virtual_pointer - OUTPUT_WIDTH OUTPUT_HEIGHT\n");
        return 2;
    }
    const auto arg = [&](int i) { return static_cast<std::uint32_t>(std::atoi(argv[i])); };
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kerrowind_virtual_pointer: no compositor\n");
        return 1;
    }
    Globals globals;
    static const wl_registry_listener listener{OnGlobal, OnGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &listener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fprintf(stderr, "kerrowind_virtual_pointer: the compositor has no seat or no virtual pointers\n");
        return 1;
    }
    auto* pointer = wl_proxy_marshal_constructor(globals.manager, 0, &virtual_pointer_interface, globals.seat, nullptr);
    // Plugged: the seat gains a pointer, and its clients take theirs before anything moves.
    wl_display_roundtrip(display);
    usleep(300000);
    if (served) {
        Serve(display, pointer, arg(2), arg(3));
    } else {
        Send(pointer, kMotionAbsolute, time_ms++, arg(1), arg(2), arg(3), arg(4));
        wl_display_roundtrip(display);
        usleep(100000);
        for (std::uint32_t i = 0; i < arg(5); ++i) Click(display, pointer);
        usleep(200000);
    }
    // Unplugged.
    wl_proxy_marshal(pointer, kDestroy);
    wl_proxy_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
