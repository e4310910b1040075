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

}  // namespace
}  // namespace kerrowind
