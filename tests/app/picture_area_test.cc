// What every window layer shares: pixels to picture units, which pixels are the inside, and
// the double-click rule.
#include "app/picture_area.h"

#include <gtest/gtest.h>

namespace kerrowind::picture_area {
namespace {

TEST(PictureAreaTest, PointerPositionsInPictureUnits) {
    struct Case {
        double x, y;
        float ux, uy;
    };
    const Case cases[] = {
        {2, 2, 0.0f, 0.0f},
        {509, 383, 510.992f, 191.497f},  // the last visible pixel: Y about 191.5, not 384
        {256, 80, 256.0f, 39.204f},
        {-8, -8, -10.079f, -5.026f},   // dragged off to the top-left
        // Fractions of a pixel, as Wayland and browsers give them, keep their precision.
        {2.5, 2.5, 0.504f, 0.251f},
        {256.25, 79.5, 256.252f, 38.953f},
        {509.99609375, 383.99609375, 511.996f, 191.998f},  // the last 1/256 of the last pixel
    };
    for (const Case& c : cases) {
        PointerMove p = ToPictureUnits(c.x, c.y);
        EXPECT_NEAR(p.x, c.ux, 0.001) << c.x;
        EXPECT_NEAR(p.y, c.uy, 0.001) << c.y;
    }
    EXPECT_FALSE(IsOverInside(1, 100));
    EXPECT_FALSE(IsOverInside(510, 100));
    EXPECT_FALSE(IsOverInside(100, 1));
    EXPECT_TRUE(IsOverInside(2, 383));
    EXPECT_FALSE(IsOverInside(2, 384));
    EXPECT_FALSE(IsOverInside(1.99609375, 100));
    EXPECT_TRUE(IsOverInside(509.99609375, 383.99609375));
    EXPECT_FALSE(IsOverInside(510, 383.5));
}

TEST(PictureAreaTest, DoubleClickRule) {
    struct Press {
        std::uint32_t time;
        int x, y;
        bool elsewhere;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        std::vector<bool> completes;  // for each press over the inside
    };
    const Case cases[] = {
        {"one press", {{1000, 50, 50, false}}, {false}},
        {"second press in time and place", {{1000, 50, 50, false}, {1500, 52, 48, false}}, {false, true}},
        {"too late", {{1000, 50, 50, false}, {1501, 50, 50, false}}, {false, false}},
        {"too far across", {{1000, 50, 50, false}, {1100, 53, 50, false}}, {false, false}},
        {"too far down", {{1000, 50, 50, false}, {1100, 50, 47, false}}, {false, false}},
        {"a third press starts afresh",
         {{1000, 50, 50, false}, {1100, 50, 50, false}, {1200, 50, 50, false}, {1300, 50, 50, false}},
         {false, true, false, true}},
        {"a late press can be the first of the next pair",
         {{1000, 50, 50, false}, {2000, 50, 50, false}, {2100, 50, 50, false}}, {false, false, true}},
        {"a press elsewhere between breaks the pair",
         {{1000, 50, 50, false}, {1100, 0, 0, true}, {1200, 50, 50, false}}, {false, false}},
        {"the clock wraps between the presses",
         {{0xFFFFFF00u, 50, 50, false}, {0x00000010u, 50, 50, false}}, {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoubleClickRule rule;
        std::vector<bool> completes;
        for (const Press& p : c.presses) {
            if (p.elsewhere) {
                rule.PressElsewhere();
            } else {
                completes.push_back(rule.Press(p.time, p.x, p.y));
            }
        }
        EXPECT_EQ(completes, c.completes);
    }
}

}  // namespace
}  // namespace kerrowind::picture_area
