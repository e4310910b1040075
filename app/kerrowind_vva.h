// The main window: a fixed 512 x 384 window whose picture area shows the current frame and
// takes every key and pointer event. It owns the frames, the playback state and the event
// pump, and runs the frame loop when activated.
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/sdl_events.h"
#include "frames/frame_store.h"
#include "playback/frame_loop.h"

namespace kerrowind {

inline constexpr char kWindowTitle[] =
    "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit";

class KerrowindVVA final : public ViewerWindow {
  public:
    /// Decodes the frames from `records`, then opens and shows the window. Needs SDL's video
    /// subsystem. On failure returns null and sets `err` to one line.
    static std::unique_ptr<KerrowindVVA> Create(Bytes records, std::string* err);

    /// Opens and shows the window with already decoded frames.
    static std::unique_ptr<KerrowindVVA> Open(FrameSet images, std::string* err);

    /// Loads the frames into Frames and runs the frame loop; returns once input quits.
    void Activate();

    void SetCurrentPicture(const Picture& picture) override;
    bool PumpEvents(PlaybackState& state) override;

    SDL_Window* sdl_window() const { return window_.get(); }
    /// The picture Picture1 shows, or null before the first one is assigned.
    const Picture* current_picture() const { return Picture1.current; }

  private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };

    explicit KerrowindVVA(FrameSet images);
    /// Gives the window the program's icon.
    void SetIcon();
    /// Paints the client background and Picture1's sunken border.
    void PaintPictureArea();

    /// The picture area: its pixels live in the window surface; this is what it shows.
    struct PictureArea {
        const Picture* current = nullptr;
    };

    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    PictureArea Picture1;
    SDL_Surface* surface_ = nullptr;  // the window's own surface; SDL owns it
    /// The pictures of the frame holders Image1 to Image24, decoded once.
    FrameSet images_;
    FrameTable Frames{};
    PlaybackState state_;
    EventTranslator translator_;
    std::vector<InputEvent> pending_;
};

}  // namespace kerrowind
