// wayland_floor_viewer: the least a Wayland viewer of our frames can do, for the benchmark to
// measure the Wayland layer against. A bare client of libwayland-client and xdg-shell that
// decodes the first embedded frame, shows it in a 512 x 384 xdg-toplevel from a wl_shm buffer
// (with the viewer's sunken border around it, so the benchmark finds both windows the same way
// and compares the same pixels; where the compositor draws title bars, it asks for one, as the
// viewer does), then decodes the other 23 (as a viewer holding all frames
// must) and plays them at the compositor's frame callbacks until a key is pressed.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/picture_area.h"
#include "floor_decode.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

namespace pa = kerrowind::picture_area;
using kerrowind::kFrameCount;
constexpr int kWidth = pa::kClientWidth, kHeight = pa::kClientHeight;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool configured = false;
    std::array<std::vector<std::uint32_t>, kFrameCount> frames;
    int next = 1;
};

/// The frame at the picture area's inside, clipped to what the window shows of it.
void Put(const std::vector<std::uint32_t>& frame, std::uint32_t* pixels) {
    for (int y = 0; y < pa::kVisibleInsideHeight; ++y) {
        std::memcpy(pixels + (pa::kInsideTop + y) * kWidth + pa::kInsideLeft, frame.data() + y * kerrowind::kFrameWidth,
                    pa::kVisibleInsideWidth * 4);
    }
}

void Show(Client& c);

void OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    auto& c = *static_cast<Client*>(data);
    Put(c.frames[c.next], c.pixels);
    c.next = (c.next + 1) % kFrameCount;
    Show(c);
}

void Show(Client& c) {
    static const wl_callback_listener frame_listener{OnFrameDone};
    wl_surface_attach(c.surface, c.buffer, 0, 0);
    wl_surface_damage(c.surface, 0, 0, kWidth, kHeight);
    wl_callback_add_listener(wl_surface_frame(c.surface), &frame_listener, &c);
    wl_surface_commit(c.surface);
}

void OnKeymap(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { close(fd); }
void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) std::_Exit(0);
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

void OnCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
    static const wl_keyboard_listener keyboard_listener{OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeatInfo};
    if (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) {
        wl_keyboard_add_listener(wl_seat_get_keyboard(seat), &keyboard_listener, nullptr);
    }
}
void OnSeatName(void*, wl_seat*, const char*) {}

void OnPing(void*, xdg_wm_base* wm_base, std::uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& c = *static_cast<Client*>(data);
    static const wl_seat_listener seat_listener{OnCapabilities, OnSeatName};
    static const xdg_wm_base_listener wm_base_listener{OnPing};
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        c.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c.seat) {
        c.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(c.seat, &seat_listener, &c);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        c.decorations = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(c.wm_base, &wm_base_listener, &c);
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    auto& c = *static_cast<Client*>(data);
    // Every configure after the first is answered by a commit at once, as a compositor may hold
    // the window back until it has one (sway does); the first is answered with frame 0.
    if (c.configured) wl_surface_commit(c.surface);
    c.configured = true;
}
void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void OnToplevelClose(void*, xdg_toplevel*) { std::_Exit(0); }
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnWmCapabilities(void*, xdg_toplevel*, wl_array*) {}

}  // namespace

int main() {
    std::array<kerrowind::Bytes, kFrameCount> streams;
    if (!floor_viewer::Streams(&streams)) return 1;
    tjhandle tj = tjInitDecompress();
    Client c;
    if (!floor_viewer::Decode(tj, streams[0], &c.frames[0])) return 1;

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    static const wl_registry_listener registry_listener{OnGlobal, OnGlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, &c);
    if (wl_display_roundtrip(display) < 0 || !c.compositor || !c.shm || !c.wm_base) return 1;

    c.surface = wl_compositor_create_surface(c.compositor);
    static const xdg_surface_listener surface_listener{OnSurfaceConfigure};
    static const xdg_toplevel_listener toplevel_listener{OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                                         OnWmCapabilities};
    xdg_surface* xdg = xdg_wm_base_get_xdg_surface(c.wm_base, c.surface);
    xdg_surface_add_listener(xdg, &surface_listener, &c);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
    xdg_toplevel_add_listener(toplevel, &toplevel_listener, &c);
    xdg_toplevel_set_title(toplevel, "floor");
    // Fixed in size, as the viewer's window is: a tiling compositor floats it the same way.
    xdg_toplevel_set_min_size(toplevel, kWidth, kHeight);
    xdg_toplevel_set_max_size(toplevel, kWidth, kHeight);
    if (c.decorations) {
        zxdg_toplevel_decoration_v1_set_mode(zxdg_decoration_manager_v1_get_toplevel_decoration(c.decorations, toplevel),
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(c.surface);

    // The buffer while the compositor answers.
    const int fd = memfd_create("floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, kBytes) != 0) return 1;
    void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return 1;
    c.pixels = static_cast<std::uint32_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, kBytes);
    c.buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, kWidth * 4, WL_SHM_FORMAT_XRGB8888);
    for (const pa::FilledRect& r : pa::kBackground) {
        const int x1 = std::min(r.x + r.width, kWidth), y1 = std::min(r.y + r.height, kHeight);
        for (int y = r.y; y < y1; ++y) std::fill(c.pixels + y * kWidth + r.x, c.pixels + y * kWidth + x1, r.rgb);
    }
    Put(c.frames[0], c.pixels);

    while (!c.configured) {  // the first frame as soon as the window can show it
        if (wl_display_dispatch(display) < 0) return 1;
    }
    // One picture until the other frames are decoded: no frame callback yet.
    wl_surface_attach(c.surface, c.buffer, 0, 0);
    wl_surface_damage(c.surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(c.surface);
    wl_display_flush(display);

    for (int i = 1; i < kFrameCount; ++i) {
        if (!floor_viewer::Decode(tj, streams[i], &c.frames[i])) return 1;
    }
    Show(c);
    while (wl_display_dispatch(display) >= 0) {
    }
    return 1;
}
