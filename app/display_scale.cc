// The picture at the desktop's scale: whole scales by blocks, fractional ones by each device
// pixel's coverage of the picture.
#include "app/display_scale.h"

#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler may use AVX2 only on machines that have it, resampling across takes it when
// the machine does (twice the pixels an instruction).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#define KERROWIND_AVX2_WHERE_PRESENT 1
#include <immintrin.h>
#endif

namespace kerrowind {

namespace pa = picture_area;

double ScaleForDpi(double dpi) {
    if (!(dpi > 0)) return 1;
    return std::clamp(dpi / 96.0, 1.0, kLargestScale);
}

double ScaleSettingValue(const char* value) {
    if (!value || !*value) return 0;
    // Digits, then optionally a point and more digits: nothing a locale or a sign could change.
    const std::string_view text(value);
    if (text.size() > 16) return -1;
    double digits_value = 0, divisor = 1;  // the number is their quotient, rounded once
    bool point = false, digits = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            digits_value = digits_value * 10 + (c - '0');
            if (point) divisor *= 10;
        } else {
            return -1;
        }
    }
    const double number = digits_value / divisor;
    if (!digits || number < kSmallestScaleSetting || number > kLargestScaleSetting) return -1;
    return number;
}

std::vector<pa::FilledRect> DeviceBackground(double scale) {
    const pa::FilledRect client{0, 0, DeviceClientWidth(scale), DeviceClientHeight(scale), 0};
    std::vector<pa::FilledRect> rects;
    for (const pa::FilledRect& r : pa::kBackground) {
        const int x0 = DevicePixels(r.x, scale), y0 = DevicePixels(r.y, scale);
        const pa::FilledRect d{x0, y0, std::min(DevicePixels(r.x + r.width, scale), client.width) - x0,
                               std::min(DevicePixels(r.y + r.height, scale), client.height) - y0, r.rgb};
        if (d.width > 0 && d.height > 0) rects.push_back(d);
    }
    return rects;
}

void EnlargeInto(const Picture& picture, int width, int height, int scale, std::uint32_t* out, int out_stride,
                 int first_row) {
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

std::vector<PictureScaler::Tap> PictureScaler::Taps(double scale, int first_device, int device_count, int count) {
    std::vector<Tap> taps;
    taps.reserve(static_cast<std::size_t>(device_count));
    for (int d = first_device; d < first_device + device_count; ++d) {
        // The device pixel covers picture pixels [from, to); the inside starts at window pixel
        // kInsideLeft (= kInsideTop). Its part beyond the shown picture counts as the edge pixel.
        const double from = d / scale - pa::kInsideLeft, to = (d + 1) / scale - pa::kInsideLeft;
        int index = std::clamp(static_cast<int>(std::floor(from)), 0, count - 1);
        const double second = std::clamp((to - (index + 1)) * scale, 0.0, 1.0);
        int weight = static_cast<int>(std::lround(second * 256));
        // Every tap reads a pixel and the one after it, both inside the shown picture.
        if (index == count - 1) --index, weight = 256;
        taps.push_back({index, static_cast<std::uint16_t>(weight)});
    }
    return taps;
}

PictureScaler::PictureScaler(double scale, int width, int height)
    : scale_(scale),
      whole_(scale == std::floor(scale) ? static_cast<int>(scale) : 0),
      source_width_(width),
      left_(DevicePixels(pa::kInsideLeft, scale)),
      top_(DevicePixels(pa::kInsideTop, scale)) {
    const int device_width = DevicePixels(pa::kInsideLeft + width, scale) - left_;
    const int device_height = DevicePixels(pa::kInsideTop + height, scale) - top_;
    columns_ = Taps(scale, left_, device_width, width);
    rows_ = Taps(scale, top_, device_height, height);
    column_weights_.reserve(columns_.size() * 8);
    for (const Tap& t : columns_) {
        column_weights_.insert(column_weights_.end(), 4, static_cast<std::uint16_t>(256 - t.weight));
        column_weights_.insert(column_weights_.end(), 4, t.weight);
    }
    for (auto& row : across_) row.resize(columns_.size());
}

namespace {

/// The two pixels' channels mixed, `weight` 256ths of `b`.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned weight) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
    }
    return out;
}

/// Writes `count` pixels to `out`, pixel x being `one(x)`; where the machine has SSE2, those from
/// the first 16-byte boundary on go four at a time (`four(x)` for pixels x to x + 3) past the
/// cache: the scaled picture goes to the display, not back to us, and a store that first reads
/// its line in costs twice the traffic.
template <typename One, typename Four>
void WriteRow(std::uint32_t* out, int count, const One& one, [[maybe_unused]] const Four& four) {
    int x = 0;
#if defined(__SSE2__)
    for (; x < count && (reinterpret_cast<std::uintptr_t>(out + x) & 15) != 0; ++x) out[x] = one(x);
    for (; x + 4 <= count; x += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), four(x));
#endif
    for (; x < count; ++x) out[x] = one(x);
}

}  // namespace

#if defined(KERROWIND_AVX2_WHERE_PRESENT)
namespace {

/// Two device pixels, `column` and the next: their picture pixel pairs widened to 16 bits in one
/// register and weighed by their table entries, each lane's low half the sum for its pixel.
__attribute__((target("avx2"))) inline __m256i TwoAcross(const std::uint32_t* from, const PictureScaler::Tap* columns,
                                                         const std::uint16_t* weights, int column) {
    const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + columns[column].index));
    const __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + columns[column + 1].index));
    const __m256i weighed = _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi64(p, q)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * column)));
    return _mm256_add_epi16(weighed, _mm256_srli_si256(weighed, 8));
}

/// Resamples across the first `count` (a multiple of 4) device pixels, four at a time.
__attribute__((target("avx2"))) void AcrossAvx2(const std::uint32_t* from, const PictureScaler::Tap* columns,
                                                const std::uint16_t* weights, int count, std::uint32_t* to) {
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int x = 0; x + 4 <= count; x += 4) {
        // Lane 0: pixels x and x + 2, lane 1: x + 1 and x + 3.
        const __m256i pairs = _mm256_unpacklo_epi64(TwoAcross(from, columns, weights, x),
                                                    TwoAcross(from, columns, weights, x + 2));
        const __m256i sums = _mm256_srli_epi16(_mm256_add_epi16(pairs, half), 8);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(sums, sums), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm256_castsi256_si128(bytes));
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace
#endif

void PictureScaler::Across(const std::uint32_t* from, std::uint32_t* to) const {
    const int device_width = width();
    int x = 0;
#if defined(KERROWIND_AVX2_WHERE_PRESENT)
    if (HasAvx2()) {
        x = device_width & ~3;
        AcrossAvx2(from, columns_.data(), column_weights_.data(), x, to);
    }
#endif
#if defined(__SSE2__)
    // Each device pixel is its two picture pixels' channels, widened to 16 bits and weighed by
    // the column's table; two device pixels are summed and narrowed together.
    const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
    const __m128i* weights = reinterpret_cast<const __m128i*>(column_weights_.data());
    auto weighed = [&](int column) {
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + columns_[column].index));
        return _mm_mullo_epi16(_mm_unpacklo_epi8(two, zero), _mm_loadu_si128(weights + column));
    };
    auto pair = [&](int column) {
        const __m128i p = weighed(column), q = weighed(column + 1);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(p, q), _mm_unpackhi_epi64(p, q)), half),
                              8);
    };
    for (; x + 4 <= device_width; x += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_packus_epi16(pair(x), pair(x + 2)));
    }
#endif
    for (; x < device_width; ++x) {
        const Tap& t = columns_[static_cast<std::size_t>(x)];
        to[x] = Mix(from[t.index], from[t.index + 1], t.weight);
    }
}

const std::uint32_t* PictureScaler::AcrossRow(const Picture& picture, int row) const {
    // Rows are asked for in order, a mixed device row asking for two neighbours: one slot for
    // the even picture rows, one for the odd.
    const int slot = row & 1;
    if (across_rows_[slot] != row) {
        Across(picture.pixels.data() + static_cast<std::ptrdiff_t>(row) * picture.width, across_[slot].data());
        across_rows_[slot] = row;
    }
    return across_[slot].data();
}

void PictureScaler::Draw(const Picture& picture, std::uint32_t* out, int out_stride, int first_row, int rows) const {
    rows = std::min(rows, height() - first_row);
    if (whole_) {
        EnlargeInto(picture, source_width_, (rows + whole_ - 1) / whole_, whole_, out, out_stride, first_row / whole_);
        return;
    }
    // Each picture row is resampled across once; a device row inside one picture row is that
    // row as it is, one across two mixes them.
    across_rows_ = {-1, -1};
    const int device_width = width();
    for (int r = 0; r < rows; ++r) {
        const Tap& tap = rows_[static_cast<std::size_t>(first_row + r)];
        std::uint32_t* to = out + static_cast<std::ptrdiff_t>(r) * out_stride;
        if (tap.weight == 0 || tap.weight == 256) {
            const std::uint32_t* row = AcrossRow(picture, tap.index + (tap.weight == 256));
            WriteRow(to, device_width, [&](int x) { return row[x]; },
                     [&](int x) {
#if defined(__SSE2__)
                         return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
#else
                         return x;
#endif
                     });
            continue;
        }
        const std::uint32_t* a = AcrossRow(picture, tap.index);
        const std::uint32_t* b = AcrossRow(picture, tap.index + 1);
        const unsigned weight = tap.weight;
#if defined(__SSE2__)
        // Channels widened to 16 bits: a * (256 - w) + b * w + 128 stays below 65536.
        const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - weight)), wb = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
        auto mix_half = [&](__m128i pa, __m128i pb) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pa, wa), _mm_mullo_epi16(pb, wb)), half), 8);
        };
        auto four = [&](int x) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            return _mm_packus_epi16(mix_half(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero)),
                                    mix_half(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero)));
        };
#else
        auto four = [](int x) { return x; };
#endif
        WriteRow(to, device_width, [&](int x) { return Mix(a[x], b[x], weight); }, four);
    }
#if defined(__SSE2__)
    // Every store done before the display is told to read them.
    _mm_sfence();
#endif
}

}  // namespace kerrowind
