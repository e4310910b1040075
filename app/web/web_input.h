// Turns what the page's event listeners queue (keys, from the keyboard or the page's command
// buttons, pointer moves and the left button, in the canvas's own pixels whatever size it is
// shown at, fractions kept) into the program's input events. Plain C++, so it is tested
// natively as well.
#pragma once

#include <vector>

#include "app/pointer_input.h"
#include "app/touch_input.h"
#include "input/input_event.h"

namespace kerrowind {

class WebInput {
  public:
    /// What a queued entry is; its numbers are (kind, x, y, value, id).
    enum Kind {
        kKey = 0,       ///< value: the typed character's code (27 for Escape)
        kMove = 1,      ///< at (x, y); value: 1 while a button is held (the canvas keeps the pointer)
        kLeftDown = 2,  ///< at (x, y); value: the browser's click count for this press
        kLeftUp = 3,    ///< at (x, y)
        // A finger's or a pen's touch `id`, through the program's own touch rule.
        kTouchDown = 5,    ///< at (x, y); value: its time in milliseconds
        kTouchMove = 6,    ///< at (x, y)
        kTouchUp = 7,      ///< at (x, y)
        kTouchCancel = 8,  ///< taken away by the browser
    };

    /// A click is a left press and release over the inside; the press that the browser counts
    /// as the second of a double-click (by the user's settings) is the double-click, after the
    /// first press's click. Touches go through the touch rule: a drag moves, a tap clicks, a
    /// double tap double-clicks.
    void Translate(int kind, double x, double y, int value, std::vector<InputEvent>* out, int id = 0);

  private:
    PointerInput pointer_;
    TouchInput touch_{pointer_};
};

}  // namespace kerrowind
