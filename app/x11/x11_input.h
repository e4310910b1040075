// Turns the values X delivers with its input events into the program's own input events. Kept
// apart from the window so that it can be tested with made-up events and no X server.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <string_view>
#include <vector>

#include "app/pointer_input.h"
#include "app/touch_input.h"
#include "input/input_event.h"

namespace kerrowind {

class X11Input {
  public:
    /// The text XLookupString gave for a key press: Latin-1, one byte per character, so each
    /// byte is a character code. Escape types 27, and with NumLock on the keypad types the
    /// same characters as the main keys; a key that types nothing gives nothing.
    static void Typed(std::string_view text, std::vector<InputEvent>* out);

    /// A pointer move, the pointer entering the window, or a button press or release.
    /// Moves reach the program over the picture's inside, and from anywhere while a button
    /// is held (X keeps delivering them to the window then). A click is a left press and
    /// release both over the inside; the second press of a double-click is the double-click.
    void Translate(const XEvent& event, std::vector<InputEvent>* out);

    /// An XInput 2 event: once the window takes touches as touches, the pointer comes this way
    /// too. Touches (XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd) go through the touch rule every
    /// layer shares; the pointer's moves, entering and left button as in Translate. Positions
    /// keep the fractions X gives them. The moves and presses the server makes of a touch, for
    /// programs that take no touches, are dropped: the touch itself has come.
    void TranslateXI(const XIEvent& event, std::vector<InputEvent>* out);

    /// Positions come in device pixels, `scale` to each of the window's pixels.
    explicit X11Input(double scale = 1) : scale_(scale) {}

  private:
    double Unscaled(double device_pixels) const { return device_pixels / scale_; }

    double scale_;
    PointerInput pointer_;
    TouchInput touch_{pointer_};  // a finger moves and clicks the same pointer
};

}  // namespace kerrowind
