// Pointer and character input shared by the window layers.
#include "app/pointer_input.h"

namespace kerrowind {

namespace pa = picture_area;

void PointerInput::Moved(int x, int y, bool button_held, std::vector<InputEvent>* out) {
    if (button_held || pa::IsOverInside(x, y)) out->push_back(pa::ToPictureUnits(x, y));
}

void PointerInput::LeftPressed(std::uint32_t time_ms, int x, int y, std::vector<InputEvent>* out) {
    left_pressed_inside_ = pa::IsOverInside(x, y);
    if (!left_pressed_inside_) {
        double_click_.PressElsewhere();
    } else if (double_click_.Press(time_ms, x, y)) {
        out->push_back(DoubleClick{});
        left_pressed_inside_ = false;  // its click was the first press's
    }
}

void PointerInput::LeftReleased(int x, int y, std::vector<InputEvent>* out) {
    if (left_pressed_inside_ && pa::IsOverInside(x, y)) out->push_back(Click{});
    left_pressed_inside_ = false;
}

void AppendCharacter(std::uint32_t code_point, std::vector<InputEvent>* out) {
    if (code_point < 256) out->push_back(KeyCharacter{static_cast<int>(code_point)});
}

}  // namespace kerrowind
