// The pointer over the picture area: its position sets the pace, a click switches scrub
// mode on or off, a double-click quits.
#pragma once

#include "input/input_event.h"
#include "playback/playback_state.h"

namespace kerrowind {

/// A move to (x, y) in picture units. In the normal mode it sets the pace k to x * 50 * y;
/// in scrub mode it sets k to 10000 and asks for a one-frame step, forward unless the
/// pointer went up since the last move.
void OnPointerMove(PlaybackState& state, float x, float y);

/// Enters scrub mode, saving the run state, or leaves it, restoring that state.
void OnClick(PlaybackState& state);

/// Asks to quit.
Outcome OnDoubleClick(PlaybackState& state);

}  // namespace kerrowind
