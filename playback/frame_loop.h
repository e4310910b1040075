// Loading the frames and the endless frame loop. The loop reaches the window only through
// ViewerWindow, so tests can run it against a fake window.
#pragma once

#include <array>
#include <string>

#include "frames/picture.h"
#include "playback/playback_state.h"

namespace kerrowind {

/// What the frame loop needs of the main window: its picture area and its event pump.
class ViewerWindow {
  public:
    virtual ~ViewerWindow() = default;
    /// Makes `picture` the picture area's current picture and puts it on screen.
    virtual void SetCurrentPicture(const Picture& picture) = 0;
    /// Handles every pending window event, then returns. Input handlers run only here.
    /// Returns false when a quit command ran: nothing after it may run or be shown.
    virtual bool PumpEvents(PlaybackState& state) = 0;
};

/// A window layer's window. Every layer's pump follows one rule: it takes the window events that
/// have arrived; then, while nobody can see the window (minimised, covered, on another
/// workspace, a hidden tab), it waits in its platform's own blocking wait and takes what arrives,
/// rather than return to a pass whose delay count and picture nobody would see. The moment the
/// window can be seen again the pump returns, and the run goes on from where it stood.
class LayerWindow : public ViewerWindow {
  public:
    bool PumpEvents(PlaybackState& state) final;

  protected:
    /// Handles every window event that has arrived, without waiting for more. Returns false
    /// when a quit command ran.
    virtual bool TakeEvents(PlaybackState& state) = 0;
    /// Whether the window is known to be unseen now. Where it cannot be told, it is seen.
    virtual bool Unseen() = 0;
    /// Blocks in the platform's own wait until something arrives for the window: no timer,
    /// no polling.
    virtual void WaitForEvents() = 0;
};

/// Frames: entry i refers to the picture of holder i + 1; no picture is copied.
using FrameTable = std::array<const Picture*, kFrameCount>;

/// Fills `Frames` from the holders, shows entry 0 at once and pumps events after each
/// further entry, 23 times in all. Returns false when loading went no further: input quit the
/// program, or a holder's picture could not be had (then `err` says why; else it stays empty).
bool LoadFrames(FrameHolders& holders, FrameTable& Frames, ViewerWindow& window, PlaybackState& state,
                std::string* err);

/// Counts the delay k out in a busy loop, then pumps events once. Returns false when input
/// quit the program during the pump.
bool FrameDelay(ViewerWindow& window, PlaybackState& state);

/// One pass: apply the pending command, move the position, show the frame, count the delay
/// and pump events. Returns false when input quit the program during the pump.
bool RunOnePass(const FrameTable& Frames, ViewerWindow& window, PlaybackState& state);

/// Loads the frames, sets the start values and runs passes until input quits the program.
/// Returns false when a holder's picture could not be had, with `err` set to one line.
bool RunPlayback(FrameHolders& holders, FrameTable& Frames, ViewerWindow& window, PlaybackState& state,
                 std::string* err);

}  // namespace kerrowind
