// The window's seat on Wayland: the keyboard, pointer and touchscreen the compositor hands it,
// taken and let go as they come and go, and what each sends turned into the program's input
// (through WaylandInput) or, over the window's own title bar, into moving and closing it.
#include "app/wayland/wayland_window.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cmath>

namespace kerrowind {

void WaylandWindow::OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    // Keyboards, pointers and touchscreens come and go (unplugged, a KVM switch, a Bluetooth
    // keyboard that reconnects, a tablet's keyboard folded away): each time the seat has one
    // again, the window takes a new one.
    auto* self = static_cast<WaylandWindow*>(data);
    const bool has_pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool has_keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool has_touch = capabilities & WL_SEAT_CAPABILITY_TOUCH;
    if (has_pointer && !self->pointer_) {
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
    } else if (!has_pointer && self->pointer_) {
        self->ReleasePointer();
    }
    if (has_keyboard && !self->keyboard_) {
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
    } else if (!has_keyboard && self->keyboard_) {
        self->ReleaseKeyboard();
    }
    if (has_touch && !self->touch_) {
        self->touch_ = wl_seat_get_touch(seat);
        wl_touch_add_listener(self->touch_, &kTouchListener, self);
    } else if (!has_touch && self->touch_) {
        self->ReleaseTouch();
    }
}

void WaylandWindow::ReleasePointer() {
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
        wl_pointer_release(pointer_);
    } else {
        wl_pointer_destroy(pointer_);
    }
    pointer_ = nullptr;
    pointer_over_window_ = false;
    input_.PointerGone();
}

void WaylandWindow::ReleaseKeyboard() {
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(keyboard_);
    } else {
        wl_keyboard_destroy(keyboard_);
    }
    keyboard_ = nullptr;
    input_.KeyboardLeft();
}

void WaylandWindow::ReleaseTouch() {
    if (wl_touch_get_version(touch_) >= WL_TOUCH_RELEASE_SINCE_VERSION) {
        wl_touch_release(touch_);
    } else {
        wl_touch_destroy(touch_);
    }
    touch_ = nullptr;
    title_touch_.reset();
    input_.TouchCancel();
}

void WaylandWindow::ReleaseSeat() {
    if (pointer_) ReleasePointer();
    if (keyboard_) ReleaseKeyboard();
    if (touch_) ReleaseTouch();
    if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION) {
        wl_seat_release(seat_);
    } else {
        wl_seat_destroy(seat_);
    }
    seat_ = nullptr;
    seat_global_ = 0;
}
void WaylandWindow::PointerOver(double x, double y) {
    const double title_y = y;
    y -= TitleHeight();
    // A button pressed in the client area holds the pointer there (the compositor's implicit
    // grab): a drag up over the title bar and beyond still moves the program's pointer.
    pointer_over_title_ = y < 0 && client_buttons_held_ == 0;
    if (pointer_over_title_) {
        title_pointer_x_ = x, title_pointer_y_ = title_y;
        pointer_over_window_ = false;
        return;
    }
    pointer_over_window_ = true;
    input_.PointerAt(x, y, &pending_);
}

const wl_pointer_listener WaylandWindow::kPointerListener = {
    // enter
    [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<WaylandWindow*>(data);
        if (surface != self->surface_) return;
        // The theme is loaded when first needed: loading it reads every cursor it has, which
        // took longer than decoding all the frames.
        const int cursor_scale = static_cast<int>(std::ceil(self->scaler_.scale()));
        if (self->cursor_theme_ && self->cursor_scale_ != cursor_scale) {
            wl_cursor_theme_destroy(self->cursor_theme_);
            self->cursor_theme_ = nullptr;
        }
        if (!self->cursor_theme_) {
            // At the window's scale, so the cursor has its usual size and is sharp.
            self->cursor_scale_ = cursor_scale;
            self->cursor_theme_ = wl_cursor_theme_load(nullptr, 24 * cursor_scale, self->shm_);
            if (!self->cursor_surface_) self->cursor_surface_ = wl_compositor_create_surface(self->compositor_);
        }
        if (self->cursor_theme_) {
            if (wl_cursor* cursor = wl_cursor_theme_get_cursor(self->cursor_theme_, "left_ptr")) {
                wl_cursor_image* image = cursor->images[0];
                wl_surface_set_buffer_scale(self->cursor_surface_, self->cursor_scale_);
                wl_surface_attach(self->cursor_surface_, wl_cursor_image_get_buffer(image), 0, 0);
                wl_surface_damage(self->cursor_surface_, 0, 0, static_cast<std::int32_t>(image->width),
                                  static_cast<std::int32_t>(image->height));
                wl_surface_commit(self->cursor_surface_);
                wl_pointer_set_cursor(pointer, serial, self->cursor_surface_,
                                      static_cast<std::int32_t>(image->hotspot_x) / self->cursor_scale_,
                                      static_cast<std::int32_t>(image->hotspot_y) / self->cursor_scale_);
            }
        }
        self->PointerOver(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    // leave
    [](void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
        auto* self = static_cast<WaylandWindow*>(data);
        if (surface != self->surface_) return;
        self->pointer_over_window_ = self->pointer_over_title_ = false;
        self->button_pressed_.reset();
        self->client_buttons_held_ = 0;
    },
    // motion
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<WaylandWindow*>(data);
        if (self->pointer_over_window_ || self->pointer_over_title_) {
            self->PointerOver(wl_fixed_to_double(x), wl_fixed_to_double(y));
        }
    },
    // button
    [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button, std::uint32_t state) {
        auto* self = static_cast<WaylandWindow*>(data);
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        if (self->pointer_over_window_) {
            self->client_buttons_held_ = std::max(0, self->client_buttons_held_ + (pressed ? 1 : -1));
            self->input_.Button(time, button, pressed, &self->pending_);
            return;
        }
        if (!self->pointer_over_title_ || !self->seat_) return;
        // The own title bar: its buttons act on release over them, as buttons do; a press
        // elsewhere on the bar moves the window, the right button opens the desktop's window menu.
        const auto over = self->bar_.ButtonAt(self->title_pointer_x_, self->title_pointer_y_);
        if (button == BTN_LEFT && pressed && over) {
            self->button_pressed_ = over;
        } else if (button == BTN_LEFT && !pressed) {
            if (self->button_pressed_ && self->button_pressed_ == over) self->PressTitleButton(*over);
            self->button_pressed_.reset();
        } else if (button == BTN_LEFT && pressed) {
            xdg_toplevel_move(self->toplevel_, self->seat_, serial);
        } else if (button == BTN_RIGHT && pressed) {
            xdg_toplevel_show_window_menu(self->toplevel_, self->seat_, serial,
                                          static_cast<std::int32_t>(self->title_pointer_x_),
                                          static_cast<std::int32_t>(self->title_pointer_y_));
        }
    },
    // axis, frame, axis_source, axis_stop, axis_discrete, axis_value120
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    // axis_relative_direction, in libwayland 1.22 on: of a seat version newer than the one bound.
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
#endif
};

const wl_touch_listener WaylandWindow::kTouchListener = {
    // down
    [](void* data, wl_touch*, std::uint32_t serial, std::uint32_t time, wl_surface* surface, std::int32_t id,
       wl_fixed_t fx, wl_fixed_t fy) {
        auto* self = static_cast<WaylandWindow*>(data);
        // One finger at a time, wherever it landed: the others wait for it to lift.
        if (surface != self->surface_ || self->title_touch_ || self->input_.touching()) return;
        const double x = wl_fixed_to_double(fx), y = wl_fixed_to_double(fy);
        if (y >= self->TitleHeight()) {
            self->input_.TouchDown(id, time, x, y - self->TitleHeight(), &self->pending_);
            return;
        }
        // The own title bar: as with the pointer, a button acts where the finger lifts over it,
        // and the rest of the bar moves the window with the finger.
        const auto on = self->bar_.ButtonAt(x, y);
        self->title_touch_ = TitleTouch{id, on, x, y};
        if (!on && self->seat_) xdg_toplevel_move(self->toplevel_, self->seat_, serial);
    },
    // up
    [](void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
        auto* self = static_cast<WaylandWindow*>(data);
        if (self->title_touch_ && self->title_touch_->id == id) {
            const TitleTouch t = *self->title_touch_;
            self->title_touch_.reset();
            if (t.button && self->bar_.ButtonAt(t.x, t.y) == t.button) self->PressTitleButton(*t.button);
            return;
        }
        self->input_.TouchUp(id, &self->pending_);
    },
    // motion: the finger's position on the surface, beyond its edges too while it stays down
    [](void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t fx, wl_fixed_t fy) {
        auto* self = static_cast<WaylandWindow*>(data);
        const double x = wl_fixed_to_double(fx), y = wl_fixed_to_double(fy);
        if (self->title_touch_ && self->title_touch_->id == id) {
            self->title_touch_->x = x, self->title_touch_->y = y;
            return;
        }
        self->input_.TouchMotion(id, x, y - self->TitleHeight(), &self->pending_);
    },
    // frame: each event is acted on as it comes; only one finger counts
    [](void*, wl_touch*) {},
    // cancel: the compositor took the touches for a gesture of its own
    [](void* data, wl_touch*) {
        auto* self = static_cast<WaylandWindow*>(data);
        self->title_touch_.reset();
        self->input_.TouchCancel();
    },
    // shape, orientation
    [](void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_touch*, std::int32_t, wl_fixed_t) {},
};

const wl_keyboard_listener WaylandWindow::kKeyboardListener = {
    // keymap
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        auto* self = static_cast<WaylandWindow*>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                self->input_.SetKeymap(static_cast<const char*>(text));
                munmap(text, size);
            }
        }
        close(fd);
    },
    // enter
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    // leave
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        static_cast<WaylandWindow*>(data)->input_.KeyboardLeft();
    },
    // key
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
        auto* self = static_cast<WaylandWindow*>(data);
        self->input_.Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED, NowMs(), &self->pending_);
    },
    // modifiers
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked, std::uint32_t group) {
        static_cast<WaylandWindow*>(data)->input_.Modifiers(depressed, latched, locked, group);
    },
    // repeat_info
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        static_cast<WaylandWindow*>(data)->input_.RepeatInfo(rate, delay);
    },
};

}  // namespace kerrowind
