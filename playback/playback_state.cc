// The per-pass rules. Each rule sees the fields as the rules before it in the same pass left
// them; the command rules leave n at 1 or 0, so at most one of them acts in a pass.
#include "playback/playback_state.h"

namespace kerrowind {
namespace {

constexpr int kPositions = 24;

/// `step` is -1, 0, +1 or +2 at most in size; adding 24 keeps the sum non-negative.
int Advance(int l, int step) { return (l + kPositions + step) % kPositions; }

}  // namespace

void SetStartValues(PlaybackState& state) {
    state.n = 1;
    state.k = kStartDelay;
}

void ApplyPassRules(PlaybackState& s) {
    if (s.n == -1) {  // run backward
        s.l = Advance(s.l, -1);
        s.mm = 0;
        s.m = 1;
        s.n = 1;
    }
    if (s.n == 3) {  // run forward
        s.l = Advance(s.l, 1);
        s.m = 0;
        s.mm = 1;
        s.n = 1;
    }
    if (s.n == -2) {  // stop, stepping back one frame unless a run flag was set
        s.l = Advance(s.l, -1 + s.m + s.mm);
        s.mm = 0;
        s.m = 0;
        s.n = 0;
    }
    if (s.n == 2) {  // stop, stepping ahead one frame unless a run flag was set
        s.l = Advance(s.l, 1 - s.m - s.mm);
        s.mm = 0;
        s.m = 0;
        s.n = 0;
    }
    if (s.n != 0 && s.m == 0) s.l = Advance(s.l, s.n);
    if (s.m == 1) s.l = Advance(s.l, -1);
}

}  // namespace kerrowind
