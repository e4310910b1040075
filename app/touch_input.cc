#include "app/touch_input.h"

#include <cmath>

namespace kerrowind {

void TouchInput::Down(std::int32_t id, std::uint32_t time_ms, double x, double y, std::vector<InputEvent>* out) {
    if (touch_) return;  // a second finger
    touch_ = Touch{id, time_ms, x, y, x, y, false};
    // The window keeps a finger, as it keeps the pointer while a button is held.
    pointer_.Moved(x, y, true, out);
}

void TouchInput::Motion(std::int32_t id, double x, double y, std::vector<InputEvent>* out) {
    if (!touch_ || touch_->id != id) return;
    touch_->x = x, touch_->y = y;
    // A finger's tremble is no move: only once it has gone beyond the slop does it drag.
    if (!touch_->drag) touch_->drag = std::hypot(x - touch_->start_x, y - touch_->start_y) > kTapSlop;
    if (touch_->drag) pointer_.Moved(x, y, true, out);
}

void TouchInput::Up(std::int32_t id, std::vector<InputEvent>* out) {
    if (!touch_ || touch_->id != id) return;
    const Touch t = *touch_;
    touch_.reset();
    if (t.drag) return;
    // A tap: the press where the finger landed, paired with the last tap's by the finger's
    // distance, and the release where it lifted.
    const bool inside = picture_area::IsOverInside(t.start_x, t.start_y);
    const bool second = inside && double_tap_.Press(t.time_ms, t.start_x, t.start_y);
    if (!inside) double_tap_.PressElsewhere();
    pointer_.LeftPressedBySystem(t.start_x, t.start_y, second, out);
    pointer_.LeftReleased(t.x, t.y, out);
}

}  // namespace kerrowind
