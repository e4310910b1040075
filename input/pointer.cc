// Pointer handlers. Like the keys they only write playback fields; the frame loop does the
// stepping. The delay k is not part of the saved run state: it stays as scrub mode left it
// until the pointer moves again in the normal mode.
#include "input/pointer.h"

#include <cstdint>

namespace kerrowind {
namespace {

constexpr float kPaceFactor = 50.0f;
constexpr std::int32_t kScrubDelay = 10000;

}  // namespace

void OnPointerMove(PlaybackState& state, float x, float y) {
    if (state.nm == 0) {
        const float scaled_x = x * kPaceFactor;
        state.k = scaled_x * y;
    }
    if (state.nm != 0) {
        state.k = kScrubDelay;
        state.n = (y >= state.yyy) ? 2 : -2;
        state.yyy = y;
    }
}

void OnClick(PlaybackState& state) {
    if (state.nm == 0) {
        state.n1 = state.n;
        state.mm1 = state.mm;
        state.m1 = state.m;
    }
    state.nm = (state.nm + 1) % 2;
    if (state.nm == 0) {
        state.n = state.n1;
        state.mm = state.mm1;
        state.m = state.m1;
    }
}

Outcome OnDoubleClick(PlaybackState&) { return Outcome::kQuit; }

}  // namespace kerrowind
