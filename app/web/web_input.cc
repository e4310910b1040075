// The page's queued input to program input.
#include "app/web/web_input.h"

namespace kerrowind {

// `touch_` is built on `pointer_`, so mouse and touch entries work on one pointer and must come in
// queue order.
void WebInput::Translate(int kind, double x, double y, int value, std::vector<InputEvent>* out, int id) {
    switch (kind) {
        case kKey:
            // Unchecked, -1 would be cast to character code 4294967295.
            if (value >= 0) AppendCharacter(static_cast<std::uint32_t>(value), out);
            break;
        case kMove:
            pointer_.Moved(x, y, value != 0, out);
            break;
        case kLeftDown:
            // Click counts go 1, 2, 3, ...: every second one completes a double-click.
            pointer_.LeftPressedBySystem(x, y, value >= 2 && value % 2 == 0, out);
            break;
        case kLeftUp:
            pointer_.LeftReleased(x, y, out);
            break;
        case kTouchDown:
            // A time past 2147483647 ms arrives as a negative int; the cast restores the unsigned
            // count.
            touch_.Down(id, static_cast<std::uint32_t>(value), x, y, out);
            break;
        case kTouchMove:
            touch_.Motion(id, x, y, out);
            break;
        case kTouchUp:
            // `Up` takes no position, so the lift point goes in first as a motion.
            touch_.Motion(id, x, y, out);
            touch_.Up(id, out);
            break;
        case kTouchCancel:
            touch_.Cancel();
            break;
        // Kinds outside the enum, such as 4, add nothing.
        default:
            break;
    }
}

}  // namespace kerrowind
