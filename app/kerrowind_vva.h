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
    /// Takes the frame holders from `records` for a window that is already shown (it shows its
    /// picture area's background meanwhile); no picture is decoded yet. On failure (malformed
    /// records, no memory for the frames) returns null and sets `err` to one line.
    static std::unique_ptr<KerrowindVVA> Create(std::unique_ptr<ViewerWindow> window, Bytes records,
                                                std::string* err);

    /// Loads the frames into Frames, each decoded as loading takes it, and runs the frame loop.
    /// Returns true once input quits; false when a frame does not decode, with `err` set to one
    /// line.
    bool Activate(std::string* err);

  private:
    KerrowindVVA(std::unique_ptr<ViewerWindow> window, std::unique_ptr<DecodingHolders> images)
        : window_(std::move(window)), images_(std::move(images)) {}

    std::unique_ptr<ViewerWindow> window_;
    /// The frame holders Image1 to Image24; each picture is decoded once, when first taken.
    std::unique_ptr<DecodingHolders> images_;
    FrameTable Frames{};
    PlaybackState state_;
};

}  // namespace kerrowind
