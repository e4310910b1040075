// kerrowind: plays the built-in animation in its window until the operator quits.
// It takes no command line and reads no files.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/kerrowind_vva.h"
#include "app/window_layer.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "kerrowind: %s\n", message.c_str());
#ifdef _WIN32
    // A program without a console has nowhere else to say it.
    MessageBoxA(nullptr, ("kerrowind: " + message).c_str(), "kerrowind", MB_OK | MB_ICONERROR);
#endif
    return 1;
}

}  // namespace

int main() {
    std::string err;
    auto layer = kerrowind::OpenWindowLayer(&err);
    if (!layer) return Fail(err);
    auto window =
        kerrowind::KerrowindVVA::Create(std::move(layer), kerrowind::EmbeddedFrameRecords(), &err);
    if (!window) return Fail(err);
    // A frame that does not decode ends the program as a start-up failure does, frame 0 or a
    // later one.
    if (!window->Activate(&err)) return Fail(err);
#ifdef __EMSCRIPTEN__
    // A page cannot end itself: the window layer has stopped listening and said so, and
    // nothing runs any more.
    return 0;
#else
    // A quit command ends the program at once: the system reclaims the window, the display
    // connection and the frames faster than tearing them down one by one would.
    std::fflush(nullptr);
    std::_Exit(0);
#endif
}
