// Pointer and character input shared by the window layers.
#include "app/pointer_input.h"

namespace kerrowind {

namespace pa = picture_area;

void PointerInput::Moved(double x, double y, bool button_held, std::vector<InputEvent>* out) {
    if (!button_held && !pa::IsOverInside(x, y)) return;
    const PointerMove move = pa::ToPictureUnits(x, y);
    // Compared exactly, as converted floats: client (258, 2) gives (258.02, 0) each time, so a
    // repeat is dropped.
    if (last_move_ && last_move_->x == move.x && last_move_->y == move.y) return;
    last_move_ = move;
    out->push_back(move);
}

void PointerInput::LeftPressed(std::uint32_t time_ms, double x, double y, std::vector<InputEvent>* out) {
    if (!pa::IsOverInside(x, y)) {
        // Without this, two quick inside presses would still pair across a press on the border.
        double_click_.PressElsewhere();
        left_pressed_inside_ = false;
        return;
    }
    PressedInside(double_click_.Press(time_ms, x, y), out);
}

void PointerInput::LeftPressedBySystem(double x, double y, bool second_of_double_click, std::vector<InputEvent>* out) {
    const bool inside = pa::IsOverInside(x, y);
    // Reads where the previous press fell, so it must come before the next line overwrites that.
    const bool double_click = inside && second_of_double_click && previous_press_inside_;
    previous_press_inside_ = inside;
    // An outside press skips PressedInside, so a stale true left here would let a later release
    // inside count as a click.
    left_pressed_inside_ = false;
    if (inside) PressedInside(double_click, out);
}

void PointerInput::PressedInside(bool double_click, std::vector<InputEvent>* out) {
    // The second press of a double-click is the double-click; its click was the first press's.
    if (double_click) out->push_back(DoubleClick{});
    left_pressed_inside_ = !double_click;
}

void PointerInput::LeftReleased(double x, double y, std::vector<InputEvent>* out) {
    if (left_pressed_inside_ && pa::IsOverInside(x, y)) out->push_back(Click{});
    // Cleared wherever the release lands, so one press yields at most one click.
    left_pressed_inside_ = false;
}

void AppendCharacter(std::uint32_t code_point, std::vector<InputEvent>* out) {
    // 0xE9 passes as 233; 0x20AC is dropped without an event.
    if (code_point < 256) out->push_back(KeyCharacter{static_cast<int>(code_point)});
}

}  // namespace kerrowind
