// The playback state and the rules that move the frame position at the top of every pass.
#pragma once

#include <cstdint>
#include <variant>

namespace kerrowind {

/// The delay count: a 32-bit whole number, or a 32-bit real once the pointer has set it.
using DelayCount = std::variant<std::int32_t, float>;

/// Where playback stands and where it is going. Input handlers only write these fields; the
/// frame loop acts on them at its next pass. Every field starts at 0, which is how a field
/// that was never assigned takes part in sums and comparisons.
struct PlaybackState {
    /// Delay count: the busy loop counts from 0 up to k once per pass (negative: no count).
    DelayCount k = std::int32_t{0};
    /// Frame position, 0 to 23: the entry of Frames on screen.
    int l = 0;
    /// Reverse-run flag: 1 while running backward after a run-backward command, else 0.
    int m = 0;
    /// Forward-run flag: 1 while running forward after a run-forward command, else 0.
    int mm = 0;
    /// 1 running, 0 stopped; or a pending command: -1 run backward, 3 run forward,
    /// -2 stop or step back, 2 stop or step forward.
    int n = 0;
    /// Scrub mode: 1 while a click has put the pointer in charge of stepping, else 0.
    int nm = 0;
    /// Pointer Y, in picture units, at the last pointer move in scrub mode.
    float yyy = 0.0f;
    /// Copies of m, mm and n saved on entering scrub mode, restored on leaving it.
    int m1 = 0;
    int mm1 = 0;
    int n1 = 0;
};

inline constexpr std::int32_t kStartDelay = 1000000;

/// Playback starts running forward at the starting pace, once the frames are loaded.
void SetStartValues(PlaybackState& state);

/// Applies the pending command in n and moves l for one pass (everything before the frame
/// is shown). Positions move by remainders of non-negative sums, so l stays within 0 to 23.
void ApplyPassRules(PlaybackState& state);

}  // namespace kerrowind
