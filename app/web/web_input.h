// Turns what the page's event listeners queue (keys, from the keyboard or the page's command
// buttons, pointer moves and the left button, in the canvas's own pixels whatever size it is
// shown at, fractions kept) into the program's input events. Plain C++, so it is tested
// natively as well.
#pragma once

#include <vector>

#include "app/pointer_input.h"
#include "input/input_event.h"

namespace kerrowind {

class WebInput {
  public:
    /// What a queued entry is; its numbers are (kind, x, y, value).
    enum Kind {
        kKey = 0,       ///< value: the typed character's code (27 for Escape)
        kMove = 1,      ///< at (x, y); value: 1 while a button is held (the canvas keeps the pointer)
        kLeftDown = 2,  ///< at (x, y); value: the browser's click count for this press
        kLeftUp = 3,    ///< at (x, y)
        /// A finger's or a pen's touch at (x, y); value: its time in milliseconds. The page
        /// tells taps itself, so two such presses make a double-click by the program's own time
        /// and distance, as on a desktop without the system's own count.
        kLeftDownTimed = 4,
    };

    /// A click is a left press and release over the inside; the press that the browser counts
    /// as the second of a double-click (by the user's settings) is the double-click, after the
    /// first press's click. Touch comes the same way: a drag moves, a tap clicks, a double tap
    /// double-clicks, paired by the program's own rule (kLeftDownTimed).
    void Translate(int kind, double x, double y, int value, std::vector<InputEvent>* out);

  private:
    PointerInput pointer_;
};

}  // namespace kerrowind
