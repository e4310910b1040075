// Wayland input to program input.
#include "app/wayland/wayland_input.h"

#include <algorithm>

namespace kerrowind {
namespace {

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
// Evdev key codes are xkb key codes less 8.
constexpr std::uint32_t kEvdevToXkb = 8;

}  // namespace

WaylandInput::~WaylandInput() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void WaylandInput::PointerAt(double x, double y, std::vector<InputEvent>* out) {
    // Surface positions come in 1/256 of a pixel: kept as they are.
    pointer_x_ = x;
    pointer_y_ = y;
    pointer_.Moved(pointer_x_, pointer_y_, buttons_held_ > 0, out);
}

void WaylandInput::Button(std::uint32_t time_ms, std::uint32_t button, bool pressed,
                          std::vector<InputEvent>* out) {
    buttons_held_ = pressed ? buttons_held_ + 1 : std::max(0, buttons_held_ - 1);
    if (button != kLeftButton) return;
    if (pressed) {
        pointer_.LeftPressed(time_ms, pointer_x_, pointer_y_, out);
    } else {
        pointer_.LeftReleased(pointer_x_, pointer_y_, out);
    }
}

bool WaylandInput::SetKeymap(const char* text) {
    if (!context_) context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_) return false;
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(context_, text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    SetKeymap(keymap);
    xkb_keymap_unref(keymap);
    return true;
}

void WaylandInput::SetKeymap(xkb_keymap* keymap) {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = xkb_keymap_ref(keymap);
    state_ = xkb_state_new(keymap_);
    repeating_ = false;
}

void WaylandInput::Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                             std::uint32_t group) {
    if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void WaylandInput::RepeatInfo(std::int32_t rate, std::int32_t delay_ms) {
    repeat_rate_ = rate;
    repeat_delay_ms_ = delay_ms;
    if (rate <= 0) repeating_ = false;
}

void WaylandInput::Type(xkb_keycode_t code, std::vector<InputEvent>* out) {
    // xkb gives Escape its control character, 27, and the keypad its characters as NumLock
    // and the map have them.
    const std::uint32_t character = xkb_state_key_get_utf32(state_, code);
    if (character != 0) AppendCharacter(character, out);
}

void WaylandInput::Key(std::uint32_t key, bool pressed, std::uint64_t now_ms, std::vector<InputEvent>* out) {
    if (!state_) return;
    const xkb_keycode_t code = key + kEvdevToXkb;
    if (!pressed) {
        if (repeating_ && code == repeat_key_) repeating_ = false;
        return;
    }
    Type(code, out);
    if (repeat_rate_ > 0 && xkb_keymap_key_repeats(keymap_, code)) {
        repeating_ = true;
        repeat_key_ = code;
        next_repeat_ms_ = now_ms + static_cast<std::uint64_t>(std::max(repeat_delay_ms_, 0));
    } else {
        repeating_ = false;
    }
}

void WaylandInput::Repeat(std::uint64_t now_ms, std::vector<InputEvent>* out) {
    if (!repeating_ || !state_ || now_ms < next_repeat_ms_) return;
    // One character per pump at most: repeats that fell due during a long delay would only
    // overwrite one another's command.
    Type(repeat_key_, out);
    next_repeat_ms_ = now_ms + std::max<std::uint64_t>(1, 1000 / static_cast<std::uint64_t>(repeat_rate_));
}

}  // namespace kerrowind
