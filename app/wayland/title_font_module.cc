// The title font as a module of its own, loaded by the Wayland window on the thread that opens
// the font: fontconfig, FreeType and their libraries take a few milliseconds to load, which the
// first picture does not wait for.
#include "app/wayland/title_font.h"

kerrowind::title_bar::TitleFont* kerrowind_open_title_font() {
    return kerrowind::title_bar::OpenSystemTitleFont().release();
}
