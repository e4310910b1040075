// The main window on Wayland. Two buffers take turns: the compositor may hold one while the
// other gets the next picture, and the pace never waits for the compositor's repaint (a picture
// it has not taken yet is simply replaced by a newer one). A new picture is committed when the
// compositor has asked for the next frame (its frame callback), or at once for a pass that may
// be slow; quick passes in between only replace the picture that will go next.
//
// On a dense screen the buffers follow the scale: the compositor's preferred one where it tells
// fractional scales (the buffers then a viewport's source, shown at the window's size), else the
// whole scale of the outputs the window is on. The client area is drawn at that many device
// pixels per window pixel, every picture pixel an exact square block at a whole scale and the
// picture resampled once at a fractional one, so the compositor never has to scale it (with
// smoothing that blurs, or by nearest neighbour that doubles rows). Sizes the compositor is told
// and positions it sends stay in window pixels.
//
// The title bar costs frame 0 nothing: where the compositor draws title bars (xdg-decoration in
// server-side mode: KWin, sway) it draws this one, and no font is loaded; elsewhere (weston,
// GNOME) the window draws its own into the top of its buffers, its font opened on a thread while
// the compositor answers and frame 0 is decoded. Either way the title is set before the first
// commit, so the first picture on screen comes with the title bar and its text.
#include "app/wayland/wayland_window.h"

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-cursor.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <system_error>

namespace kerrowind {
namespace {

namespace pa = picture_area;

/// Fractional scales come as 120ths.
constexpr double kScaleDenominator = 120.0;

int BufferWidth(double scale) { return DeviceClientWidth(scale); }

/// A frame callback awaited this long means the compositor is not showing the window: far
/// longer than any refresh, and than a busy compositor's late one.
constexpr std::uint64_t kSilentMs = 250;

/// The toplevel's state while the compositor shows it nowhere, from xdg-shell 6 on (the
/// protocol files this builds with may be older). Version 6 adds no message, only this state.
constexpr std::uint32_t kToplevelStateSuspended = 9;
constexpr std::uint32_t kWmBaseVersion = 6;

/// What libwayland last wrote to its log, which would otherwise go to stderr beside the
/// program's own one line.
std::string wayland_log;

void OnWaylandLog(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    wayland_log = text;
    if (wayland_log.rfind("error: ", 0) == 0) wayland_log.erase(0, 7);
    while (!wayland_log.empty() && (wayland_log.back() == '\n' || wayland_log.back() == ' ')) wayland_log.pop_back();
}

/// The connection is gone or broken: nothing more can be shown or read.
[[noreturn]] void LostCompositor(wl_display* display) {
    const int error = wl_display_get_error(display);
    std::fprintf(stderr, "kerrowind: lost the Wayland compositor: %s\n",
                 !wayland_log.empty() ? wayland_log.c_str() : std::strerror(error ? error : EPIPE));
    std::_Exit(1);
}

/// Fills a rectangle of device pixels in a buffer `width` pixels wide, opaque.
void FillRect(std::uint32_t* pixels, int width, const pa::FilledRect& r) {
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::fill(pixels + y * width + r.x, pixels + y * width + r.x + r.width, r.rgb | 0xff000000);
    }
}

}  // namespace

std::uint64_t WaylandWindow::NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
}

std::unique_ptr<WaylandWindow> WaylandWindow::Open(std::string* err) {
    wl_log_set_handler_client(OnWaylandLog);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        *err = std::string("cannot connect to the Wayland compositor ") + (name ? name : "wayland-0") +
               ": " + (wayland_log.empty() ? std::strerror(errno) : wayland_log);
        return nullptr;
    }
    std::unique_ptr<WaylandWindow> self(new WaylandWindow(display));
    if (!self->Create(err)) return nullptr;
    return self;
}

bool WaylandWindow::Create(std::string* err) {
    static const wl_registry_listener registry_listener{OnGlobal, OnGlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registry_listener, this);
    if (wl_display_roundtrip(display_) < 0) {
        *err = "the Wayland compositor did not answer";
        return false;
    }
    if (!compositor_ || !shm_ || !wm_base_) {
        *err = std::string("the Wayland compositor offers no ") +
               (!compositor_ ? "wl_compositor" : !shm_ ? "wl_shm" : "xdg_wm_base (xdg-shell)");
        return false;
    }
    // Where the compositor may draw the title bar, it is asked to and answers before its first
    // configure; elsewhere the window draws its own, and its font is opened meanwhile.
    own_title_bar_ = decoration_manager_ == nullptr;
    bar_.frames = gnome_shell_ && wm_base_version_ >= 5 ? title_bar::Frames::kGnome44 : title_bar::Frames::kGnome43;
    if (own_title_bar_) StartOpeningFont();

    surface_ = wl_compositor_create_surface(compositor_);
    // wl_surface's events as of wl_compositor 6, written out here rather than taken from the
    // headers: a program built against a libwayland that does not know the preferred scale yet
    // takes it from a newer compositor through a newer libwayland all the same.
    struct SurfaceListener {
        void (*enter)(void*, wl_surface*, wl_output*);
        void (*leave)(void*, wl_surface*, wl_output*);
        void (*preferred_buffer_scale)(void*, wl_surface*, std::int32_t);
        void (*preferred_buffer_transform)(void*, wl_surface*, std::uint32_t);
    };
    static const SurfaceListener surface_listener{OnSurfaceEnter, OnSurfaceLeave, OnPreferredBufferScale,
                                                  [](void*, wl_surface*, std::uint32_t) {}};
    wl_proxy_add_listener(reinterpret_cast<wl_proxy*>(surface_),
                          reinterpret_cast<void (**)(void)>(const_cast<SurfaceListener*>(&surface_listener)), this);
    if (fractional_manager_ && viewporter_) {
        static const wp_fractional_scale_v1_listener fractional_listener{OnPreferredScale};
        fractional_scale_ = wp_fractional_scale_manager_v1_get_fractional_scale(fractional_manager_, surface_);
        wp_fractional_scale_v1_add_listener(fractional_scale_, &fractional_listener, this);
        viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
    }
    static const xdg_surface_listener xdg_surface_listener{OnSurfaceConfigure};
    xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base_, surface_);
    xdg_surface_add_listener(xdg_surface_, &xdg_surface_listener, this);
    static const xdg_toplevel_listener toplevel_listener{OnToplevelConfigure, OnToplevelClose,
                                                         [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
                                                         [](void*, xdg_toplevel*, wl_array*) {}};
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    xdg_toplevel_add_listener(toplevel_, &toplevel_listener, this);
    xdg_toplevel_set_title(toplevel_, kWindowTitle);
    // The desktop finds the icon through the desktop entry of the same name.
    xdg_toplevel_set_app_id(toplevel_, KERROWIND_APP_ID);
    if (decoration_manager_) {
        static const zxdg_toplevel_decoration_v1_listener decoration_listener{OnDecorationMode};
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decoration_manager_, toplevel_);
        zxdg_toplevel_decoration_v1_add_listener(decoration_, &decoration_listener, this);
        zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    SendSize();
    // The first commit, with no buffer, asks for the first configure; the buffers are made and
    // frame 0 is decoded while the compositor answers. Where the compositor tells a preferred
    // scale, it does so by that configure (it places the window first): the buffers wait for
    // it, so they are made once. Elsewhere they are made at the outputs' scale, 1 until the
    // outputs have told theirs, and made again at the configure if that differs.
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    return Viewported() || MakeBuffersAtWantedScale(err);
}

void WaylandWindow::StartOpeningFont() {
    // The desktop's style is asked for beside the font, and told whenever it comes.
    if (!desktop_said_) desktop_said_ = desktop_settings::Watch();
    if (font_opened_ || font_opening_.valid()) return;
    try {
        font_opening_ = std::async(std::launch::async, title_bar::TitleFont::Load);
    } catch (const std::system_error&) {
        // No thread to be had: the font is opened when the title bar is first drawn.
    }
}

void WaylandWindow::SendSize() {
    // Not resizable: the window's size is both the least and the most it may have.
    const int height = pa::kClientHeight + TitleHeight();
    xdg_toplevel_set_min_size(toplevel_, pa::kClientWidth, height);
    xdg_toplevel_set_max_size(toplevel_, pa::kClientWidth, height);
    // The window's geometry goes with the first picture of this size: set on a surface with
    // no buffer yet, it lies outside it, which mutter warns will end such a client one day.
    geometry_sent_ = false;
    // Below the own title bar's round corners the window hides what is behind it; where the
    // compositor draws the bar, the buffers' format says so.
    wl_region* opaque = nullptr;
    if (own_title_bar_) {
        opaque = wl_compositor_create_region(compositor_);
        wl_region_add(opaque, 0, title_bar::kCornerRadius, pa::kClientWidth, height - title_bar::kCornerRadius);
    }
    wl_surface_set_opaque_region(surface_, opaque);
    if (opaque) wl_region_destroy(opaque);
}

bool WaylandWindow::MakeBuffersAtWantedScale(std::string* err) {
    scaler_ = PictureScaler(WantedScale());
    return CreateBuffers(err);
}

bool WaylandWindow::CreateBuffers(std::string* err) {
    const double scale = scaler_.scale();
    const std::size_t buffer_bytes = static_cast<std::size_t>(BufferWidth(scale)) * 4 * static_cast<std::size_t>(BufferHeight());
    const int fd = memfd_create("kerrowind", MFD_CLOEXEC);
    pool_bytes_ = buffer_bytes * buffers_.size();
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(pool_bytes_)) != 0) {
        *err = std::string("cannot make the window's picture buffers: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    pool_memory_ = mmap(nullptr, pool_bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pool_memory_ == MAP_FAILED) {
        pool_memory_ = nullptr;
        close(fd);
        *err = std::string("cannot map the window's picture buffers: ") + std::strerror(errno);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(pool_bytes_));
    static const wl_buffer_listener buffer_listener{OnBufferRelease};
    // The frames' 0xFFRRGGBB words are both formats' pixels, so pictures are copied, not
    // converted. The own title bar's round corners need alpha; elsewhere the compositor is told
    // every pixel is opaque by the format itself.
    const auto format = own_title_bar_ ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888;
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& b = buffers_[i];
        b = Buffer{};
        b.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * buffer_bytes), BufferWidth(scale),
                                             BufferHeight(), BufferWidth(scale) * 4, format);
        b.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pool_memory_) + i * buffer_bytes);
        wl_buffer_add_listener(b.buffer, &buffer_listener, this);
        // The client area below the title bar; the title bar is drawn when the buffer is first
        // shown.
        std::uint32_t* client = b.pixels + static_cast<std::ptrdiff_t>(TitleRows()) * BufferWidth(scale);
        for (const pa::FilledRect& r : DeviceBackground(scale)) FillRect(client, BufferWidth(scale), r);
    }
    wl_shm_pool_destroy(pool);  // the buffers keep the memory
    close(fd);
    buffer_scale_sent_ = false;
    return true;
}

void WaylandWindow::DestroyBuffers() {
    for (Buffer& b : buffers_) {
        // The compositor keeps showing what a buffer it holds had in it.
        if (b.buffer) wl_buffer_destroy(b.buffer);
        b = Buffer{};
    }
    if (pool_memory_) munmap(pool_memory_, pool_bytes_);
    pool_memory_ = nullptr;
    pool_bytes_ = 0;
}

double CompositorScale(std::uint32_t preferred_120, bool viewported, std::int32_t preferred_buffer_scale,
                       const std::vector<int>& output_scales) {
    if (viewported && preferred_120 > 0) return std::clamp(preferred_120 / kScaleDenominator, 1.0, kLargestScale);
    if (preferred_buffer_scale > 0) return std::clamp(static_cast<double>(preferred_buffer_scale), 1.0, kLargestScale);
    int wanted = 0;
    for (int scale : output_scales) wanted = std::max(wanted, scale);
    return std::clamp(static_cast<double>(wanted), 1.0, kLargestScale);
}

double WaylandWindow::WantedScale() const {
    std::vector<int> scales;
    for (const Output& o : outputs_) {
        const bool on_it = std::find(entered_.begin(), entered_.end(), o.output) != entered_.end();
        if (on_it || entered_.empty()) scales.push_back(o.scale);
    }
    return CompositorScale(preferred_120_, Viewported(), preferred_buffer_scale_, scales);
}

void WaylandWindow::FollowScale() {
    const double wanted = WantedScale();
    if (wanted == scaler_.scale() || !pool_memory_) return;  // before the buffers are made, they are made at it
    const double before = scaler_.scale();
    DestroyBuffers();
    scaler_ = PictureScaler(wanted);
    std::string err;
    if (!CreateBuffers(&err)) {
        // Memory for the larger buffers is not to be had: the window stays at the scale it had,
        // scaled by the compositor.
        scaler_ = PictureScaler(before);
        if (!CreateBuffers(&err)) {
            std::fprintf(stderr, "kerrowind: %s\n", err.c_str());
            std::_Exit(1);
        }
    }
    Present();
}

WaylandWindow::~WaylandWindow() {
    if (frame_callback_) wl_callback_destroy(frame_callback_);
    if (viewport_) wp_viewport_destroy(viewport_);
    if (fractional_scale_) wp_fractional_scale_v1_destroy(fractional_scale_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (fractional_manager_) wp_fractional_scale_manager_v1_destroy(fractional_manager_);
    if (decoration_) zxdg_toplevel_decoration_v1_destroy(decoration_);
    if (decoration_manager_) zxdg_decoration_manager_v1_destroy(decoration_manager_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdg_surface_) xdg_surface_destroy(xdg_surface_);
    if (wm_base_) xdg_wm_base_destroy(wm_base_);
    DestroyBuffers();
    for (Output& o : outputs_) wl_output_destroy(o.output);
    if (cursor_surface_) wl_surface_destroy(cursor_surface_);
    if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
    if (surface_) wl_surface_destroy(surface_);
    if (pointer_) wl_pointer_destroy(pointer_);
    if (keyboard_) wl_keyboard_destroy(keyboard_);
    if (touch_) wl_touch_destroy(touch_);
    if (seat_) wl_seat_destroy(seat_);
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandWindow::SetCurrentPicture(const Picture& picture) {
    Picture1.current = &picture;
    // Nothing may be shown before the compositor's first configure; it is on its way since the
    // window was mapped, so frame 0 waits for it here rather than for the next pump.
    while (!configured_) {
        if (wl_display_dispatch(display_) < 0) LostCompositor(display_);
    }
    // Whether the person asked for reduced motion is read once frame 0 is on its way (where the
    // own title bar's style has not started it already).
    if (committed_ && !desktop_said_) desktop_said_ = desktop_settings::Watch();
    // The compositor asks for the next picture by the frame callback of the last commit. Frame 0
    // went already, with the answer to the first configure.
    // A frame callback asked for without a picture leaves the display free for one.
    if (pacer_.WaitsForDisplay(picture)) WaitForFrameDone();
    const bool display_asks = !frame_callback_ || !frame_shows_picture_;
    if (pacer_.PictureGoesNow(picture, MonotonicMs(), display_asks) && committed_ != &picture) {
        Present();
    } else if (!frame_callback_ && committed_ == &picture && NowMs() - frame_done_ms_ >= kSilentMs) {
        // A stopped run shows one picture pass after pass and commits nothing, so a compositor
        // that hides the window could not fall silent: the frame callback alone is asked for,
        // as seldom as the silence it listens for is long, so the compositor has next to no
        // work while the picture stands still.
        AskForFrame();
        frame_shows_picture_ = false;
        wl_surface_commit(surface_);
        wl_display_flush(display_);
    }
}

void WaylandWindow::WaitForFrameDone() {
    // The compositor has shown the last picture when it answers its frame callback. One that
    // stops answering (it shows the window nowhere) is waited for no longer than the silence
    // that says so: the picture then goes, and the pump finds the window unseen and rests.
    const std::uint64_t until = NowMs() + kSilentMs;
    while (frame_callback_ && frame_shows_picture_ && !suspended_ && !closing_) {
        const std::uint64_t now = NowMs();
        if (now >= until) return;
        DispatchWaiting(static_cast<int>(until - now));
    }
}

void WaylandWindow::AskForFrame() {
    if (frame_callback_) return;
    static const wl_callback_listener frame_listener{OnFrameDone};
    frame_callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_callback_, &frame_listener, this);
    silent_since_ms_ = NowMs();
}

bool WaylandWindow::TakeFont(bool wait) {
    if (font_opened_) return true;
    if (font_opening_.valid()) {
        if (!wait && font_opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        font_ = font_opening_.get();
    } else {
        font_ = title_bar::TitleFont::Load();  // no thread could be had
    }
    font_opened_ = true;
    return true;
}

bool WaylandWindow::UpdateTitle() {
    const double scale = scaler_.scale();
    // Made again when the scale changes and once when the font has opened.
    if (title_scale_ == scale && (font_opened_ || !TakeFont(false))) return false;
    // Until the system's font is open, the title rasterised at build time at this scale, so that
    // no picture waits for the font; at a scale the build has none for, the font is waited for.
    // Where no font can be opened at all, the built-in title stays.
    title_bar::TitleText title = title_bar::BuiltInTitleText(scale, bar_);
    if (title.empty()) TakeFont(true);
    if (font_) title = font_->Render(kWindowTitle, scale, bar_);
    title_scale_ = scale;
    if (title == title_) return false;  // the system's font is the one the build used
    title_ = std::move(title);
    ++title_version_;
    return true;
}

bool WaylandWindow::FollowDesktopStyle() {
    if (!desktop_said_) return false;
    const int told = desktop_said_->style.load(std::memory_order_relaxed);
    const auto style = told == desktop_settings::kDark ? title_bar::Style::kDark : title_bar::Style::kLight;
    // The buttons as said, unpacked only when they change: this runs at every pump.
    const int buttons = desktop_said_->buttons.load(std::memory_order_relaxed);
    if (style == style_ && buttons == buttons_said_) return false;
    if (buttons != buttons_said_) {
        buttons_said_ = buttons;
        // The title's room changes with the buttons: laid out again.
        bar_.buttons = desktop_settings::UnpackButtons(buttons);
        title_scale_ = 0;
        UpdateTitle();
    }
    style_ = style;
    ++title_version_;
    return true;
}

void WaylandWindow::DrawTitleBar(Buffer& b) {
    if (!own_title_bar_) return;
    UpdateTitle();
    FollowDesktopStyle();  // the first picture in the desktop's style where it has said it by then
    if (b.title_version == title_version_) return;
    const double scale = scaler_.scale();
    title_bar::Draw(b.pixels, BufferWidth(scale), scale, bar_, activated_, style_, title_);
    b.title_version = title_version_;
    wl_surface_damage(surface_, 0, 0, pa::kClientWidth, bar_.Height());
}

bool WaylandWindow::Present() {
    if (!configured_) return false;
    auto free = std::find_if(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return !b.busy; });
    if (free == buffers_.end()) {
        present_waiting_ = true;
        return false;
    }
    present_waiting_ = false;
    const Picture* picture = Picture1.current;
    if (picture && free->shows != picture) {
        // At the inside's top-left, clipped to what the window shows of the inside, at the scale.
        const int stride = BufferWidth(scaler_.scale());
        scaler_.Draw(*picture,
                     free->pixels + static_cast<std::ptrdiff_t>(TitleRows() + scaler_.top()) * stride + scaler_.left(),
                     stride);
        free->shows = picture;
    }
    DrawTitleBar(*free);
    if (!buffer_scale_sent_) {
        // A viewport shows a buffer of any size at the window's; otherwise the buffer is the
        // window's size times a whole scale.
        if (Viewported()) {
            wp_viewport_set_destination(viewport_, pa::kClientWidth, pa::kClientHeight + TitleHeight());
        } else {
            wl_surface_set_buffer_scale(surface_, static_cast<std::int32_t>(scaler_.scale()));
        }
        buffer_scale_sent_ = true;
    }
    if (!geometry_sent_) {
        xdg_surface_set_window_geometry(xdg_surface_, 0, 0, pa::kClientWidth, pa::kClientHeight + TitleHeight());
        geometry_sent_ = true;
    }
    wl_surface_attach(surface_, free->buffer, 0, 0);
    wl_surface_damage(surface_, 0, TitleHeight(), pa::kClientWidth, pa::kClientHeight);
    AskForFrame();
    frame_shows_picture_ = true;
    wl_surface_commit(surface_);
    committed_ = picture;
    free->busy = true;
    ++presented_;
    wl_display_flush(display_);
    return true;
}

void WaylandWindow::OnFrameDone(void* data, wl_callback* callback, std::uint32_t) {
    auto* self = static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    self->frame_callback_ = nullptr;
    self->frame_done_ms_ = NowMs();
}

bool WaylandWindow::TakeEvents(PlaybackState& state) {
    PumpPaceWatch pace(pacer_, state);
    // The listeners queue input.
    DispatchWithoutWaiting();
    // Input shows somebody is there: the window counts as seen again for a while.
    if (!pending_.empty()) silent_since_ms_ = NowMs();
    // The system's font, opened since the first picture went with the built-in title: the
    // title in it goes to the screen without waiting for the next picture.
    if (own_title_bar_ && !font_opened_ && configured_ && UpdateTitle()) Present();
    if (own_title_bar_ && configured_ && FollowDesktopStyle()) Present();
    if (desktop_said_) pacer_.SetReducedMotion(desktop_said_->ReducedMotion());
    input_.Repeat(NowMs(), &pending_);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (Dispatch(state, pending_[i]) == Outcome::kQuit) return false;
    }
    pending_.clear();
    return !closing_;
}

bool WaylandWindow::Unseen() {
    return suspended_ || (frame_callback_ && NowMs() - silent_since_ms_ > kSilentMs);
}

void WaylandWindow::WaitForEvents() {
    // Sends what is buffered and sleeps until the compositor says something.
    if (wl_display_dispatch(display_) < 0) LostCompositor(display_);
}

void WaylandWindow::DispatchWithoutWaiting() { DispatchWaiting(0); }

void WaylandWindow::DispatchWaiting(int timeout_ms) {
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) LostCompositor(display_);
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        LostCompositor(display_);
    }
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) > 0) {
        if (wl_display_read_events(display_) < 0) LostCompositor(display_);
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) LostCompositor(display_);
}

void WaylandWindow::OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
    auto* self = static_cast<WaylandWindow*>(data);
    const std::string_view which(interface);
    if (which == wl_compositor_interface.name) {
        // Version 6 tells the surface's preferred scale, where the libwayland the program runs
        // with knows that version too (its interface is the running library's).
        const auto known = static_cast<std::uint32_t>(wl_compositor_interface.version);
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min({version, known, 6u})));
    } else if (which == wl_shm_interface.name) {
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == wl_output_interface.name) {
        // Version 2 tells the output's scale.
        static const wl_output_listener output_listener{
            [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
               const char*, std::int32_t) {},
            [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}, OnOutputDone,
            OnOutputScale, [](void*, wl_output*, const char*) {}, [](void*, wl_output*, const char*) {}};
        Output o;
        o.name = name;
        o.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(o.output, &output_listener, self);
        self->outputs_.push_back(o);
    } else if (which == wp_fractional_scale_manager_v1_interface.name) {
        self->fractional_manager_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (which == xdg_wm_base_interface.name) {
        static const xdg_wm_base_listener wm_base_listener{OnPing};
        self->wm_base_ = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min(version, kWmBaseVersion)));
        xdg_wm_base_add_listener(self->wm_base_, &wm_base_listener, self);
        self->wm_base_version_ = version;
    } else if (which == "gtk_shell1") {
        self->gnome_shell_ = true;  // not bound: that GNOME's own protocol is offered says it is mutter
    } else if (which == zxdg_decoration_manager_v1_interface.name) {
        self->decoration_manager_ = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
    } else if (which == wp_viewporter_interface.name) {
        self->viewporter_ = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (which == wl_seat_interface.name && !self->seat_) {
        // The first seat, also when it appears after start-up.
        static const wl_seat_listener seat_listener{OnSeatCapabilities, OnSeatName};
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        self->seat_global_ = name;
        wl_seat_add_listener(self->seat_, &seat_listener, self);
    }
}

void WaylandWindow::OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandWindow*>(data);
    if (self->seat_ && name == self->seat_global_) self->ReleaseSeat();
    // A monitor unplugged: the window follows the ones left.
    auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(), [&](const Output& o) { return o.name == name; });
    if (gone != self->outputs_.end()) {
        std::erase(self->entered_, gone->output);
        wl_output_destroy(gone->output);
        self->outputs_.erase(gone);
        self->FollowScale();
    }
}

void WaylandWindow::OnOutputScale(void* data, wl_output* output, std::int32_t factor) {
    auto* self = static_cast<WaylandWindow*>(data);
    for (Output& o : self->outputs_) {
        if (o.output == output) o.scale = factor;
    }
}

void WaylandWindow::OnOutputDone(void* data, wl_output*) {
    // A scale changed takes effect once the output has sent all it changed.
    static_cast<WaylandWindow*>(data)->FollowScale();
}

void WaylandWindow::OnSurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<WaylandWindow*>(data);
    // Only the outputs the window follows tell a scale.
    if (std::none_of(self->outputs_.begin(), self->outputs_.end(), [&](const Output& o) { return o.output == output; })) {
        return;
    }
    if (std::find(self->entered_.begin(), self->entered_.end(), output) == self->entered_.end()) {
        self->entered_.push_back(output);
    }
    self->FollowScale();
}

void WaylandWindow::OnSurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<WaylandWindow*>(data);
    std::erase(self->entered_, output);
    self->FollowScale();
}

void WaylandWindow::OnPreferredBufferScale(void* data, wl_surface*, std::int32_t factor) {
    auto* self = static_cast<WaylandWindow*>(data);
    self->preferred_buffer_scale_ = factor;
    self->FollowScale();
}

void WaylandWindow::OnPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale_120) {
    auto* self = static_cast<WaylandWindow*>(data);
    self->preferred_120_ = scale_120;
    self->FollowScale();
}


void WaylandWindow::OnBufferRelease(void* data, wl_buffer* buffer) {
    auto* self = static_cast<WaylandWindow*>(data);
    for (Buffer& b : self->buffers_) {
        if (b.buffer == buffer) b.busy = false;
    }
    if (self->present_waiting_) self->Present();
}

void WaylandWindow::PressTitleButton(title_bar::Button button) {
    if (button == title_bar::Button::kClose) {
        closing_ = true;
    } else {
        xdg_toplevel_set_minimized(toplevel_);
    }
}

void WaylandWindow::OnPing(void*, xdg_wm_base* wm_base, std::uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }

void WaylandWindow::OnDecorationMode(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
    auto* self = static_cast<WaylandWindow*>(data);
    const bool own = mode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    if (own == self->own_title_bar_) return;
    // Takes effect with the configure that follows.
    self->own_title_bar_ = own;
    self->layout_changed_ = true;
    if (own) self->StartOpeningFont();
}

void WaylandWindow::OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t, std::int32_t, wl_array* states) {
    // The size is the window's own; what matters is whether it has the keyboard, to the own
    // title bar's colours, and whether the compositor shows it anywhere.
    auto* self = static_cast<WaylandWindow*>(data);
    bool activated = false, suspended = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        activated |= state[i] == XDG_TOPLEVEL_STATE_ACTIVATED;
        suspended |= state[i] == kToplevelStateSuspended;
    }
    self->suspended_ = suspended;
    self->silent_since_ms_ = NowMs();
    if (activated != self->activated_) {
        self->activated_ = activated;
        ++self->title_version_;
    }
}

void WaylandWindow::OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* self = static_cast<WaylandWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    self->configured_ = true;
    if (self->layout_changed_) {
        // The title bar went to the compositor or came to the window: buffers of the new height.
        self->DestroyBuffers();
        self->SendSize();
        self->layout_changed_ = false;
    }
    std::string err;
    if (!self->pool_memory_ && !self->MakeBuffersAtWantedScale(&err)) {
        std::fprintf(stderr, "kerrowind: %s\n", err.c_str());
        std::_Exit(1);
    }
    self->FollowScale();  // the outputs' scales, told by now
    // A configure is answered by a commit: the compositor may hold the window back until it has
    // one (sway does, up to 200 ms), so with both buffers still held the surface is committed
    // as it is. The first is answered with frame 0, which is on its way.
    if (!self->Picture1.current) return;
    if (!self->Present()) {
        wl_surface_commit(self->surface_);
        wl_display_flush(self->display_);
    }
}

void WaylandWindow::OnToplevelClose(void* data, xdg_toplevel*) {
    // The title bar's close button, or the desktop's own way to close a window: input queued
    // before it still acts, then the program ends.
    static_cast<WaylandWindow*>(data)->closing_ = true;
}


}  // namespace kerrowind
