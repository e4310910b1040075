// The main window: the window layer's window is already on its way to the screen when the
// frames' holders are set up, and each frame is decoded as loading takes it, so frame 0 shows
// after one decode.
#include "app/kerrowind_vva.h"

namespace kerrowind {

std::unique_ptr<KerrowindVVA> KerrowindVVA::Create(std::unique_ptr<ViewerWindow> window,
                                                   Bytes records, std::string* err) {
    auto images = DecodingHolders::Open(records, err);
    if (!images) return nullptr;
    return std::unique_ptr<KerrowindVVA>(new KerrowindVVA(std::move(window), std::move(images)));
}

bool KerrowindVVA::Activate(std::string* err) { return RunPlayback(*images_, Frames, *window_, state_, err); }

}  // namespace kerrowind
