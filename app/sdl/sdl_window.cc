// The SDL window on SDL's window surface: no renderer and no GPU context, so start-up stays
// light, and each frame goes to the screen as soon as it is drawn (there is no vertical sync
// to wait for: the pace is the delay count alone).
#include "app/sdl/sdl_window.h"

#include <algorithm>

#include "app/picture_area.h"
#include "app/window_icon.h"

namespace kerrowind {

namespace pa = picture_area;

std::unique_ptr<SdlWindow> SdlWindow::Open(std::string* err) {
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    // Not resizable: the window manager is given the client size as both minimum and maximum.
    // Created hidden so that it carries its icon from the moment it appears.
    self->window_.reset(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_UNDEFINED,
                                         SDL_WINDOWPOS_UNDEFINED, pa::kClientWidth,
                                         pa::kClientHeight, SDL_WINDOW_HIDDEN));
    if (!self->window_) {
        *err = std::string("cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    self->SetIcon();
    SDL_ShowWindow(self->window_.get());
    self->surface_ = SDL_GetWindowSurface(self->window_.get());
    if (!self->surface_) {
        // Some of SDL's drivers (its Wayland driver among them) have no plain framebuffer and
        // fail here without saying why.
        const std::string why = SDL_GetError();
        *err = "cannot draw in the window: " +
               (why.empty() ? std::string("SDL's ") + SDL_GetCurrentVideoDriver() + " driver offers no window surface" : why);
        return nullptr;
    }
    self->PaintPictureArea();
    SDL_UpdateWindowSurface(self->window_.get());
    // Ask for the keyboard; activation does not wait for it, since a bare X server never
    // hands it out by itself.
    SDL_RaiseWindow(self->window_.get());
    SDL_SetWindowInputFocus(self->window_.get());
    SDL_StartTextInput();
    return self;
}

void SdlWindow::SetIcon() {
    auto pixels = WindowIconPixels();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels.data()), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;  // the window still works with the system's generic icon
    SDL_SetWindowIcon(window_.get(), icon);
    SDL_FreeSurface(icon);
}

void SdlWindow::PaintPictureArea() {
    for (const pa::FilledRect& f : pa::kBackground) {
        SDL_Rect r{f.x, f.y, f.width, f.height};
        SDL_FillRect(surface_, &r, SDL_MapRGB(surface_->format, f.rgb >> 16, (f.rgb >> 8) & 0xFF, f.rgb & 0xFF));
    }
}

void SdlWindow::SetCurrentPicture(const Picture& picture) {
    Picture1.current = &picture;
    // Unscaled at the inside's top-left, clipped to what the window shows of the inside.
    const int width = std::min(picture.width, pa::kVisibleInsideWidth);
    const int height = std::min(picture.height, pa::kVisibleInsideHeight);
    auto* target = static_cast<std::uint8_t*>(surface_->pixels) +
                   pa::kInsideTop * surface_->pitch +
                   pa::kInsideLeft * surface_->format->BytesPerPixel;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, picture.pixels.data(),
                      picture.width * 4, surface_->format->format, target, surface_->pitch);
    SDL_Rect inside{pa::kInsideLeft, pa::kInsideTop, width, height};
    SDL_UpdateWindowSurfaceRects(window_.get(), &inside, 1);
}

bool SdlWindow::PumpEvents(PlaybackState& state) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return false;
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window_.get());
            continue;
        }
        pending_.clear();
        translator_.Translate(event, &pending_);
        for (const InputEvent& input : pending_) {
            if (Dispatch(state, input) == Outcome::kQuit) return false;
        }
    }
    return true;
}

}  // namespace kerrowind
