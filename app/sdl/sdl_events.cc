// SDL to program input. Characters come from text input, so the numeric keypad's - + * / .
// act like the main keys, and key repeat repeats them; Escape, which types no text, comes
// from its key event. Pointer moves reach the program over the picture's inside, and from
// anywhere while a button is held (the window keeps the pointer while a button is down).
#include "app/sdl/sdl_events.h"

#include "app/picture_area.h"
#include "app/pointer_input.h"
#include "input/keyboard.h"

namespace kerrowind {
namespace {

/// Decodes the UTF-8 text of a text-input event into character codes.
void AppendCharacters(const char* text, std::vector<InputEvent>* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned int code = *p;
        int extra = code < 0x80 ? 0 : code < 0xE0 ? 1 : code < 0xF0 ? 2 : 3;
        if (extra > 0) code &= 0x3Fu >> extra;
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) code = (code << 6) | (*p & 0x3F);
        AppendCharacter(code, out);
    }
}

}  // namespace

void EventTranslator::Translate(const SDL_Event& event, std::vector<InputEvent>* out) {
    switch (event.type) {
        case SDL_TEXTINPUT:
            AppendCharacters(event.text.text, out);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) out->push_back(KeyCharacter{kEscapeCode});
            break;
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = event.motion;
            if (m.which == SDL_TOUCH_MOUSEID) break;
            if (m.state != 0 || picture_area::IsOverInside(m.x, m.y)) {
                out->push_back(picture_area::ToPictureUnits(m.x, m.y));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) break;
            left_pressed_inside_ = picture_area::IsOverInside(b.x, b.y);
            // The second press of a double-click is the double-click; its click was the first.
            if (left_pressed_inside_ && b.clicks % 2 == 0) out->push_back(DoubleClick{});
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) break;
            if (left_pressed_inside_ && b.clicks % 2 == 1 && picture_area::IsOverInside(b.x, b.y)) {
                out->push_back(Click{});
            }
            left_pressed_inside_ = false;
            break;
        }
        default:
            break;
    }
}

}  // namespace kerrowind
