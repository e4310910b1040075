// The system's sans-serif font for the Wayland window's own title bar, opened with fontconfig
// and rasterised with FreeType. It lives in a module of its own (kerrowind-title-font.so), so
// that those libraries are loaded on the thread that opens the font, not before the first
// picture; the build's title rasteriser and the tests link it directly.
#pragma once

#include <memory>

#include "app/wayland/title_bar.h"

namespace kerrowind::title_bar {

/// Null where fontconfig finds no sans-serif font or FreeType cannot open it.
std::unique_ptr<TitleFont> OpenSystemTitleFont();

}  // namespace kerrowind::title_bar

/// The title font module's entry point, all it exports: the font, which the caller owns, or null.
extern "C" __attribute__((visibility("default"))) kerrowind::title_bar::TitleFont* kerrowind_open_title_font();
