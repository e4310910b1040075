// The window layer on Win32 and GDI, for Windows: a fixed window whose client area is the
// picture area, each picture drawn straight from its decoded frame (the frames' 0x00RRGGBB
// words are what a 32-bit DIB holds), at most one a refresh of the display, and the
// platform's own input. The program follows each monitor's scale itself (it declares itself
// aware of it per monitor): the client area is the window's size at the window's DPI, the
// picture drawn at that scale, so Windows never stretches the finished window. Minimised, or
// cloaked (on another virtual desktop), the window is unseen and the pump waits for messages.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/display_scale.h"
#include "app/picture_area.h"
#include "app/present_pacer.h"
#include "app/win32/win32_input.h"
#include "playback/frame_loop.h"

namespace kerrowind {

/// Draws the client area at one scale (device pixels per window pixel).
class ClientPainter {
  public:
    explicit ClientPainter(double scale = 1)
        : scaler_(scale), background_(DeviceBackground(scale)) {}

    double scale() const { return scaler_.scale(); }
    /// Paints the whole client area into `dc`: the face and the sunken border, then `picture`
    /// when there is one.
    void PaintClientArea(HDC dc, const Picture* picture);
    /// Puts `picture` at the picture area's inside, clipped to what the window shows: unscaled
    /// at scale 1, else drawn at the scale first.
    void DrawPicture(HDC dc, const Picture& picture);

  private:
    PictureScaler scaler_;
    std::vector<picture_area::FilledRect> background_;
    std::vector<std::uint32_t> scaled_;  // the picture at the scale
};

class Win32Window final : public LayerWindow {
  public:
    /// Creates and shows the window at the system's default place, with its background
    /// painted. On failure returns null and sets `err` to one line.
    static std::unique_ptr<Win32Window> Open(std::string* err);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    void SetCurrentPicture(const Picture& picture) override;

    HWND handle() const { return window_; }
    /// Reads pointer messages with these calls rather than the system's (for tests: wine's
    /// calls tell nothing of a pointer).
    void SetPointerCalls(Win32Input::PointerCalls calls) { input_.SetPointerCalls(calls); }
    /// Device pixels per window pixel.
    double scale() const { return painter_.scale(); }

  protected:
    bool TakeEvents(PlaybackState& state) override;
    bool Unseen() override;
    void WaitForEvents() override;

  private:
    Win32Window() = default;
    /// The system's word that a window of this process was cloaked or uncloaked.
    static void CALLBACK OnCloaking(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                                    DWORD thread, DWORD time);
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    /// Hands the input events queued so far to their handlers; false once the program ends.
    bool DispatchPending(PlaybackState& state);
    /// Follows the system's "Show animations in Windows": off asks for reduced motion.
    void FollowAnimationSetting();
    /// Draws at the scale of `dpi` from now on.
    void FollowDpi(UINT dpi);

    HWND window_ = nullptr;
    HDC dc_ = nullptr;  // the window's own device context (CS_OWNDC), kept for its life
    picture_area::PictureArea Picture1;
    ClientPainter painter_;
    PresentPacer pacer_;
    Win32Input input_;
    /// Input from the window procedure, which may also run outside the pump (for messages
    /// sent to the window); handlers run only in the pump.
    std::vector<InputEvent> pending_;
    bool closing_ = false;
    bool cloaked_ = false;  // on another virtual desktop, or hidden by the system
    HWINEVENTHOOK cloak_hook_ = nullptr;
};

}  // namespace kerrowind
