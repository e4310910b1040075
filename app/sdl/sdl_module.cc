// The SDL window layer as a module the viewer loads only when it needs it: SDL and the
// libraries it pulls in (about 50) would otherwise be loaded at every start, X11 included.
#include <SDL.h>

#include "app/picture_area.h"
#include "app/sdl/sdl_window.h"
#include "app/window_layer.h"

namespace kerrowind {
namespace {

/// The SDL window together with SDL's video subsystem, which it ends last.
class SdlLayer final : public ViewerWindow {
  public:
    ~SdlLayer() override {
        window_.reset();
        SDL_Quit();
    }
    void SetCurrentPicture(const Picture& picture) override { window_->SetCurrentPicture(picture); }
    bool PumpEvents(PlaybackState& state) override { return window_->PumpEvents(state); }

    std::unique_ptr<SdlWindow> window_;
};

}  // namespace
}  // namespace kerrowind

KERROWIND_LAYER_ENTRY kerrowind::ViewerWindow* kerrowind_open_sdl_window(
    const char* driver, std::string* err) {
    using namespace kerrowind;
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // The plain framebuffer path: no GPU context to load before the first frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The same double-click rule as every other layer.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(picture_area::kDoubleClickMs).c_str());
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS,
                std::to_string(picture_area::kDoubleClickDistance).c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *err = std::string("cannot open the display: ") + SDL_GetError();
        return nullptr;
    }
    auto layer = std::make_unique<SdlLayer>();
    layer->window_ = SdlWindow::Open(err);
    if (!layer->window_) return nullptr;  // the layer ends SDL on its way out
    return layer.release();
}
