#include "app/wayland/title_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/display_scale.h"

namespace kerrowind::title_bar {
namespace {

/// The title's size, in window pixels: GNOME's (ten points at 96 dots an inch).
constexpr double kTextSize = 13;

class FreeTypeTitleFont final : public TitleFont {
  public:
    FreeTypeTitleFont(FT_Library library, FT_Face face) : library_(library), face_(face) {}
    ~FreeTypeTitleFont() override;
    FreeTypeTitleFont(const FreeTypeTitleFont&) = delete;
    FreeTypeTitleFont& operator=(const FreeTypeTitleFont&) = delete;
    TitleText Render(std::string_view title, double scale, const Bar& bar) const override;

  private:
    FT_Library library_;
    FT_Face face_;
};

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
        // Keeps the lead byte's payload bits; each following byte adds six. C3 A9 gives 3, then 3
        // << 6 | 0x29 = 0xE9.
        char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1f : extra == 2 ? lead & 0x0f : lead & 0x07;
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (next & 0xc0) == 0x80;
            c = c << 6 | (next & 0x3f);
        }
        out.push_back(ok ? c : U'\uFFFD');
        // A bad sequence advances one byte only, so a valid character right after it is still
        // read. A text ending in E2 82 gives two U+FFFD.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

/// The file and face index fontconfig gives for the system's bold sans-serif font; false where it
/// has none.
bool SansSerifFont(std::string* file, int* index) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold"));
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
        // Index 0, the glyph for characters the font lacks, also stands for "no previous glyph",
        // so nothing is kerned after it.
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, g, FT_KERNING_DEFAULT, &kern) == 0) pen += kern.x;
        }
        previous = g;
        if (FT_Load_Glyph(face, g, load) != 0) continue;
        // Stopping before the advance is added leaves a refused glyph out of the returned width.
        if (!each(pen, face->glyph)) break;
        pen += face->glyph->advance.x;
    }
    return pen;
}

}  // namespace

std::unique_ptr<TitleFont> OpenSystemTitleFont() {
    std::string file;
    int index = 0;
    if (!SansSerifFont(&file, &index)) return nullptr;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
        // No object owns the library yet, so it is released here.
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::make_unique<FreeTypeTitleFont>(library, face);
}

FreeTypeTitleFont::~FreeTypeTitleFont() {
    // The face goes first: closing the library would free its faces too, leaving this one
    // dangling.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
}

TitleText FreeTypeTitleFont::Render(std::string_view title, double scale, const Bar& bar) const {
    TitleText out;
    FT_Face face = face_;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(kTextSize * scale))) != 0) return out;
    std::vector<FT_UInt> glyphs;
    for (char32_t c : CodePoints(title)) glyphs.push_back(FT_Get_Char_Index(face, c));
    auto measure = [&](const std::vector<FT_UInt>& laid) {
        return Lay(face, laid, FT_LOAD_DEFAULT, [](long, FT_GlyphSlot) { return true; });
    };

    // The whole title where it fits in the room, else as many of its characters as fit there
    // with an ellipsis after them (no space before it).
    const int room_left = DevicePixels(bar.TitleRoomLeft(), scale), room_right = DevicePixels(bar.TitleRoomRight(), scale);
    const long room = static_cast<long>(room_right - room_left) * 64;
    const bool shortened = measure(glyphs) > room;
    if (shortened) {
        const FT_UInt ellipsis = FT_Get_Char_Index(face, U'\u2026');
        while (!glyphs.empty()) {
            glyphs.pop_back();
            while (!glyphs.empty() && glyphs.back() == FT_Get_Char_Index(face, U' ')) glyphs.pop_back();
            std::vector<FT_UInt> cut = glyphs;
            if (ellipsis) {
                cut.push_back(ellipsis);
            } else {
                cut.insert(cut.end(), 3, FT_Get_Char_Index(face, U'.'));
            }
            if (measure(cut) <= room) {
                glyphs = std::move(cut);
                break;
            }
        }
    }
    const long laid = measure(glyphs);

    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
    // The last letter's ink may reach a pixel past the pen.
    out.width = std::min(static_cast<int>((laid + 63) / 64) + 1, room_right - room_left);
    out.height = ascender + descender;
    // Centred on the bar, kept within the room; a shortened title fills it from its left.
    out.left = shortened ? room_left
                         : std::clamp((DeviceClientWidth(scale) - out.width) / 2, room_left, room_right - out.width);
    out.top = std::max(0, (bar.DeviceHeight(scale) - out.height + 1) / 2);
    out.coverage.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    Lay(face, glyphs, FT_LOAD_RENDER, [&](long pen, FT_GlyphSlot slot) {
        const FT_Bitmap& bitmap = slot->bitmap;
        const int x0 = static_cast<int>(pen >> 6) + slot->bitmap_left;
        const int y0 = ascender - slot->bitmap_top;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = y0 + static_cast<int>(row);
            if (y < 0 || y >= out.height) continue;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int x = x0 + static_cast<int>(col);
                if (x < 0 || x >= out.width) continue;
                std::uint8_t& dst = out.coverage[static_cast<std::size_t>(y) * out.width + x];
                dst = std::max(dst, bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col]);
            }
        }
        return true;
    });
    return out;
}

}  // namespace kerrowind::title_bar
