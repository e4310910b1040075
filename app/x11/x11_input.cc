// X input to program input.
#include "app/x11/x11_input.h"

#include <cstdint>

namespace kerrowind {
namespace {

namespace pa = picture_area;

constexpr unsigned kAnyButton = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

void Moved(int x, int y, unsigned state, std::vector<InputEvent>* out) {
    if ((state & kAnyButton) != 0 || pa::IsOverInside(x, y)) out->push_back(pa::ToPictureUnits(x, y));
}

}  // namespace

void X11Input::Typed(std::string_view text, std::vector<InputEvent>* out) {
    for (char c : text) out->push_back(KeyCharacter{static_cast<unsigned char>(c)});
}

void X11Input::Translate(const XEvent& event, std::vector<InputEvent>* out) {
    switch (event.type) {
        case MotionNotify:
            Moved(event.xmotion.x, event.xmotion.y, event.xmotion.state, out);
            break;
        case EnterNotify:
            // Entering is the first position over the window; the crossings a grab makes are
            // not moves.
            if (event.xcrossing.mode == NotifyNormal) {
                Moved(event.xcrossing.x, event.xcrossing.y, event.xcrossing.state, out);
            }
            break;
        case ButtonPress: {
            const XButtonEvent& b = event.xbutton;
            if (b.button != Button1) break;
            left_pressed_inside_ = pa::IsOverInside(b.x, b.y);
            if (!left_pressed_inside_) {
                double_click_.PressElsewhere();
            } else if (double_click_.Press(static_cast<std::uint32_t>(b.time), b.x, b.y)) {
                out->push_back(DoubleClick{});
                left_pressed_inside_ = false;  // its click was the first press's
            }
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& b = event.xbutton;
            if (b.button != Button1) break;
            if (left_pressed_inside_ && pa::IsOverInside(b.x, b.y)) out->push_back(Click{});
            left_pressed_inside_ = false;
            break;
        }
        default:
            break;
    }
}

}  // namespace kerrowind
