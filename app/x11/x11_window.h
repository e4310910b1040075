// The window layer on Xlib, for every X display. Frame 0 goes to the server by XPutImage, a band
// of rows at a time, before any memory is shared; every later picture goes through one MIT-SHM
// image, so a picture costs one copy on each side and no socket traffic. Displays without shared
// memory (remote ones) get plain XPutImage throughout. Pictures go at the display's pace: at most one per refresh (the
// output's rate by RandR, or 60 Hz), always the newest, a slow pass's at once. On a desktop
// set to a larger scale (Xft.dpi / 96, or KERROWIND_SCALE) the window is drawn that many times
// larger, each picture pixel a square block at a whole scale and the picture smoothly resampled
// at a fractional one, and pointer positions are scaled back. Minimised (unmapped, or iconic
// by WM_STATE) or wholly covered (VisibilityFullyObscured, which a compositing manager never
// sends), the window is unseen, and the pump waits on the connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_settings.h"
#include "app/display_scale.h"
#include "app/picture_area.h"
#include "app/present_pacer.h"
#include "app/x11/x11_input.h"
#include "playback/frame_loop.h"

namespace kerrowind {

class X11Window final : public LayerWindow {
  public:
    /// Connects to the X display named by DISPLAY, then creates, maps and paints the window
    /// without waiting for the server, at the desktop's scale. On failure returns null and sets
    /// `err` to one line.
    static std::unique_ptr<X11Window> Open(std::string* err);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    void SetCurrentPicture(const Picture& picture) override;

    /// Whether pictures go through shared memory (known once the second picture is shown).
    bool uses_shared_memory() const { return shared_ != nullptr; }
    /// How many pictures went to the server.
    std::uint64_t pictures_presented() const { return presented_; }
    /// Hands the server every pass's picture, as without pacing (for measuring what pacing
    /// saves).
    void PresentEveryPass() { pacer_.PresentEveryPass(); }

  protected:
    bool TakeEvents(PlaybackState& state) override;
    bool Unseen() override { return !mapped_ || iconic_ || obscured_; }
    void WaitForEvents() override;

  private:
    X11Window(Display* display, double scale)
        : display_(display), scaler_(scale), background_(DeviceBackground(scale)), input_(scale) {}
    bool Create(std::string* err);
    void SetProperties();
    /// The face and the sunken border.
    void PaintBackground();
    /// Puts the picture into the picture area's inside and waits until the server has it.
    void Draw(const Picture& picture);
    /// Sends `width` x `height` pixels, rows packed, to the inside, `y` device rows below its top.
    void PutImage(std::uint32_t* pixels, int width, int height, int y);
    /// Sets up the shared-memory image, or leaves plain XPutImage in place when the display
    /// cannot share memory with this process.
    void StartSharedMemory();
    void EndSharedMemory();
    /// Asks for touches as touches (XInput 2.2) rather than as the pointer the server makes of
    /// them, and the pointer by XInput 2 with them, where the server has them.
    void SelectTouch();
    /// Whether the window manager's WM_STATE says the window is minimised.
    bool ReadIconic();
    /// The output's refresh interval as RandR tells it, if it does.
    void AskRefreshRate();

    Display* display_;
    /// The picture and the background at the desktop's scale.
    PictureScaler scaler_;
    std::vector<picture_area::FilledRect> background_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;  // only when the default visual would not do
    Window window_ = 0;
    GC gc_ = nullptr;
    Atom wm_protocols_ = 0, wm_delete_window_ = 0, wm_state_ = 0;
    /// Whether the window can be seen, as the server and the window manager tell it.
    bool mapped_ = true;    // until the first unmapping: it was asked to map at once
    bool iconic_ = false;   // the window manager's WM_STATE is Iconic (minimised)
    bool obscured_ = false; // wholly covered by other windows

    picture_area::PictureArea Picture1;
    PresentPacer pacer_;
    std::shared_ptr<desktop_settings::Said> desktop_said_;  // what the desktop has said of motion
    std::uint64_t presented_ = 0;
    bool shared_memory_tried_ = false;
    XShmSegmentInfo segment_{};
    XImage* shared_ = nullptr;  // the picture area's inside, shared with the server
    std::vector<std::uint32_t> enlarged_;  // a band of a picture at the scale, where no image is shared
    bool focus_asked_ = false;
    int xinput_opcode_ = -1;  // the XInput extension's events, once touches are selected

    X11Input input_;
    std::vector<InputEvent> pending_;
};

}  // namespace kerrowind
