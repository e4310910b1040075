// The pace of the animation: a count of empty loop iterations, not a time.
#pragma once

#include <cstdint>

#include "playback/playback_state.h"

namespace kerrowind {

/// How many iterations a pass counts for the delay count k: counting from 0 up to k takes
/// k + 1 iterations for a whole k >= 0 and the whole part of k plus 1 for a real k >= 0;
/// a negative k (or a real that is not a number) counts none. A real too large for the
/// 64-bit counter, infinity included, counts the counter's largest value.
std::uint64_t DelayIterations(DelayCount k);

/// Keeps the thread busy for `iterations` empty loop iterations and returns how many it ran.
/// The loop is kept from being optimised away, so the delay really is spent.
std::uint64_t BusyCount(std::uint64_t iterations);

}  // namespace kerrowind
