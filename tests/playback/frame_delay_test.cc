// How many iterations the delay counts for every kind of k, and that the busy loop runs them.
#include "playback/frame_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kerrowind {
namespace {

// The highest count the 64-bit counter can hold, expected wherever a real k is too large to
// convert.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct DelayCase {
    const char* name;
    DelayCount k;
    std::uint64_t iterations;
};

// A count k of zero or more runs its whole part plus one: 2.75 gives 3. Negative values and NaN
// give 0. Some literals are not exact as floats: 1.0e11f is stored as 99999997952, hence
// 99999997953. The largest float below 2^64 still converts exactly, while 2^64 itself is clamped.
// The largest whole value gives 2147483648, which no longer fits in 32 bits.
const DelayCase kDelayCases[] = {
    {"start value", std::int32_t{1000000}, 1000001},
    {"whole zero counts once", std::int32_t{0}, 1},
    {"whole negative counts none", std::int32_t{-1}, 0},
    {"most negative whole", std::numeric_limits<std::int32_t>::min(), 0},
    {"largest whole", std::numeric_limits<std::int32_t>::max(), 2147483648ull},
    {"scrub delay", std::int32_t{10000}, 10001},
    {"real zero counts once", 0.0f, 1},
    {"real negative zero counts once", -0.0f, 1},
    {"real counts its whole part plus one", 2.75f, 3},
    {"real just below one", 0.999f, 1},
    {"real negative counts none", -0.5f, 0},
    {"huge real from a far drag", 1.0e11f, 99999997953ull},
    {"largest real below the counter's limit", 18446742974197923840.0f, 18446742974197923841ull},
    {"real at the counter's limit is clamped", 18446744073709551616.0f, kMax},
    {"largest real is clamped", std::numeric_limits<float>::max(), kMax},
    {"infinity is clamped", std::numeric_limits<float>::infinity(), kMax},
    {"minus infinity counts none", -std::numeric_limits<float>::infinity(), 0},
    {"not a number counts none", std::numeric_limits<float>::quiet_NaN(), 0},
};

TEST(FrameDelayTest, IterationsForEveryKindOfCount) {
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DelayIterations(c.k), c.iterations);
    }
}

TEST(FrameDelayTest, BusyCountRunsEveryIteration) {
    EXPECT_EQ(BusyCount(0), 0u);
    EXPECT_EQ(BusyCount(1), 1u);
    // The start delay is the largest count run here, since this loop really executes each
    // iteration; the clamped counts above are only computed.
    EXPECT_EQ(BusyCount(DelayIterations(std::int32_t{1000000})), 1000001u);
}

}  // namespace
}  // namespace kerrowind
