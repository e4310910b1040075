#include "app/wayland/title_bar.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>

#include "app/display_scale.h"

namespace kerrowind::title_bar {
namespace {

// The caption's colours, as on the web page's title bar: a gradient from the left, white text;
// greyed while another window has the keyboard.
constexpr std::uint32_t kActiveLeft = 0x0a246a, kActiveRight = 0xa6caf0, kActiveText = 0xffffff;
constexpr std::uint32_t kInactiveLeft = 0x808080, kInactiveRight = 0xc0c0c0, kInactiveText = 0xd4d0c8;
// The close button: a raised face in the picture area's colours, with a cross.
constexpr std::uint32_t kCross = 0x000000;

/// The title's left margin and its gap before the close button, in window pixels.
constexpr int kTextMargin = 4;
constexpr int kLargestTextSize = 12, kSmallestTextSize = 9;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned weight_b /* of 255 */) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned ca = a >> shift & 0xff, cb = b >> shift & 0xff;
        out |= ((ca * (255 - weight_b) + cb * weight_b + 127) / 255) << shift;
    }
    return out;
}

/// The code points of UTF-8 `text`; a malformed sequence gives U+FFFD and the decoding goes on.
std::vector<char32_t> CodePoints(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xe  ? 2
                          : (lead >> 3) == 0x1e ? 3
                                                : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1f : extra == 2 ? lead & 0x0f : lead & 0x07;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xc0) == 0x80;
            c = c << 6 | (next & 0x3f);
        }
        out.push_back(ok ? c : U'\uFFFD');
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

/// The file and face index fontconfig gives for the system's sans-serif font; false where it has
/// none.
bool SansSerifFont(std::string* file, int* index) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    bool found = false;
    if (pattern && FcConfigSubstitute(config, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                *file = reinterpret_cast<const char*>(path);
                if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
                found = true;
            }
            FcPatternDestroy(match);
        }
    }
    if (pattern) FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

/// Loads `glyphs` one after another with `load` flags at the face's current size, kerned, and calls
/// `each(pen, slot)` with the pen's position (26.6 fixed point) for each until it returns false;
/// returns where the pen ended.
template <typename Each>
long Lay(FT_Face face, const std::vector<FT_UInt>& glyphs, FT_Int32 load, Each each) {
    long pen = 0;
    FT_UInt previous = 0;
    for (FT_UInt g : glyphs) {
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, g, FT_KERNING_DEFAULT, &kern) == 0) pen += kern.x;
        }
        previous = g;
        if (FT_Load_Glyph(face, g, load) != 0) continue;
        if (!each(pen, face->glyph)) break;
        pen += face->glyph->advance.x;
    }
    return pen;
}

}  // namespace

bool OverCloseButton(double x, double y) {
    return x >= kCloseButton.x && x < kCloseButton.x + kCloseButton.width && y >= kCloseButton.y &&
           y < kCloseButton.y + kCloseButton.height;
}

int DeviceHeight(double scale) {
    return DevicePixels(kHeight + picture_area::kClientHeight, scale) - DeviceClientHeight(scale);
}

std::unique_ptr<TitleFont> TitleFont::Open() {
    std::string file;
    int index = 0;
    if (!SansSerifFont(&file, &index)) return nullptr;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::unique_ptr<TitleFont>(new TitleFont(library, face));
}

TitleFont::~TitleFont() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

TitleText TitleFont::Render(std::string_view title, double scale) const {
    TitleText out;
    FT_Face face = face_;
    std::vector<FT_UInt> glyphs;
    for (char32_t c : CodePoints(title)) glyphs.push_back(FT_Get_Char_Index(face, c));

    // The largest size at which the whole title fits before the close button.
    const long room = static_cast<long>(DevicePixels(kCloseButton.x - 2 * kTextMargin, scale)) * 64;
    int size = DevicePixels(kSmallestTextSize, scale);
    for (int s = DevicePixels(kLargestTextSize, scale); s > size; --s) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s)) == 0 &&
            Lay(face, glyphs, FT_LOAD_DEFAULT, [](long, FT_GlyphSlot) { return true; }) <= room) {
            size = s;
            break;
        }
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) == 0) {
        const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
        const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
        out.width = static_cast<int>(room / 64);
        out.height = ascender + descender;
        out.left = DevicePixels(kTextMargin, scale);
        out.top = std::max(0, (DeviceHeight(scale) - out.height) / 2);
        out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
        Lay(face, glyphs, FT_LOAD_RENDER, [&](long pen, FT_GlyphSlot slot) {
            const FT_Bitmap& bitmap = slot->bitmap;
            const int x0 = static_cast<int>(pen >> 6) + slot->bitmap_left;
            if (x0 + static_cast<int>(bitmap.width) > out.width) return false;  // cut where the room ends
            const int y0 = ascender - slot->bitmap_top;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned row = 0; row < bitmap.rows; ++row) {
                    const int y = y0 + static_cast<int>(row);
                    if (y < 0 || y >= out.height) continue;
                    for (unsigned col = 0; col < bitmap.width; ++col) {
                        const int x = x0 + static_cast<int>(col);
                        if (x < 0) continue;
                        std::uint8_t& dst = out.coverage[static_cast<std::size_t>(y) * out.width + x];
                        dst = std::max(dst, bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col]);
                    }
                }
            }
            return true;
        });
    }
    return out;
}

void Draw(std::uint32_t* pixels, int stride, double scale, bool active, const TitleText& title) {
    const int width = DeviceClientWidth(scale), height = DeviceHeight(scale);
    const std::uint32_t left = active ? kActiveLeft : kInactiveLeft, right = active ? kActiveRight : kInactiveRight;
    const std::uint32_t text = active ? kActiveText : kInactiveText;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t c = Mix(left, right, static_cast<unsigned>(x * 255 / std::max(1, width - 1)));
        for (int y = 0; y < height; ++y) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = c;
    }
    for (int y = 0; y < title.height && title.top + y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(title.top + y) * stride + title.left;
        const std::uint8_t* coverage = title.coverage.data() + static_cast<std::ptrdiff_t>(y) * title.width;
        for (int x = 0; x < title.width && title.left + x < width; ++x) {
            if (coverage[x]) row[x] = Mix(row[x], text, coverage[x]);
        }
    }

    // The close button: its face, a raised edge (light above and left, shadows below and right,
    // each line a device pixel per window pixel), and a cross two window pixels thick.
    const int x0 = DevicePixels(kCloseButton.x, scale), y0 = DevicePixels(kCloseButton.y, scale);
    const int x1 = DevicePixels(kCloseButton.x + kCloseButton.width, scale);
    const int y1 = DevicePixels(kCloseButton.y + kCloseButton.height, scale);
    const int line = std::max(1, DevicePixels(1, scale));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint32_t c = picture_area::kFace;
            if (x >= x1 - line || y >= y1 - line) {
                c = picture_area::kDarkShadow;
            } else if (x < x0 + line || y < y0 + line) {
                c = picture_area::kHighlight;
            } else if (x >= x1 - 2 * line || y >= y1 - 2 * line) {
                c = picture_area::kShadow;
            }
            pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = c;
        }
    }
    // The cross spans 8 x 7 window pixels in the face's middle, shifted up-left by one as the
    // face's edges are uneven.
    const double cx0 = (kCloseButton.x + 4) * scale, cy0 = (kCloseButton.y + 3) * scale;
    const double cw = 8 * scale, ch = 7 * scale, half_thickness = std::max(1.0, scale) * 0.75;
    for (int y = static_cast<int>(cy0); y < static_cast<int>(std::ceil(cy0 + ch)); ++y) {
        for (int x = static_cast<int>(cx0); x < static_cast<int>(std::ceil(cx0 + cw)); ++x) {
            // The device pixel's centre against both diagonals of the cross's box.
            const double u = (x + 0.5 - cx0) / cw, v = (y + 0.5 - cy0) / ch;
            if (u < 0 || u > 1 || v < 0 || v > 1) continue;
            const double across = std::sqrt(cw * cw + ch * ch);
            const double d1 = std::abs((u - v) * cw * ch) / across, d2 = std::abs((u + v - 1) * cw * ch) / across;
            if (std::min(d1, d2) <= half_thickness) pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = kCross;
        }
    }
}

}  // namespace kerrowind::title_bar
