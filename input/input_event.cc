// Routes each input event to its handler.
#include "input/input_event.h"

#include "input/keyboard.h"
#include "input/pointer.h"

namespace kerrowind {
namespace {

// One overload per InputEvent alternative: a new event type without one here fails to compile in
// Dispatch.
struct Handler {
    PlaybackState& state;
    Outcome operator()(const KeyCharacter& e) const { return OnKeyCharacter(state, e.code); }
    Outcome operator()(const PointerMove& e) const {
        OnPointerMove(state, e.x, e.y);
        // OnPointerMove returns nothing, but std::visit needs the same return type from every
        // overload.
        return Outcome::kContinue;
    }
    Outcome operator()(const Click&) const {
        OnClick(state);
        return Outcome::kContinue;
    }
    Outcome operator()(const DoubleClick&) const { return OnDoubleClick(state); }
};

}  // namespace

// Only Escape and a double-click yield kQuit.
Outcome Dispatch(PlaybackState& state, const InputEvent& event) {
    return std::visit(Handler{state}, event);
}

}  // namespace kerrowind
