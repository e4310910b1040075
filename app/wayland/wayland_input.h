// Turns what a Wayland compositor delivers (surface positions, button and key events, the
// keyboard map) into the program's own input events. Kept apart from the window so that it
// can be tested with made-up events, a keymap built from names, and no compositor.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <vector>

#include "app/pointer_input.h"
#include "app/touch_input.h"

namespace kerrowind {

class WaylandInput {
  public:
    WaylandInput() = default;
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

    /// The pointer entered the window's surface, or moved over it (or anywhere while a button is
    /// held, when the compositor keeps sending it to the surface), at surface position (x, y).
    void PointerAt(double x, double y, std::vector<InputEvent>* out);
    /// A button (a Linux input code) went down or up, at `time_ms` on the compositor's clock.
    void Button(std::uint32_t time_ms, std::uint32_t button, bool pressed, std::vector<InputEvent>* out);

    /// A finger (or pen) on the touchscreen, at surface position (x, y), through the touch
    /// rule every layer shares: `id` is the compositor's for the touch point, `time_ms` its clock.
    void TouchDown(std::int32_t id, std::uint32_t time_ms, double x, double y, std::vector<InputEvent>* out) {
        touch_.Down(id, time_ms, x, y, out);
    }
    void TouchMotion(std::int32_t id, double x, double y, std::vector<InputEvent>* out) { touch_.Motion(id, x, y, out); }
    void TouchUp(std::int32_t id, std::vector<InputEvent>* out) { touch_.Up(id, out); }
    /// The compositor took the touches (a gesture of its own), or the touchscreen went.
    void TouchCancel() { touch_.Cancel(); }
    bool touching() const { return touch_.touching(); }

    /// Takes the keyboard map the compositor sent, in the xkb text format. False when it does
    /// not compile; keys then type nothing.
    bool SetKeymap(const char* text);
    /// Uses `keymap`, taking a reference of its own.
    void SetKeymap(xkb_keymap* keymap);
    void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    /// The compositor's key repeat: `rate` characters a second after `delay_ms`; 0 turns it off.
    void RepeatInfo(std::int32_t rate, std::int32_t delay_ms);
    /// A key (evdev code) went down or up at `now_ms` on the program's own monotonic clock.
    /// Each press types the key's character in the current modifier state; Escape types 27.
    void Key(std::uint32_t key, bool pressed, std::uint64_t now_ms, std::vector<InputEvent>* out);
    /// Types again the key held down when a repeat is due by `now_ms`. A Wayland client repeats
    /// keys itself.
    void Repeat(std::uint64_t now_ms, std::vector<InputEvent>* out);
    /// The window lost the keyboard, or the keyboard went: nothing repeats any more.
    void KeyboardLeft() { repeating_ = false; }
    /// The pointer went (unplugged): no button is held any more, and no press awaits its
    /// release.
    void PointerGone() {
        buttons_held_ = 0;
        pointer_ = PointerInput{};
    }

  private:
    void Type(xkb_keycode_t code, std::vector<InputEvent>* out);

    double pointer_x_ = 0, pointer_y_ = 0;
    int buttons_held_ = 0;
    PointerInput pointer_;
    TouchInput touch_{pointer_};  // a finger moves and clicks the same pointer

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::int32_t repeat_rate_ = 25, repeat_delay_ms_ = 600;
    bool repeating_ = false;
    xkb_keycode_t repeat_key_ = 0;
    std::uint64_t next_repeat_ms_ = 0;
};

}  // namespace kerrowind
