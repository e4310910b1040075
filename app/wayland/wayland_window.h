// The window layer on Wayland, for a session without X: libwayland-client for the window,
// libdecor for its title bar (drawn by the compositor where it can, by a libdecor plugin
// where it cannot), xkbcommon for the keys. Pictures go into shared-memory buffers (wl_shm),
// so nothing needs a GPU.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/display_scale.h"
#include "app/picture_area.h"
#include "app/present_pacer.h"
#include "app/wayland/wayland_input.h"
#include "playback/frame_loop.h"

struct libdecor;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewporter;
struct wp_viewport;
struct libdecor_frame;
struct libdecor_configuration;
struct wl_cursor_theme;

namespace kerrowind {

class WaylandWindow final : public ViewerWindow {
  public:
    /// Connects to the compositor named by WAYLAND_DISPLAY, then creates and maps the window.
    /// On failure returns null and sets `err` to one line.
    static std::unique_ptr<WaylandWindow> Open(std::string* err);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void SetCurrentPicture(const Picture& picture) override;
    bool PumpEvents(PlaybackState& state) override;

    /// How many pictures were committed to the compositor.
    std::uint64_t pictures_presented() const { return presented_; }
    /// Commits every pass's picture, as without pacing (for measuring what pacing saves).
    void PresentEveryPass() { pacer_.PresentEveryPass(); }

  private:
    /// One buffer the size of the client area at the window's scale, in the shared pool.
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        bool busy = false;  // the compositor holds it
        const Picture* shows = nullptr;
    };

    /// An output (a monitor) and the scale the compositor gives it.
    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;  // its name in the registry
        int scale = 1;
    };

    explicit WaylandWindow(wl_display* display) : display_(display) {}
    bool Create(std::string* err);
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
    /// none free, the next release puts the newest picture.
    void Present();
    /// Lets go of the pointer or the keyboard when the seat no longer has it.
    void ReleasePointer();
    void ReleaseKeyboard();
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
    static void OnPreferredScale(void* data, wp_fractional_scale_v1* fractional_scale, std::uint32_t scale_120);
    static void OnBufferRelease(void* data, wl_buffer* buffer);
    static void OnFrameDone(void* data, wl_callback* callback, std::uint32_t time);
    static void OnConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void OnClose(libdecor_frame* frame, void* data);
    static void OnCommit(libdecor_frame* frame, void* data);
    static void OnDismissPopup(libdecor_frame*, const char*, void*) {}

    static const wl_pointer_listener kPointerListener;
    static const wl_keyboard_listener kKeyboardListener;

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seat_global_ = 0;  // the seat's name in the registry
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_surface* surface_ = nullptr;
    wp_fractional_scale_manager_v1* fractional_manager_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_v1* fractional_scale_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    double preferred_scale_ = 0;  // the compositor's, once told
    libdecor* decor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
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
    bool titled_ = false;  // the title is set after frame 0
    bool present_waiting_ = false;
    /// The compositor's request for the next picture is awaited here while it is on its way.
    wl_callback* frame_callback_ = nullptr;
    PresentPacer pacer_;
    std::uint64_t presented_ = 0;

    picture_area::PictureArea Picture1;
    bool pointer_over_window_ = false;  // over our surface rather than the title bar's
    bool closing_ = false;
    WaylandInput input_;
    std::vector<InputEvent> pending_;
};

}  // namespace kerrowind
