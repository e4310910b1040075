// The window layer on SDL2, for every display the X11 layer does not serve: a Wayland session
// without X, SDL's dummy driver in tests, other systems. Draws on SDL's window surface.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "app/picture_area.h"
#include "app/sdl/sdl_events.h"
#include "playback/frame_loop.h"

namespace kerrowind {

class SdlWindow final : public ViewerWindow {
  public:
    /// Opens and shows the window with its picture area's background. Needs SDL's video
    /// subsystem. On failure returns null and sets `err` to one line.
    static std::unique_ptr<SdlWindow> Open(std::string* err);

    void SetCurrentPicture(const Picture& picture) override;
    bool PumpEvents(PlaybackState& state) override;

    SDL_Window* sdl_window() const { return window_.get(); }
    /// The picture the picture area shows, or null before the first one is assigned.
    const Picture* current_picture() const { return Picture1.current; }

  private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };

    SdlWindow() = default;
    /// Gives the window the program's icon.
    void SetIcon();
    /// Paints the client background and the picture area's sunken border.
    void PaintPictureArea();

    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    SDL_Surface* surface_ = nullptr;  // the window's own surface; SDL owns it
    /// The picture area: its pixels live in the window surface; this is what it shows.
    picture_area::PictureArea Picture1;
    EventTranslator translator_;
    std::vector<InputEvent> pending_;
};

}  // namespace kerrowind
