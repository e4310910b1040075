// The main window on SDL's window surface: no renderer and no GPU context, so start-up stays
// light, and each frame goes to the screen as soon as it is drawn (there is no vertical sync
// to wait for: the pace is the delay count alone).
#include "app/kerrowind_vva.h"

#include "app/picture_area.h"
#include "app/window_icon.h"

namespace kerrowind {
namespace {

namespace pa = picture_area;

// The classic two-tone sunken edge: dark lines above and left, light lines below and right.
constexpr SDL_Color kFace{212, 208, 200, 255};
constexpr SDL_Color kShadow{128, 128, 128, 255};
constexpr SDL_Color kDarkShadow{64, 64, 64, 255};
constexpr SDL_Color kLight{212, 208, 200, 255};
constexpr SDL_Color kHighlight{255, 255, 255, 255};

void Fill(SDL_Surface* s, int x, int y, int w, int h, SDL_Color c) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, c.r, c.g, c.b));
}

/// One ring of the edge, `inset` pixels in from the outer rectangle: top and left lines
/// first, then bottom and right over the two far corners.
void Ring(SDL_Surface* s, int inset, SDL_Color top_left, SDL_Color bottom_right) {
    const int x0 = inset, y0 = inset;
    const int x1 = pa::kOuterWidth - 1 - inset, y1 = pa::kOuterHeight - 1 - inset;
    Fill(s, x0, y0, x1 - x0, 1, top_left);
    Fill(s, x0, y0, 1, y1 - y0, top_left);
    Fill(s, x0, y1, x1 - x0 + 1, 1, bottom_right);
    Fill(s, x1, y0, 1, y1 - y0 + 1, bottom_right);
}

}  // namespace

KerrowindVVA::KerrowindVVA(FrameSet images) : images_(std::move(images)) {}

std::unique_ptr<KerrowindVVA> KerrowindVVA::Create(Bytes records, std::string* err) {
    FrameSet images;
    if (!DecodeFrames(records, &images, err)) return nullptr;
    return Open(std::move(images), err);
}

std::unique_ptr<KerrowindVVA> KerrowindVVA::Open(FrameSet images, std::string* err) {
    std::unique_ptr<KerrowindVVA> self(new KerrowindVVA(std::move(images)));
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
        *err = std::string("cannot draw in the window: ") + SDL_GetError();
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

void KerrowindVVA::SetIcon() {
    auto pixels = WindowIconPixels();
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels.data()), kWindowIconSize, kWindowIconSize, 32,
        kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;  // the window still works with the system's generic icon
    SDL_SetWindowIcon(window_.get(), icon);
    SDL_FreeSurface(icon);
}

void KerrowindVVA::PaintPictureArea() {
    Fill(surface_, 0, 0, pa::kClientWidth, pa::kClientHeight, kFace);
    Ring(surface_, 0, kShadow, kHighlight);
    Ring(surface_, 1, kDarkShadow, kLight);
}

void KerrowindVVA::Activate() { RunPlayback(images_.pictures(), Frames, *this, state_); }

void KerrowindVVA::SetCurrentPicture(const Picture& picture) {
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

bool KerrowindVVA::PumpEvents(PlaybackState& state) {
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
