// Turns the window messages Windows delivers to the main window into the program's own input
// events. Kept apart from the window so that it can be tested with made-up messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/pointer_input.h"
#include "app/touch_input.h"
#include "input/input_event.h"

namespace kerrowind {

class Win32Input {
  public:
    /// What the window does with the pointer after a message.
    enum class Capture { kKeep, kTake, kRelease };

    /// Characters come from WM_CHAR (the window is an ANSI one, so each is its ANSI code;
    /// Escape types 27 and the keypad types what the main keys type). Moves reach the program
    /// over the picture's inside, and from anywhere while a button is held: the window takes
    /// the pointer at a press and gives it back when the last button comes up, as the
    /// platform's own controls do. A click is a left press and release over the inside; the
    /// system's double-click message (the user's time and distance) is the double-click.
    Capture Translate(UINT message, WPARAM wparam, LPARAM lparam, std::vector<InputEvent>* out);

    /// The system's calls that tell what a pointer message is about (Windows 8 and later, so
    /// looked up at run time; null where missing). Tests give their own.
    struct PointerCalls {
        BOOL(WINAPI* get_type)(UINT32, POINTER_INPUT_TYPE*) = nullptr;
        BOOL(WINAPI* get_info)(UINT32, POINTER_INFO*) = nullptr;
    };
    static PointerCalls SystemPointerCalls();
    void SetPointerCalls(PointerCalls calls) { calls_ = calls; }

    /// A pointer message (WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP,
    /// WM_POINTERCAPTURECHANGED): a finger or a pen on the screen goes through the touch rule
    /// every layer shares. `client_origin` is the client area's top-left on the screen, in
    /// device pixels. Whether the window answered the message itself; it leaves the mouse's,
    /// a pen's hovering, and every one where the calls are missing, to the system, which makes
    /// mouse messages of them.
    bool Pointer(UINT message, WPARAM wparam, POINT client_origin, std::vector<InputEvent>* out);

    /// Another window took the pointer: moves outside no longer arrive.
    void LostCapture() { captured_ = false; }

    /// Positions come in device pixels, `scale` to each of the window's pixels (the window's
    /// DPI over 96).
    void SetScale(double scale) { scale_ = scale; }

  private:
    /// A message's client position in window pixels.
    double X(LPARAM lparam) const;
    double Y(LPARAM lparam) const;

    double scale_ = 1;
    PointerInput pointer_;
    TouchInput touch_{pointer_};  // a finger moves and clicks the same pointer
    PointerCalls calls_;
    bool captured_ = false;
};

}  // namespace kerrowind
