// The scale the Wayland window draws at, from the numbers the compositor sends: whatever they
// are, a scale the window can be drawn at.
#include <gtest/gtest.h>

#include <vector>

#include "app/display_scale.h"
#include "app/wayland/wayland_window.h"

namespace kerrowind {
namespace {

// The rows fix an order of precedence: the fractional scale if it is nonzero and there is a
// viewport, else a positive buffer scale, else the largest output. Whichever is taken is then held
// between 1 and kLargestScale.
TEST(CompositorScaleTest, WhateverTheCompositorSaysTheScaleIsOneToTheLargest) {
    struct Case {
        const char* name;
        // In 120ths: 180 is 1.5, while 60 is 0.5 and is raised to 1. Being unsigned, 0xFFFFFFFF is
        // a huge scale cut to the largest, not a negative one raised to 1.
        std::uint32_t preferred_120;
        bool viewported;
        // A positive value wins even when smaller than the outputs': 1 over an output of 3 gives
        // 1, so the sources are ranked, not compared.
        std::int32_t buffer_scale;
        std::vector<int> outputs;
        double scale;
    };
    const Case cases[] = {
        {"a preferred 1.5 through a viewport", 180, true, 0, {1}, 1.5},
        {"a preferred scale of 0 (none said yet): the outputs'", 0, true, 0, {2}, 2},
        {"a preferred scale of 100", 100 * 120, true, 0, {1}, kLargestScale},
        {"the largest preferred number there is", 0xFFFFFFFFu, true, 0, {1}, kLargestScale},
        {"a preferred scale under 1", 60, true, 0, {1}, 1},
        {"a preferred scale without a viewport: the outputs'", 180, false, 0, {2}, 2},
        {"an output scale of 0", 0, false, 0, {0}, 1},
        {"a negative output scale", 0, false, 0, {-3}, 1},
        {"an output scale of 100", 0, false, 0, {100}, kLargestScale},
        {"the largest of two outputs", 0, false, 0, {1, 3}, 3},
        {"no output at all", 0, false, 0, {}, 1},
        {"a preferred buffer scale of 2 over outputs of 1", 0, false, 2, {1}, 2},
        {"a preferred buffer scale of 1 over an output of 3", 0, false, 1, {3}, 1},
        {"a preferred buffer scale of 0 (none said yet): the outputs'", 0, false, 0, {2}, 2},
        {"a negative preferred buffer scale: the outputs'", 0, false, -2, {2}, 2},
        {"a preferred buffer scale of 1000", 0, false, 1000, {1}, kLargestScale},
        {"a fractional scale first, the buffer scale beside it", 180, true, 2, {2}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison holds because 180 / 120 = 1.5 and the whole scales have exact doubles.
        EXPECT_EQ(CompositorScale(c.preferred_120, c.viewported, c.buffer_scale, c.outputs), c.scale);
    }
}

}  // namespace
}  // namespace kerrowind
