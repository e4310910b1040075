// The desktop's scale: from its dots per inch or the program's own setting, and pictures
// enlarged by it into square blocks.
#include "app/display_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "frames/frame_store.h"

namespace kerrowind {
namespace {

TEST(DisplayScaleTest, TheDesktopsDotsPerInchOverNinetySix) {
    const std::pair<double, double> cases[] = {
        {96, 1},  {120, 1.25}, {144, 1.5}, {168, 1.75}, {192, 2}, {240, 2.5}, {288, 3},
        {0, 1},   {-5, 1},     {72, 1},    // none told, nonsense, below 100 %
        {std::nan(""), 1},     {96 * 20, kLargestScale},
    };
    for (const auto& [dpi, scale] : cases) EXPECT_EQ(ScaleForDpi(dpi), scale) << dpi;
}

TEST(DisplayScaleTest, TheSettingTakesADecimalNumberFromOneToThree) {
    const std::pair<const char*, double> cases[] = {
        {nullptr, 0}, {"", 0},   {"1", 1},     {"1.25", 1.25}, {"1.5", 1.5},  {"1.75", 1.75}, {"2", 2},
        {"3", 3},     {"3.0", 3}, {"2.", 2},   {"0", -1},      {"0.5", -1},   {".5", -1},     {"3.01", -1},
        {"4", -1},    {"22", -1}, {"2x", -1},  {" 2", -1},     {"1,5", -1},   {"-1.5", -1},   {"+2", -1},
        {".", -1},    {"1.2.3", -1}, {"two", -1}, {"1e0", -1},
        {"1.00000000000000000000001", -1},  // longer than any scale needs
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

/// A picture of `width` x `height` pixels of random colours.
std::vector<std::uint32_t> RandomPixels(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (auto& p : pixels) p = random() & 0xFFFFFF;
    return pixels;
}

/// The picture pixels device pixel `d` covers along one axis, counted from the inside's start
/// (window pixel 2), within the `count` shown: [first, last].
std::pair<int, int> Covered(double scale, int d, int count) {
    const double from = d / scale - 2, to = (d + 1) / scale - 2;
    const int first = std::clamp(static_cast<int>(std::floor(from)), 0, count - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(to)) - 1, 0, count - 1);
    return {first, std::max(first, last)};
}

TEST(DisplayScaleTest, TheClientAreaAndTheBorderAtEveryScale) {
    struct Case {
        double scale;
        int width, height, border;  // client area; inside's top-left, device pixels
    };
    for (const Case c : {Case{1, 512, 384, 2}, Case{1.25, 640, 480, 3}, Case{1.5, 768, 576, 3},
                         Case{1.75, 896, 672, 4}, Case{2, 1024, 768, 4}, Case{3, 1536, 1152, 6}}) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(DeviceClientWidth(c.scale), c.width);
        EXPECT_EQ(DeviceClientHeight(c.scale), c.height);
        const PictureScaler scaler(c.scale);
        EXPECT_EQ(scaler.left(), c.border);
        EXPECT_EQ(scaler.top(), c.border);
        // The picture runs to the right border's start and to the client area's bottom.
        EXPECT_EQ(scaler.left() + scaler.width(), DevicePixels(510, c.scale));
        EXPECT_EQ(scaler.top() + scaler.height(), c.height);
        // The background covers the client area and nothing past it; the border's two rings
        // meet the inside where the picture starts.
        const auto rects = DeviceBackground(c.scale);
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects[0].width, c.width);
        EXPECT_EQ(rects[0].height, c.height);
        for (const auto& r : rects) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, c.width);
            EXPECT_LE(r.y + r.height, c.height);
        }
        const auto inner_top = std::find_if(rects.begin(), rects.end(), [](const auto& r) {
            return r.rgb == picture_area::kDarkShadow && r.height < r.width;
        });
        ASSERT_NE(inner_top, rects.end());
        EXPECT_EQ(inner_top->y + inner_top->height, c.border);
    }
}

TEST(DisplayScaleTest, AtWholeScalesEveryPicturePixelIsAnExactBlock) {
    for (const int scale : {1, 2, 3}) {
        for (const auto& [width, height] : {std::pair{9, 5}, std::pair{8, 4}, std::pair{7, 2}}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << width << " x " << height);
            const auto pixels = RandomPixels(width + 3, height + 1, 7);
            const Picture picture{width + 3, height + 1, std::span(const_cast<std::uint32_t*>(pixels.data()), pixels.size())};
            const PictureScaler scaler(scale, width, height);
            ASSERT_EQ(scaler.width(), width * scale);
            ASSERT_EQ(scaler.height(), height * scale);
            const int stride = scaler.width() + 5;
            std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * scaler.height(), 0xDEAD);
            scaler.Draw(picture, out.data(), stride);
            for (int y = 0; y < scaler.height(); ++y) {
                for (int x = 0; x < stride; ++x) {
                    const std::uint32_t want =
                        x < scaler.width() ? pixels[(y / scale) * (width + 3) + x / scale] : 0xDEAD;
                    ASSERT_EQ(out[y * stride + x], want) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(DisplayScaleTest, AtFractionalScalesEveryDevicePixelMixesOnlyThePicturePixelsItCovers) {
    // Odd sizes, strides that are no multiple of four, a random picture: each channel of each
    // device pixel lies within the range of the picture pixels it covers, is exactly the picture
    // pixel where it covers only one, and nothing past a row's end is written.
    for (const double scale : {1.25, 1.5, 1.75, 2.5, 2.75}) {
        for (const auto& [width, height] : {std::pair{13, 7}, std::pair{508, 382}, std::pair{2, 2}}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", " << width << " x " << height);
            const int picture_width = width + 4;
            const auto pixels = RandomPixels(picture_width, height + 2, 11);
            const Picture picture{picture_width, height + 2,
                                  std::span(const_cast<std::uint32_t*>(pixels.data()), pixels.size())};
            const PictureScaler scaler(scale, width, height);
            ASSERT_EQ(scaler.width(), DevicePixels(2 + width, scale) - DevicePixels(2, scale));
            ASSERT_EQ(scaler.height(), DevicePixels(2 + height, scale) - DevicePixels(2, scale));
            const int stride = scaler.width() + 3;
            std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * scaler.height() + 1, 0xDEAD);
            scaler.Draw(picture, out.data() + 1, stride);
            ASSERT_EQ(out[0], 0xDEADu);
            for (int y = 0; y < scaler.height(); ++y) {
                const auto [top, bottom] = Covered(scale, scaler.top() + y, height);
                for (int x = 0; x < stride; ++x) {
                    const std::uint32_t got = out[1 + y * stride + x];
                    if (x >= scaler.width()) {
                        ASSERT_EQ(got, 0xDEADu) << "past the row's end at " << x << ", " << y;
                        continue;
                    }
                    const auto [left, right] = Covered(scale, scaler.left() + x, width);
                    for (int shift = 0; shift < 24; shift += 8) {
                        unsigned low = 255, high = 0;
                        for (int py = top; py <= bottom; ++py) {
                            for (int px = left; px <= right; ++px) {
                                const unsigned c = (pixels[py * picture_width + px] >> shift) & 0xFF;
                                low = std::min(low, c), high = std::max(high, c);
                            }
                        }
                        const unsigned c = (got >> shift) & 0xFF;
                        ASSERT_GE(c, low) << "at " << x << ", " << y << ", channel " << shift / 8;
                        ASSERT_LE(c, high) << "at " << x << ", " << y << ", channel " << shift / 8;
                    }
                    if (top == bottom && left == right) {
                        ASSERT_EQ(got, pixels[top * picture_width + left]) << "at " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(DisplayScaleTest, AFractionalScaleDoublesNoRowOrColumnAndKeepsAFlatColourFlat) {
    // Picture rows and columns all different: up to 2, no two adjacent device rows or columns
    // of the scaled picture are copies of each other, as nearest-neighbour scaling would make.
    const int width = 40, height = 30;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[y * width + x] = static_cast<std::uint32_t>(x * 6) << 16 | (y * 8) << 8 | 0x40;
    }
    const Picture picture{width, height, pixels};
    for (const double scale : {1.25, 1.5, 1.75}) {
        SCOPED_TRACE(scale);
        const PictureScaler scaler(scale, width, height);
        const int w = scaler.width(), h = scaler.height();
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
        scaler.Draw(picture, out.data(), w);
        for (int y = 0; y + 1 < h; ++y) {
            EXPECT_FALSE(std::equal(&out[y * w], &out[y * w] + w, &out[(y + 1) * w])) << "rows " << y;
        }
        // The last device column may lie wholly in the last picture column as the one before
        // it does: the client area is a whole number of device pixels.
        for (int x = 0; x + 2 < w; ++x) EXPECT_NE(out[x], out[x + 1]) << "columns " << x;
        const std::vector<std::uint32_t> flat_pixels(static_cast<std::size_t>(width) * height, 0x3A6EA5);
        std::vector<std::uint32_t> flat(static_cast<std::size_t>(w) * h);
        scaler.Draw(Picture{width, height, std::span(const_cast<std::uint32_t*>(flat_pixels.data()), flat_pixels.size())},
                    flat.data(), w);
        EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](std::uint32_t p) { return p == 0x3A6EA5; }));
    }
}

TEST(DisplayScaleTest, DrawingInBandsGivesTheWholeDrawing) {
    const auto pixels = RandomPixels(512, 384, 3);
    const Picture picture{512, 384, std::span(const_cast<std::uint32_t*>(pixels.data()), pixels.size())};
    for (const double scale : {1.0, 1.5, 2.0, 1.75, 3.0}) {
        SCOPED_TRACE(scale);
        const PictureScaler scaler(scale);
        const int w = scaler.width(), h = scaler.height();
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(w) * h), banded(whole.size());
        scaler.Draw(picture, whole.data(), w);
        const int band = 16 * static_cast<int>(scale);
        for (int row = 0; row < h; row += band) {
            std::vector<std::uint32_t> rows(static_cast<std::size_t>(w) * band);
            scaler.Draw(picture, rows.data(), w, row, band);
            std::copy_n(rows.begin(), static_cast<std::size_t>(w) * std::min(band, h - row),
                        banded.begin() + static_cast<std::ptrdiff_t>(row) * w);
        }
        EXPECT_EQ(banded, whole);
    }
}

/// FNV-1a over `count` words.
std::uint64_t Digest(const std::uint32_t* words, std::size_t count, std::uint64_t digest = 0xcbf29ce484222325) {
    for (std::size_t i = 0; i < count; ++i) {
        for (int shift = 0; shift < 32; shift += 8) digest = (digest ^ ((words[i] >> shift) & 0xFF)) * 0x100000001b3;
    }
    return digest;
}

TEST(DisplayScaleTest, TheFramesAreTheSamePixelsOnEveryMachineAtEveryScale) {
    // What the decoder makes of the 24 frames and what each scale draws of them, whichever
    // path the machine takes (AVX2, SSE2 or none: arm64 takes the plain loops), into rows
    // aligned for the wide stores and rows that are not. The digests were taken on amd64; an
    // arm64 build that draws a single pixel differently fails here.
    FrameSet frames;
    std::string err;
    ASSERT_TRUE(DecodeFrames(EmbeddedFrameRecords(), &frames, &err)) << err;
    std::uint64_t decoded = 0xcbf29ce484222325;
    for (const Picture& p : frames.pictures()) decoded = Digest(p.pixels.data(), p.pixels.size(), decoded);
    EXPECT_EQ(decoded, 0xa8cbf0d38da89d38ull) << std::hex << "0x" << decoded;

    const std::pair<double, std::uint64_t> cases[] = {
        {1, 0xa71241b3fc0ba6f8}, {1.25, 0x84a7ae1f0611dafb}, {1.5, 0xe50f7596f4594766}, {1.75, 0xa37d68e1df95ebfb},
        {2, 0xac2d707d7f899415}, {2.5, 0x72e25a1acc368e76}, {3, 0xb79bf5bd69d28484},
    };
    for (const auto& [scale, expected] : cases) {
        const PictureScaler scaler(scale);
        const int w = scaler.width(), h = scaler.height();
        for (const int misalign : {0, 1}) {
            // Rows a multiple of four words apart, from a 16-byte boundary; or one word on and odd.
            const int stride = (w + 3) / 4 * 4 + misalign * 3;
            std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * h + 4);
            std::uint32_t* first = out.data() + misalign;
            while (!misalign && reinterpret_cast<std::uintptr_t>(first) % 16 != 0) ++first;
            std::uint64_t digest = 0xcbf29ce484222325;
            for (const Picture& p : frames.pictures()) {
                scaler.Draw(p, first, stride);
                for (int y = 0; y < h; ++y) digest = Digest(first + static_cast<std::ptrdiff_t>(y) * stride, w, digest);
            }
            EXPECT_EQ(digest, expected) << "scale " << scale << (misalign ? ", rows out of line: " : ": ")
                                        << std::hex << "0x" << digest;
        }
    }
}

}  // namespace
}  // namespace kerrowind
