// kerrowind: plays the built-in animation in its window until the operator quits.
// It takes no command line and reads no files.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/kerrowind_vva.h"

namespace {

/// Owns SDL's video subsystem; declared before any window so that it is torn down last.
class SdlVideo {
  public:
    SdlVideo() {
        // The plain framebuffer path: no GPU context to load before the first frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ok_ = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

/// The display SDL is to open: the X server named in DISPLAY, else the Wayland compositor in
/// WAYLAND_DISPLAY, else none. Left to itself SDL would fall back to drivers that draw nowhere
/// and the viewer would play unseen. A driver named in SDL_VIDEODRIVER (as tests name SDL's
/// dummy driver) is taken as it is; returns "" then.
const char* DisplayDriver() {
    if (std::getenv("SDL_VIDEODRIVER")) return "";
    if (std::getenv("DISPLAY")) return "x11";
    if (std::getenv("WAYLAND_DISPLAY")) return "wayland";
    return nullptr;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kerrowind: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main() {
    const char* driver = DisplayDriver();
    if (!driver) return Fail("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (*driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // Every command is one plain character, so the locale's table of compose sequences,
    // which X's input method would otherwise parse at every start, is not needed.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    SdlVideo video;
    if (!video.ok()) return Fail(std::string("cannot open the display: ") + SDL_GetError());
    std::string err;
    auto window = kerrowind::KerrowindVVA::Create(kerrowind::EmbeddedFrameRecords(), &err);
    if (!window) return Fail(err);
    window->Activate();
    // A quit command ends the program at once: the system reclaims the window, the X
    // connection and the frames faster than tearing them down one by one would.
    std::fflush(nullptr);
    std::_Exit(0);
}
