// Loading and the frame loop. Events are pumped only after a frame is shown and its delay
// counted, so input always takes effect at the top of the next pass.
#include "playback/frame_loop.h"

#include "playback/frame_delay.h"

namespace kerrowind {

bool LoadFrames(FrameHolders& holders, FrameTable& Frames, ViewerWindow& window, PlaybackState& state,
                std::string* err) {
    Frames[0] = holders.PictureOf(0, err);
    if (!Frames[0]) return false;
    window.SetCurrentPicture(*Frames[0]);
    for (int i = 1; i < kFrameCount; ++i) {
        Frames[i] = holders.PictureOf(i, err);
        if (!Frames[i] || !window.PumpEvents(state)) return false;
    }
    return true;
}

bool LayerWindow::PumpEvents(PlaybackState& state) {
    if (!TakeEvents(state)) return false;
    // Input that arrives while the window rests acts as it comes (a key to a covered window
    // that has the keyboard, the close button of a minimised one); only the passes wait.
    while (Unseen()) {
        WaitForEvents();
        if (!TakeEvents(state)) return false;
    }
    return true;
}

bool FrameDelay(ViewerWindow& window, PlaybackState& state) {
    BusyCount(DelayIterations(state.k));
    return window.PumpEvents(state);
}

bool RunOnePass(const FrameTable& Frames, ViewerWindow& window, PlaybackState& state) {
    ApplyPassRules(state);
    window.SetCurrentPicture(*Frames[state.l]);
    return FrameDelay(window, state);
}

bool RunPlayback(FrameHolders& holders, FrameTable& Frames, ViewerWindow& window, PlaybackState& state,
                 std::string* err) {
    if (!LoadFrames(holders, Frames, window, state, err)) return err->empty();
    SetStartValues(state);
    while (RunOnePass(Frames, window, state)) {
    }
    return true;
}

}  // namespace kerrowind
