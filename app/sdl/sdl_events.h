// Turns SDL's input events into the program's own input events.
#pragma once

#include <SDL.h>

#include <vector>

#include "input/input_event.h"

namespace kerrowind {

/// Translates SDL events one at a time. It remembers whether the left button went down over
/// the picture, so that only a press and release there make a click.
class EventTranslator {
  public:
    /// Appends the input events that `event` stands for to `out` (none, one, or one per
    /// character of a text event).
    void Translate(const SDL_Event& event, std::vector<InputEvent>* out);

  private:
    bool left_pressed_inside_ = false;
};

}  // namespace kerrowind
