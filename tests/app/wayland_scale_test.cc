// The scale the Wayland window draws at, from the numbers the compositor sends: whatever they
// are, a scale the window can be drawn at.
#include <gtest/gtest.h>

#include <vector>

#include "app/display_scale.h"
#include "app/wayland/wayland_window.h"

namespace kerrowind {
namespace {

TEST(CompositorScaleTest, WhateverTheCompositorSaysTheScaleIsOneToTheLargest) {
    struct Case {
        const char* name;
        std::uint32_t preferred_120;
        bool viewported;
        std::vector<int> outputs;
        double scale;
    };
    const Case cases[] = {
        {"a preferred 1.5 through a viewport", 180, true, {1}, 1.5},
        {"a preferred scale of 0 (none said yet): the outputs'", 0, true, {2}, 2},
        {"a preferred scale of 100", 100 * 120, true, {1}, kLargestScale},
        {"the largest preferred number there is", 0xFFFFFFFFu, true, {1}, kLargestScale},
        {"a preferred scale under 1", 60, true, {1}, 1},
        {"a preferred scale without a viewport: the outputs'", 180, false, {2}, 2},
        {"an output scale of 0", 0, false, {0}, 1},
        {"a negative output scale", 0, false, {-3}, 1},
        {"an output scale of 100", 0, false, {100}, kLargestScale},
        {"the largest of two outputs", 0, false, {1, 3}, 3},
        {"no output at all", 0, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompositorScale(c.preferred_120, c.viewported, c.outputs), c.scale);
    }
}

}  // namespace
}  // namespace kerrowind
