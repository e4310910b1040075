// The main window: a fixed 512 x 384 window whose picture area shows the current frame and
// takes every key and pointer event. It owns the frames, the playback state and the window
// layer that draws it and pumps its events, and runs the frame loop when activated.
#pragma once

#include <memory>
#include <string>

#include "frames/frame_store.h"
#include "playback/frame_loop.h"

namespace kerrowind {

class KerrowindVVA {
  public:
    /// Decodes the frames from `records` behind a window that is already shown (it shows its
    /// picture area's background meanwhile). On failure returns null and sets `err` to one
    /// line.
    static std::unique_ptr<KerrowindVVA> Create(std::unique_ptr<ViewerWindow> window, Bytes records,
                                                std::string* err);

    /// Loads the frames into Frames and runs the frame loop; returns once input quits.
    void Activate();

  private:
    KerrowindVVA(std::unique_ptr<ViewerWindow> window, FrameSet images)
        : window_(std::move(window)), images_(std::move(images)) {}

    std::unique_ptr<ViewerWindow> window_;
    /// The pictures of the frame holders Image1 to Image24, decoded once.
    FrameSet images_;
    FrameTable Frames{};
    PlaybackState state_;
};

}  // namespace kerrowind
