// The window layer on Win32 and GDI, for Windows: a fixed window whose client area is the
// picture area, each picture drawn straight from its decoded frame (the frames' 0x00RRGGBB
// words are what a 32-bit DIB holds), at most one a refresh of the display, and the
// platform's own input.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/picture_area.h"
#include "app/present_pacer.h"
#include "app/win32/win32_input.h"
#include "playback/frame_loop.h"

namespace kerrowind {

/// Paints the whole client area into `dc`: the face and the sunken border, then `picture`
/// when there is one.
void PaintClientArea(HDC dc, const Picture* picture);

/// Puts `picture` unscaled at the picture area's inside, clipped to what the window shows.
void DrawPicture(HDC dc, const Picture& picture);

class Win32Window final : public ViewerWindow {
  public:
    /// Creates and shows the window at the system's default place, with its background
    /// painted. On failure returns null and sets `err` to one line.
    static std::unique_ptr<Win32Window> Open(std::string* err);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void SetCurrentPicture(const Picture& picture) override;
    bool PumpEvents(PlaybackState& state) override;

    HWND handle() const { return window_; }

  private:
    Win32Window() = default;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    /// Hands the input events queued so far to their handlers; false once the program ends.
    bool DispatchPending(PlaybackState& state);

    HWND window_ = nullptr;
    HDC dc_ = nullptr;  // the window's own device context (CS_OWNDC), kept for its life
    picture_area::PictureArea Picture1;
    PresentPacer pacer_;
    Win32Input input_;
    /// Input from the window procedure, which may also run outside the pump (for messages
    /// sent to the window); handlers run only in the pump.
    std::vector<InputEvent> pending_;
    bool closing_ = false;
};

}  // namespace kerrowind
