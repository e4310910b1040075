// Loading and the frame loop. Events are pumped only after a frame is shown and its delay
// counted, so input always takes effect at the top of the next pass.
#include "playback/frame_loop.h"

#include "playback/frame_delay.h"

namespace kerrowind {

bool LoadFrames(std::span<const Picture, kFrameCount> holders, FrameTable& Frames,
                ViewerWindow& window, PlaybackState& state) {
    Frames[0] = &holders[0];
    window.SetCurrentPicture(*Frames[0]);
    for (int i = 1; i < kFrameCount; ++i) {
        Frames[i] = &holders[i];
        if (!window.PumpEvents(state)) return false;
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

void RunPlayback(std::span<const Picture, kFrameCount> holders, FrameTable& Frames,
                 ViewerWindow& window, PlaybackState& state) {
    if (!LoadFrames(holders, Frames, window, state)) return;
    SetStartValues(state);
    while (RunOnePass(Frames, window, state)) {
    }
}

}  // namespace kerrowind
