// Pointer input as every window layer turns it into the program's events, from positions in
// client pixels at the precision the platform gives (whole pixels on X11 and Windows, fractions
// on Wayland and in a browser): what counts as a move, a click and a double-click.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/picture_area.h"
#include "input/input_event.h"

namespace kerrowind {

class PointerInput {
  public:
    /// The pointer at client (x, y). A move reaches the program over the picture's inside,
    /// and from anywhere while a button is held (the window keeps the pointer then). A position
    /// that is, in picture units, the one last delivered is no move: platforms report the
    /// pointer again where it has not moved (X servers with precise pointers do, at every
    /// fraction of a pixel they round away), and in scrub mode a move that is none would step.
    void Moved(double x, double y, bool button_held, std::vector<InputEvent>* out);

    /// The left button went down at client (x, y), at `time_ms` on the platform's millisecond
    /// clock. The second press of a double-click is the double-click.
    void LeftPressed(std::uint32_t time_ms, double x, double y, std::vector<InputEvent>* out);

    /// The same, on a platform that tells double-clicks itself (by the user's own settings):
    /// `second_of_double_click` marks the press that completes one. It is the double-click
    /// when it and the press before it were both over the inside.
    void LeftPressedBySystem(double x, double y, bool second_of_double_click, std::vector<InputEvent>* out);

    /// The left button came up at client (x, y): a click when it went down over the inside
    /// too, and was not the second press of a double-click.
    void LeftReleased(double x, double y, std::vector<InputEvent>* out);

  private:
    /// A left press over the inside at client (x, y): a double-click or the start of a click.
    void PressedInside(bool double_click, std::vector<InputEvent>* out);

    std::optional<PointerMove> last_move_;  // the last move delivered
    bool left_pressed_inside_ = false;
    bool previous_press_inside_ = false;  // for the system's double-clicks
    picture_area::DoubleClickRule double_click_;
};

/// A typed character: its code when it has one of a single byte (no command key is beyond).
void AppendCharacter(std::uint32_t code_point, std::vector<InputEvent>* out);

}  // namespace kerrowind
