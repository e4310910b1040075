// The desktop's scale: how many device pixels stand for one of the window's pixels on a dense
// screen, and a picture enlarged by it. The window keeps its visual size at every scale and
// every picture pixel becomes an exact square block, so the picture stays crisp whatever the
// display does with it; pointer positions are divided by the scale before they become picture
// units, so they mean the same at every scale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frames/picture.h"

namespace kerrowind {

/// The program's own setting for the scale, beside the desktop's.
inline constexpr char kScaleSetting[] = "KERROWIND_SCALE";
/// The largest scale the setting takes.
inline constexpr int kLargestScaleSetting = 3;

/// The whole scale a desktop's dots per inch ask for, 96 being 100 %: the nearest whole scale,
/// a half rounded up (144 dpi, 150 %, is 2), never below 1. Unknown (0 or less) is 1.
constexpr int ScaleForDpi(double dpi) {
    if (!(dpi > 0)) return 1;
    return std::max(1, static_cast<int>(dpi / 96.0 + 0.5));
}

/// The value of KERROWIND_SCALE: 1 to 3; 0 when it is not set or empty; -1 when it names no
/// scale.
constexpr int ScaleSettingValue(const char* value) {
    if (!value || !*value) return 0;
    const std::string_view text(value);
    if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kLargestScaleSetting) return -1;
    return text[0] - '0';
}

/// Copies the left `width` x `height` pixels of `picture` from row `first_row` on to `out` (rows
/// `out_stride` words apart), each as a `scale` x `scale` block of the same colour (at scale 1,
/// as they are).
inline void EnlargeInto(const Picture& picture, int width, int height, int scale, std::uint32_t* out,
                        int out_stride, int first_row = 0) {
    const std::uint32_t* first = picture.pixels.data() + static_cast<std::ptrdiff_t>(first_row) * picture.width;
#if defined(__SSE2__)
    // At 2, the common dense screen, each pair of picture pixels becomes two rows of four
    // written past the cache: the enlarged picture is four times the picture, it goes to the
    // display server rather than back to us, and a store that first reads its line in costs
    // twice the traffic (measured: the presenting pass's own share a third of the plain loop's).
    if (scale == 2 && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0 && (out_stride & 3) == 0) {
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * 2 * out_stride;
            std::uint32_t* below = row + out_stride;
            const std::uint32_t* from = first + static_cast<std::ptrdiff_t>(y) * picture.width;
            int x = 0;
            for (; x + 2 <= width; x += 2) {
                const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + x));
                const __m128i four = _mm_unpacklo_epi32(two, two);
                _mm_stream_si128(reinterpret_cast<__m128i*>(row + 2 * x), four);
                _mm_stream_si128(reinterpret_cast<__m128i*>(below + 2 * x), four);
            }
            for (; x < width; ++x) row[2 * x] = row[2 * x + 1] = below[2 * x] = below[2 * x + 1] = from[x];
        }
        // Every store done before the server is told to read them.
        _mm_sfence();
        return;
    }
#endif
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * scale * out_stride;
        const std::uint32_t* from = first + static_cast<std::ptrdiff_t>(y) * picture.width;
        if (scale == 1) {
            std::copy_n(from, width, row);
            continue;
        }
        for (int x = 0; x < width; ++x) std::fill_n(row + x * scale, scale, from[x]);
        for (int copy = 1; copy < scale; ++copy) std::copy_n(row, width * scale, row + copy * out_stride);
    }
}

}  // namespace kerrowind
