// Turns the window messages Windows delivers to the main window into the program's own input
// events. Kept apart from the window so that it can be tested with made-up messages.
#pragma once

#include <windows.h>

#include <vector>

#include "app/pointer_input.h"
#include "input/input_event.h"

namespace kerrowind {

class Win32Input {
  public:
    /// What the window does with the pointer after a message.
    enum class Capture { kKeep, kTake, kRelease };

    /// Characters come from WM_CHAR (the window is an ANSI one, so each is its ANSI code;
    /// Escape types 27 and the keypad types what the main keys type). Moves reach the program
    /// over the picture's inside, and from anywhere while a button is held: the window takes
    /// the pointer at a press and gives it back when the last button comes up, as the
    /// platform's own controls do. A click is a left press and release over the inside; the
    /// system's double-click message (the user's time and distance) is the double-click.
    Capture Translate(UINT message, WPARAM wparam, LPARAM lparam, std::vector<InputEvent>* out);

    /// Another window took the pointer: moves outside no longer arrive.
    void LostCapture() { captured_ = false; }

    /// Positions come in device pixels, `scale` to each of the window's pixels (the window's
    /// DPI over 96).
    void SetScale(double scale) { scale_ = scale; }

  private:
    /// A message's client position in window pixels.
    double X(LPARAM lparam) const;
    double Y(LPARAM lparam) const;

    double scale_ = 1;
    PointerInput pointer_;
    bool captured_ = false;
};

}  // namespace kerrowind
