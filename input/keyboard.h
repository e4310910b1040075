// Keyboard commands: typed characters become playback commands; Escape quits.
#pragma once

#include "input/input_event.h"
#include "playback/playback_state.h"

namespace kerrowind {

inline constexpr int kEscapeCode = 27;

/// Handles one typed character. Escape asks to quit; the command characters write n;
/// every other character changes nothing.
Outcome OnKeyCharacter(PlaybackState& state, int code);

}  // namespace kerrowind
