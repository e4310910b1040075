// Counting the delay. The count is the pace on purpose: the animation runs faster on a
// faster machine, and input waits for the count to finish.
#include "playback/frame_delay.h"

#include <cmath>
#include <limits>

namespace kerrowind {

std::uint64_t DelayIterations(DelayCount k) {
    if (const auto* whole = std::get_if<std::int32_t>(&k)) {
        return *whole < 0 ? 0 : static_cast<std::uint64_t>(*whole) + 1;
    }
    const float real = std::get<float>(k);
    if (!(real >= 0.0f)) return 0;  // negative, or not a number
    // 2^64 is exactly representable; anything at or above it would overflow the conversion.
    constexpr float kCounterLimit = 18446744073709551616.0f;
    if (real >= kCounterLimit) return std::numeric_limits<std::uint64_t>::max();
    const auto whole_part = static_cast<std::uint64_t>(real);
    return whole_part == std::numeric_limits<std::uint64_t>::max() ? whole_part : whole_part + 1;
}

std::uint64_t BusyCount(std::uint64_t iterations) {
    std::uint64_t i = 0;
    for (; i < iterations; ++i) {
        // An empty body the compiler must keep: it may not assume anything about i here.
        asm volatile("" : "+r"(i));
    }
    return i;
}

}  // namespace kerrowind
