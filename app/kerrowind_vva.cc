// The main window: the frames are decoded while the window layer's window is already on its
// way to the screen, and every frame is decoded before activation shows frame 0.
#include "app/kerrowind_vva.h"

namespace kerrowind {

std::unique_ptr<KerrowindVVA> KerrowindVVA::Create(std::unique_ptr<ViewerWindow> window,
                                                   Bytes records, std::string* err) {
    FrameSet images;
    if (!DecodeFrames(records, &images, err)) return nullptr;
    return std::unique_ptr<KerrowindVVA>(new KerrowindVVA(std::move(window), std::move(images)));
}

void KerrowindVVA::Activate() { RunPlayback(images_.pictures(), Frames, *window_, state_); }

}  // namespace kerrowind
