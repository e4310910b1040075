/*
 * Marks the pixels whose luminance change counts as a flash, sums the marks into a table, then
 * slides a field over it one pixel at a time, so each position costs four lookups rather than a
 * recount.
 */
#include "flash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace flash {

namespace {

/// Relative luminance of an sRGB pixel (0x00RRGGBB), as WCAG defines it.
double Luminance(std::uint32_t pixel) {
    // Filled on the first call only; after that a pixel costs three lookups and no pow.
    static const std::array<double, 256> linear = [] {
        std::array<double, 256> table{};
        for (int c = 0; c < 256; ++c) {
            const double s = c / 255.0;
            table[c] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return 0.2126 * linear[(pixel >> 16) & 0xFF] + 0.7152 * linear[(pixel >> 8) & 0xFF] + 0.0722 * linear[pixel & 0xFF];
}

}  // namespace

double WorstFieldShare(const kerrowind::Picture& a, const kerrowind::Picture& b) {
    const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    if (width < kFieldWidth || height < kFieldHeight) return 0;
    // Flashing pixels counted over every rectangle from the top-left corner (a summed-area table).
    std::vector<int> sum(static_cast<std::size_t>((width + 1) * (height + 1)), 0);
    // Row 0 and column 0 stay zero, so the sums need no special case at the top and left edges.
    auto at = [&](int x, int y) -> int& { return sum[static_cast<std::size_t>(y * (width + 1) + x)]; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double la = Luminance(a.pixels[static_cast<std::size_t>(y * a.width + x)]);
            const double lb = Luminance(b.pixels[static_cast<std::size_t>(y * b.width + x)]);
            // From 0.85 to 0.70 flashes; from 0.95 to 0.82 does not, as the darker is not below
            // 0.8.
            const int flashes = std::abs(la - lb) >= 0.1 && std::min(la, lb) < 0.8 ? 1 : 0;
            // The rectangle above and to the left lies in both neighbours, so it is subtracted
            // once.
            at(x + 1, y + 1) = flashes + at(x, y + 1) + at(x + 1, y) - at(x, y);
        }
    }
    int worst = 0;
    for (int y = 0; y + kFieldHeight <= height; ++y) {
        for (int x = 0; x + kFieldWidth <= width; ++x) {
            worst = std::max(worst, at(x + kFieldWidth, y + kFieldHeight) - at(x, y + kFieldHeight) -
                                        at(x + kFieldWidth, y) + at(x, y));
        }
    }
    // 21824 flashing pixels of the field's 87296 give 0.25.
    return static_cast<double>(worst) / (kFieldWidth * kFieldHeight);
}

}  // namespace flash
