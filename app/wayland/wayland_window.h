// The window layer on Wayland, for a session without X: libwayland-client and xdg-shell for the
// window, its title bar drawn by the compositor where it offers to (xdg-decoration) and by the
// window itself elsewhere, xkbcommon for the keys. Pictures go into shared-memory buffers
// (wl_shm), so nothing needs a GPU. The window is unseen while the compositor says it is suspended
// (xdg-shell 6) or, elsewhere, while it sends no frame callback for a picture much longer than
// any refresh (compositors send none for a surface they show nowhere); the pump then waits in
// the display's dispatch.
#pragma once

#include <wayland-client.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/desktop_settings.h"
#include "app/display_scale.h"
#include "app/picture_area.h"
#include "app/present_pacer.h"
#include "app/wayland/title_bar.h"
#include "app/wayland/wayland_input.h"
#include "playback/frame_loop.h"

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewporter;
struct wp_viewport;
struct wl_cursor_theme;

namespace kerrowind {

/// The scale the window draws at, from what the compositor says: its preferred fractional
/// scale (in 120ths, 0 before it has said one) where the window can be shown through a
/// viewport; else the surface's preferred buffer scale (wl_compositor 6; 0 before it has said
/// one); else the largest whole scale of `output_scales`, the outputs the window is on. The
/// compositor is another process: whatever numbers it sends, the scale is 1 to kLargestScale.
double CompositorScale(std::uint32_t preferred_120, bool viewported, std::int32_t preferred_buffer_scale,
                       const std::vector<int>& output_scales);

class WaylandWindow final : public LayerWindow {
  public:
    /// Connects to the compositor named by WAYLAND_DISPLAY, then creates and maps the window.
    /// On failure returns null and sets `err` to one line.
    static std::unique_ptr<WaylandWindow> Open(std::string* err);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void SetCurrentPicture(const Picture& picture) override;

    /// How many pictures were committed to the compositor.
    std::uint64_t pictures_presented() const { return presented_; }
    /// Commits every pass's picture, as without pacing (for measuring what pacing saves).
    void PresentEveryPass() { pacer_.PresentEveryPass(); }

  protected:
    bool TakeEvents(PlaybackState& state) override;
    bool Unseen() override;
    void WaitForEvents() override;

  private:
    /// Milliseconds on the monotonic clock: the time keys repeat by and the compositor's
    /// silence is measured in.
    static std::uint64_t NowMs();
    /// One buffer the size of the client area at the window's scale, in the shared pool.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        bool busy = false;  // the compositor holds it
        const Picture* shows = nullptr;
        std::uint64_t title_version = 0;  // the title bar drawn in it, 0 for none
    };

    /// An output (a monitor) and the scale the compositor gives it.
    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;  // its name in the registry
        int scale = 1;
    };

    explicit WaylandWindow(wl_display* display) : display_(display) {}
    bool Create(std::string* err);
    /// Where the window draws its own title bar: the window pixels and device rows it takes
    /// above the client area (none where the compositor draws it).
    int TitleHeight() const { return own_title_bar_ ? bar_.Height() : 0; }
    int TitleRows() const { return own_title_bar_ ? bar_.DeviceHeight(scaler_.scale()) : 0; }
    int BufferHeight() const { return DeviceClientHeight(scaler_.scale()) + TitleRows(); }
    /// The window's size in window pixels, as the compositor is told it.
    void SendSize();
    /// Opens the own title bar's font on a thread, unless it is open or on its way.
    /// Starts opening the title bar's font, and watching the desktop's style.
    void StartOpeningFont();
    /// Takes the desktop's style where it has told a new one: true if the bar is to be drawn again.
    bool FollowDesktopStyle();
    /// Takes the title bar's font once it is open, waiting for it with `wait`; whether it is.
    bool TakeFont(bool wait);
    /// Makes the title for the buffers' scale: in the system's font once it is open, else the
    /// one the build rasterised. Whether it changed, and the title bar must be drawn again.
    bool UpdateTitle();
    /// Draws the title bar into `b` unless it has the current one.
    void DrawTitleBar(Buffer& b);
    /// Reads what has arrived from the compositor and runs the listeners, without waiting.
    void DispatchWithoutWaiting();
    /// The same, waiting up to `timeout_ms` for the compositor to say something.
    void DispatchWaiting(int timeout_ms);
    /// Under reduced motion: waits for the compositor to have shown the last picture.
    void WaitForFrameDone();
    /// Makes the two buffers at the current scale, with the background in them.
    bool CreateBuffers(std::string* err);
    /// Takes the scale the window should have and makes the buffers at it.
    bool MakeBuffersAtWantedScale(std::string* err);
    void DestroyBuffers();
    /// The scale the window's buffers should have: the compositor's preferred one where it
    /// tells fractional scales; else the largest of the outputs the window is on, or of all
    /// outputs before it is on any (so a one-monitor desktop gets it right from the first
    /// picture).
    double WantedScale() const;
    /// Whether buffers of any size are shown at the window's size (fractional scales).
    bool Viewported() const { return viewport_ != nullptr; }
    /// Follows the outputs the window is on: new buffers at their scale, the picture shown again.
    void FollowScale();
    /// Puts the current picture (or the background alone) on screen through a buffer the
    /// compositor does not hold, and asks to be told when the compositor wants the next. With
    /// none free, the next release puts the newest picture. Whether it committed.
    bool Present();
    /// Asks to be told when the compositor wants the next picture (with the next commit),
    /// unless that is asked already.
    void AskForFrame();
    /// Lets go of the pointer or the keyboard when the seat no longer has it.
    void ReleasePointer();
    void ReleaseKeyboard();
    void ReleaseTouch();
    void ReleaseSeat();

    // Listeners.
    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void OnSeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void OnSeatName(void*, wl_seat*, const char*) {}
    static void OnOutputScale(void* data, wl_output* output, std::int32_t factor);
    static void OnOutputDone(void* data, wl_output* output);
    static void OnSurfaceEnter(void* data, wl_surface* surface, wl_output* output);
    static void OnSurfaceLeave(void* data, wl_surface* surface, wl_output* output);
    static void OnPreferredBufferScale(void* data, wl_surface* surface, std::int32_t factor);
    static void OnPreferredScale(void* data, wp_fractional_scale_v1* fractional_scale, std::uint32_t scale_120);
    static void OnBufferRelease(void* data, wl_buffer* buffer);
    static void OnFrameDone(void* data, wl_callback* callback, std::uint32_t time);
    static void OnPing(void* data, xdg_wm_base* wm_base, std::uint32_t serial);
    static void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void OnToplevelConfigure(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                                    wl_array* states);
    static void OnToplevelClose(void* data, xdg_toplevel* toplevel);
    static void OnDecorationMode(void* data, zxdg_toplevel_decoration_v1* decoration, std::uint32_t mode);
    /// The pointer at (x, y) in window pixels over the window's surface: over the title bar the
    /// window's own, elsewhere the program's.
    void PointerOver(double x, double y);

    static const wl_pointer_listener kPointerListener;
    static const wl_keyboard_listener kKeyboardListener;
    static const wl_touch_listener kTouchListener;

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seat_global_ = 0;  // the seat's name in the registry
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_touch* touch_ = nullptr;
    wl_surface* surface_ = nullptr;
    wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_v1* fractional_scale_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    std::uint32_t preferred_120_ = 0;  // the compositor's preferred scale in 120ths, once told
    std::int32_t preferred_buffer_scale_ = 0;  // the surface's preferred whole scale, once told
    xdg_wm_base* wm_base_ = nullptr;
    xdg_surface* xdg_surface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_decoration_manager_v1* decoration_manager_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    wl_cursor_theme* cursor_theme_ = nullptr;
    int cursor_scale_ = 1;  // the scale the cursor theme was loaded at
    wl_surface* cursor_surface_ = nullptr;

    std::vector<Output> outputs_;
    std::vector<wl_output*> entered_;  // the outputs the window is on
    /// The picture drawn at the buffers' scale (device pixels per window pixel), whole where
    /// the compositor tells no fractional scale.
    PictureScaler scaler_{1};
    bool buffer_scale_sent_ = false;  // the surface knows the scale of the buffers it gets

    std::array<Buffer, 2> buffers_{};
    void* pool_memory_ = nullptr;
    std::size_t pool_bytes_ = 0;
    bool configured_ = false;
    /// The title bar: the window's own where the compositor does not draw one, or until it says
    /// it does; its buffers are laid out again when that changes.
    bool own_title_bar_ = true;
    bool layout_changed_ = false;
    bool activated_ = false;  // has the keyboard: the own title bar in its caption colours
    std::future<std::unique_ptr<title_bar::TitleFont>> font_opening_;
    bool geometry_sent_ = false;  // with a picture of the window's present size
    title_bar::Style style_ = title_bar::Style::kLight;
    /// The own bar: GNOME's frames of the GNOME it runs under (a compositor with GNOME's own
    /// protocol, gtk_shell1, and xdg-shell 5 or newer is GNOME 44 or newer), its buttons as the
    /// desktop's button-layout says.
    title_bar::Bar bar_;
    int buttons_said_ = desktop_settings::kNotYet;  // the packed buttons bar_ has
    bool gnome_shell_ = false;  // the compositor offers gtk_shell1
    std::uint32_t wm_base_version_ = 0;
    std::shared_ptr<desktop_settings::Said> desktop_said_;  // what the desktop has said of its style and motion
    std::unique_ptr<title_bar::TitleFont> font_;
    bool font_opened_ = false;  // font_ is what there is (null where no font could be opened)
    title_bar::TitleText title_;
    double title_scale_ = 0;  // the scale `title_` was rasterised at
    std::uint64_t title_version_ = 1;  // changes whenever the title bar must be drawn again
    bool present_waiting_ = false;
    /// The compositor's request for the next picture is awaited here while it is on its way.
    wl_callback* frame_callback_ = nullptr;
    bool frame_shows_picture_ = false;  // it was asked for with a picture, not alone
    std::uint64_t frame_done_ms_ = 0;  // when the compositor last asked for a picture
    /// When the frame callback was asked for, or the compositor last said anything of the
    /// window since (a configure, input): how long it has been silent.
    std::uint64_t silent_since_ms_ = 0;
    bool suspended_ = false;  // the compositor shows the window nowhere (xdg-shell 6)
    PresentPacer pacer_;
    std::uint64_t presented_ = 0;
    const Picture* committed_ = nullptr;  // the picture last committed

    picture_area::PictureArea Picture1;
    bool pointer_over_window_ = false;  // over the client area rather than the title bar
    bool pointer_over_title_ = false;   // over the window's own title bar
    double title_pointer_x_ = 0, title_pointer_y_ = 0;
    std::optional<title_bar::Button> button_pressed_;  // the own bar's button held down
    int client_buttons_held_ = 0;  // buttons pressed in the client area and not yet released
    /// A finger that landed on the own title bar: on a button it presses it where it lifts over
    /// it; elsewhere the compositor moves the window with it.
    struct TitleTouch {
        std::int32_t id;
        std::optional<title_bar::Button> button;
        double x, y;  // where it is, in window pixels from the bar's top-left
    };
    /// Does what the own bar's `button` does: closes the window, or asks the compositor to
    /// minimise it.
    void PressTitleButton(title_bar::Button button);
    std::optional<TitleTouch> title_touch_;
    bool closing_ = false;
    WaylandInput input_;
    std::vector<InputEvent> pending_;
};

}  // namespace kerrowind
