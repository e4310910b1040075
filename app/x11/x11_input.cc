// X input to program input.
#include "app/x11/x11_input.h"

#include <cstdint>

namespace kerrowind {
namespace {

constexpr unsigned kAnyButton = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

}  // namespace

void X11Input::Typed(std::string_view text, std::vector<InputEvent>* out) {
    for (char c : text) AppendCharacter(static_cast<unsigned char>(c), out);
}

void X11Input::Translate(const XEvent& event, std::vector<InputEvent>* out) {
    switch (event.type) {
        case MotionNotify:
            pointer_.Moved(Unscaled(event.xmotion.x), Unscaled(event.xmotion.y), event.xmotion.state & kAnyButton,
                           out);
            break;
        case EnterNotify:
            // Entering is the first position over the window; the crossings a grab makes are
            // not moves.
            if (event.xcrossing.mode == NotifyNormal) {
                pointer_.Moved(Unscaled(event.xcrossing.x), Unscaled(event.xcrossing.y),
                               event.xcrossing.state & kAnyButton, out);
            }
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1) {
                pointer_.LeftPressed(static_cast<std::uint32_t>(event.xbutton.time), Unscaled(event.xbutton.x),
                                     Unscaled(event.xbutton.y), out);
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1) {
                pointer_.LeftReleased(Unscaled(event.xbutton.x), Unscaled(event.xbutton.y), out);
            }
            break;
        default:
            break;
    }
}

void X11Input::Touched(const XIDeviceEvent& event, std::vector<InputEvent>* out) {
    // X names a touch by a number it may reuse once the touch has ended.
    const auto id = static_cast<std::int32_t>(event.detail);
    switch (event.evtype) {
        case XI_TouchBegin:
            touch_.Down(id, static_cast<std::uint32_t>(event.time), Unscaled(event.event_x), Unscaled(event.event_y), out);
            break;
        case XI_TouchUpdate:
            touch_.Motion(id, Unscaled(event.event_x), Unscaled(event.event_y), out);
            break;
        case XI_TouchEnd:
            // Where it lifted is its last update; an end carries the same position.
            touch_.Motion(id, Unscaled(event.event_x), Unscaled(event.event_y), out);
            touch_.Up(id, out);
            break;
        default:
            break;
    }
}

}  // namespace kerrowind
