// The desktop's scale: from its dots per inch or the program's own setting, and pictures
// enlarged by it into square blocks.
#include "app/display_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace kerrowind {
namespace {

TEST(DisplayScaleTest, TheNearestWholeScaleHalvesRoundedUp) {
    const std::pair<double, int> cases[] = {
        {96, 1},  {120, 1}, {143, 1},  // 100 %, 125 %, just under 150 %
        {144, 2}, {168, 2}, {192, 2},  // 150 %, 175 %, 200 %
        {240, 3}, {288, 3},            // 250 %, 300 %
        {0, 1},   {-5, 1},  {72, 1},   // none told, nonsense, below 100 %
    };
    for (const auto& [dpi, scale] : cases) EXPECT_EQ(ScaleForDpi(dpi), scale) << dpi;
}

TEST(DisplayScaleTest, TheSettingTakesOneToThree) {
    const std::pair<const char*, int> cases[] = {
        {nullptr, 0}, {"", 0}, {"1", 1}, {"2", 2}, {"3", 3},
        {"0", -1},    {"4", -1}, {"22", -1}, {"2x", -1}, {" 2", -1}, {"two", -1},
    };
    for (const auto& [value, scale] : cases) EXPECT_EQ(ScaleSettingValue(value), scale) << (value ? value : "unset");
}

TEST(DisplayScaleTest, EnlargingMakesEveryPixelASquareBlock) {
    std::vector<std::uint32_t> pixels = {1, 2, 3, 4, 5, 6};  // 3 x 2; only its left 2 x 2 shown
    const Picture picture{3, 2, pixels};
    std::vector<std::uint32_t> out(5 * 4, 0);  // rows 5 words apart: the fifth is not written
    EnlargeInto(picture, 2, 2, 2, out.data(), 5);
    const std::vector<std::uint32_t> expected = {
        1, 1, 2, 2, 0,  //
        1, 1, 2, 2, 0,  //
        4, 4, 5, 5, 0,  //
        4, 4, 5, 5, 0,
    };
    EXPECT_EQ(out, expected);

    std::vector<std::uint32_t> unscaled(3 * 2, 0);  // scale 1: the pixels as they are
    EnlargeInto(picture, 2, 2, 1, unscaled.data(), 3);
    EXPECT_EQ(unscaled, (std::vector<std::uint32_t>{1, 2, 0, 4, 5, 0}));
}

TEST(DisplayScaleTest, EnlargingIsExactWhateverTheScaleWidthAndRowAlignment) {
    // A picture of distinct pixels, shown in part, into rows aligned for the wide stores or not,
    // an odd width leaving a last pixel on its own; whatever lies outside the shown part, and
    // past each row's end, stays as it was.
    std::vector<std::uint32_t> pixels(9 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x10000 + static_cast<std::uint32_t>(i);
    const Picture picture{9, 4, pixels};
    struct Case {
        int scale, width, height, stride, offset;
    };
    for (const Case c : {Case{2, 7, 3, 16, 0}, Case{2, 8, 4, 20, 0}, Case{2, 7, 3, 16, 1}, Case{2, 5, 2, 14, 0},
                         Case{3, 7, 3, 24, 0}, Case{1, 9, 4, 12, 1}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.width << " x " << c.height << ", stride "
                                        << c.stride << ", offset " << c.offset);
        alignas(16) std::uint32_t out[4 + 16 * 24] = {};
        EnlargeInto(picture, c.width, c.height, c.scale, out + c.offset, c.stride);
        for (int y = 0; y < c.height * c.scale + 1; ++y) {
            for (int x = 0; x < c.stride; ++x) {
                const bool shown = y < c.height * c.scale && x < c.width * c.scale;
                const std::uint32_t want = shown ? pixels[(y / c.scale) * 9 + x / c.scale] : 0;
                ASSERT_EQ(out[c.offset + y * c.stride + x], want) << "at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace kerrowind
