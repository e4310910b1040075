// X input to program input.
#include "app/x11/x11_input.h"

#include <cstdint>

namespace kerrowind {
namespace {

constexpr unsigned kAnyButton = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

/// Whether any of the five buttons is held, by an XInput 2 event's button mask.
bool HoldsAButton(const XIButtonState& buttons) {
    for (int button = 1; button <= 5; ++button) {
        if (button < buttons.mask_len * 8 && XIMaskIsSet(buttons.mask, button)) return true;
    }
    return false;
}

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

void X11Input::TranslateXI(const XIEvent& event, std::vector<InputEvent>* out) {
    if (event.evtype == XI_Enter) {
        const auto& e = reinterpret_cast<const XIEnterEvent&>(event);
        if (e.mode == XINotifyNormal) {
            pointer_.Moved(Unscaled(e.event_x), Unscaled(e.event_y), HoldsAButton(e.buttons), out);
        }
        return;
    }
    const auto& e = reinterpret_cast<const XIDeviceEvent&>(event);
    const double x = Unscaled(e.event_x), y = Unscaled(e.event_y);
    // X names a touch by a number it may reuse once the touch has ended.
    const auto id = static_cast<std::int32_t>(e.detail);
    const auto time = static_cast<std::uint32_t>(e.time);
    const bool emulated = e.flags & XIPointerEmulated;
    switch (e.evtype) {
        case XI_Motion:
            if (!emulated) pointer_.Moved(x, y, HoldsAButton(e.buttons), out);
            break;
        case XI_ButtonPress:
            if (!emulated && e.detail == Button1) pointer_.LeftPressed(time, x, y, out);
            break;
        case XI_ButtonRelease:
            if (!emulated && e.detail == Button1) pointer_.LeftReleased(x, y, out);
            break;
        case XI_TouchBegin:
            touch_.Down(id, time, x, y, out);
            break;
        case XI_TouchUpdate:
            touch_.Motion(id, x, y, out);
            break;
        case XI_TouchEnd:
            // Where it lifted is its last update; an end carries the same position.
            touch_.Motion(id, x, y, out);
            touch_.Up(id, out);
            break;
        default:
            break;
    }
}

}  // namespace kerrowind
