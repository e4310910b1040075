// Input as the window layer delivers it to the program, free of any toolkit's types.
#pragma once

#include <variant>

#include "playback/playback_state.h"

namespace kerrowind {

/// A typed character's code (its ANSI code; 27 for Escape).
struct KeyCharacter {
    int code;
};

/// The pointer's position over the picture area, in picture units.
struct PointerMove {
    float x;
    float y;
};

struct Click {};
struct DoubleClick {};

using InputEvent = std::variant<KeyCharacter, PointerMove, Click, DoubleClick>;

/// What the program does after a handler returns.
enum class Outcome { kContinue, kQuit };

/// Hands `event` to its handler, which writes playback fields or asks to quit.
Outcome Dispatch(PlaybackState& state, const InputEvent& event);

}  // namespace kerrowind
