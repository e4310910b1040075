// kerrowind: plays the built-in animation in its window until the operator quits.
// It takes no command line and reads no files.
#include <SDL.h>

#include <cstdio>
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

int Fail(const std::string& message) {
    std::fprintf(stderr, "kerrowind: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main() {
    SdlVideo video;
    if (!video.ok()) return Fail(std::string("cannot open the display: ") + SDL_GetError());
    std::string err;
    auto window = kerrowind::KerrowindVVA::Create(kerrowind::EmbeddedFrameRecords(), &err);
    if (!window) return Fail(err);
    window->Activate();
    return 0;
}
