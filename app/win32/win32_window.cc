// The main window on Win32. Everything the window procedure receives is queued and acted on
// in the pump, so input takes effect at the next pass whatever made Windows call it.
#include "app/win32/win32_window.h"

#include <algorithm>
#include <string_view>

namespace kerrowind {
namespace {

namespace pa = picture_area;

constexpr char kClassName[] = "kerrowind";
/// A fixed single border with a title bar, close and minimise: no maximise, no sizing.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif
/// The icon's resource number in kerrowind.rc.
constexpr int kIconResource = 1;

/// The system's text for the last error, on one line.
std::string LastError() {
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '.')) {
        line.pop_back();
    }
    return line.empty() ? "error " + std::to_string(code) : line;
}

HICON LoadIconSized(HINSTANCE instance, int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON,
                                         GetSystemMetrics(width_metric), GetSystemMetrics(height_metric), 0));
}

// The calls for the scale of each monitor came with Windows 10 (1607); where they are missing
// the system's DPI serves every window.
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

template <typename Call>
Call User32Call(const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

// Cloaking (a window kept but not drawn, as on another virtual desktop) came with Windows 8;
// its calls are looked up where they exist.
#ifndef EVENT_OBJECT_CLOAKED
constexpr DWORD EVENT_OBJECT_CLOAKED = 0x8017;
constexpr DWORD EVENT_OBJECT_UNCLOAKED = 0x8018;
#endif
constexpr DWORD kDwmCloaked = 14;  // DWMWA_CLOAKED
using DwmGetWindowAttributeCall = HRESULT(WINAPI*)(HWND, DWORD, void*, DWORD);

/// Whether the system has `window` cloaked now; not where it cannot tell.
bool IsCloaked(HWND window) {
    static const auto get_attribute = [] {
        const HMODULE dwm = LoadLibraryA("dwmapi.dll");
        return dwm ? reinterpret_cast<DwmGetWindowAttributeCall>(
                         reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetWindowAttribute")))
                   : nullptr;
    }();
    DWORD cloaked = 0;
    return get_attribute && get_attribute(window, kDwmCloaked, &cloaked, sizeof cloaked) == S_OK && cloaked != 0;
}

/// The system's DPI, which a window has until Windows says its monitor has another.
UINT SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

/// The DPI `window` is drawn at.
UINT WindowDpi(HWND window) {
    static const auto get_dpi_for_window = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
    const UINT dpi = get_dpi_for_window ? get_dpi_for_window(window) : 0;
    return dpi ? dpi : SystemDpi();
}

/// The window's outer size for a client area of one frame at `dpi`: the system's title bar
/// and frame at that DPI around it.
SIZE OuterSize(UINT dpi) {
    static const auto adjust_for_dpi = User32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    const double scale = ScaleForDpi(dpi);
    RECT outer{0, 0, DeviceClientWidth(scale), DeviceClientHeight(scale)};
    if (!adjust_for_dpi || !adjust_for_dpi(&outer, kStyle, FALSE, 0, dpi)) AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

}  // namespace

void ClientPainter::DrawPicture(HDC dc, const Picture& picture) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int width = scaler_.width(), height = scaler_.height();
    const std::uint32_t* pixels = picture.pixels.data();
    int source_width = picture.width, source_height = picture.height;
    if (scale() != 1) {
        scaled_.resize(static_cast<std::size_t>(width) * height);
        scaler_.Draw(picture, scaled_.data(), width);
        pixels = scaled_.data();
        source_width = width, source_height = height;
    }
    info.bmiHeader.biWidth = source_width;
    info.bmiHeader.biHeight = -source_height;  // top-down, as the pixels lie
    // The source's y counts from the DIB's bottom edge even in a top-down DIB: the top rows
    // begin (its height - rows shown) up from it.
    SetDIBitsToDevice(dc, scaler_.left(), scaler_.top(), static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                      source_height - height, 0, static_cast<UINT>(source_height), pixels, &info, DIB_RGB_COLORS);
}

void ClientPainter::PaintClientArea(HDC dc, const Picture* picture) {
    for (const pa::FilledRect& r : background_) {
        HBRUSH brush = CreateSolidBrush(RGB(r.rgb >> 16, (r.rgb >> 8) & 0xFF, r.rgb & 0xFF));
        const RECT rect{r.x, r.y, r.x + r.width, r.y + r.height};
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    if (picture) DrawPicture(dc, *picture);
}

std::unique_ptr<Win32Window> Win32Window::Open(std::string* err) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    // The system tells double-clicks by the user's own time and distance; the window keeps
    // one device context, so drawing a picture needs no GetDC.
    window_class.style = CS_DBLCLKS | CS_OWNDC;
    window_class.lpfnWndProc = Procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconSized(instance, SM_CXICON, SM_CYICON);
    window_class.hIconSm = LoadIconSized(instance, SM_CXSMICON, SM_CYSMICON);
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.lpszClassName = kClassName;
    if (!RegisterClassExA(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        *err = "cannot register the window class: " + LastError();
        return nullptr;
    }

    // The outer size that gives a client area of exactly one frame at the system's scale; a
    // window that opens on a monitor of another scale is made that one's size before it shows.
    const UINT system_dpi = SystemDpi();
    const SIZE outer = OuterSize(system_dpi);
    std::unique_ptr<Win32Window> self(new Win32Window());
    self->input_.SetPointerCalls(Win32Input::SystemPointerCalls());
    // An ANSI window: WM_CHAR carries each character's ANSI code.
    CreateWindowExA(0, kClassName, kWindowTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr,
                    nullptr, instance, self.get());
    if (!self->window_) {
        *err = "cannot create the window: " + LastError();
        return nullptr;
    }
    const UINT dpi = WindowDpi(self->window_);
    if (dpi != system_dpi) {
        const SIZE size = OuterSize(dpi);
        SetWindowPos(self->window_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    self->FollowDpi(dpi);
    self->dc_ = GetDC(self->window_);
    // The display's refresh rate; 0 and 1 mean the hardware's default, which is not told.
    if (const int hz = GetDeviceCaps(self->dc_, VREFRESH); hz > 1) self->pacer_.SetRefreshMs(1000.0 / hz);
    self->FollowAnimationSetting();
    // Cloaking is told as it happens, through the message queue, so a cloaked window can wait
    // for messages and still learn that it shows again.
    self->cloak_hook_ = SetWinEventHook(EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED, nullptr, OnCloaking,
                                        GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
    ShowWindow(self->window_, SW_SHOWDEFAULT);
    self->cloaked_ = IsCloaked(self->window_);
    // The background is on screen before frame 0 is decoded.
    UpdateWindow(self->window_);
    return self;
}

Win32Window::~Win32Window() {
    if (cloak_hook_) UnhookWinEvent(cloak_hook_);
    if (window_) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return self ? self->Handle(message, wparam, lparam) : DefWindowProcA(window, message, wparam, lparam);
}

LRESULT Win32Window::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window_, &paint);
            painter_.PaintClientArea(paint.hdc, Picture1.current);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_SETTINGCHANGE:
            // "Show animations in Windows" changed: the next pass follows it.
            if (wparam == SPI_SETCLIENTAREAANIMATION) FollowAnimationSetting();
            return DefWindowProcA(window_, message, wparam, lparam);
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT paints every pixel
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale, or the scale changed: the size Windows
            // suggests for the new DPI, and everything drawn at it.
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            FollowDpi(HIWORD(wparam));
            return 0;
        }
        case WM_CLOSE:
            // The close button, Alt+F4 or the taskbar: the program ends like a quit command,
            // after the input that came before it.
            closing_ = true;
            return 0;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lparam) != window_) input_.LostCapture();
            return 0;
        case WM_CHAR:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_XBUTTONDBLCLK:
            switch (input_.Translate(message, wparam, lparam, &pending_)) {
                case Win32Input::Capture::kTake:
                    SetCapture(window_);
                    break;
                case Win32Input::Capture::kRelease:
                    ReleaseCapture();
                    break;
                case Win32Input::Capture::kKeep:
                    break;
            }
            return message == WM_XBUTTONDOWN || message == WM_XBUTTONUP || message == WM_XBUTTONDBLCLK;
        case WM_POINTERDOWN:
        case WM_POINTERUPDATE:
        case WM_POINTERUP:
        case WM_POINTERCAPTURECHANGED: {
            // A finger or a pen: answered here, the system makes no mouse messages of it.
            POINT origin{0, 0};
            ClientToScreen(window_, &origin);
            if (input_.Pointer(message, wparam, origin, &pending_)) return 0;
            return DefWindowProcA(window_, message, wparam, lparam);
        }
        default:
            return DefWindowProcA(window_, message, wparam, lparam);
    }
}

void Win32Window::SetCurrentPicture(const Picture& picture) {
    Picture1.current = &picture;
    // Under reduced motion a new picture waits out the display's refresh since the last went,
    // so each refresh shows the next frame.
    WaitForClockDisplay(pacer_, picture);
    // A picture held back is replaced by a later pass's before the screen could show it.
    if (!pacer_.PictureGoesNow(picture, MonotonicMs())) return;
    painter_.DrawPicture(dc_, picture);
    // Wine hands what was drawn to the X server only when the program next looks at its
    // messages; a look that removes nothing does it now (on Windows it costs next to
    // nothing). It removes and dispatches no posted message, so input still waits for the
    // pump; whatever it delivers to the window procedure is only queued.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

void Win32Window::FollowAnimationSetting() {
    // Where the setting cannot be read, animations are on, as Windows has them by default.
    BOOL animations = TRUE;
    if (!SystemParametersInfoA(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) animations = TRUE;
    pacer_.SetReducedMotion(!animations);
}

void Win32Window::FollowDpi(UINT dpi) {
    const double scale = ScaleForDpi(dpi);
    if (scale == painter_.scale()) return;
    painter_ = ClientPainter(scale);
    input_.SetScale(scale);
    InvalidateRect(window_, nullptr, FALSE);
}

bool Win32Window::DispatchPending(PlaybackState& state) {
    for (const InputEvent& input : pending_) {
        if (Dispatch(state, input) == Outcome::kQuit) {
            pending_.clear();
            return false;
        }
    }
    pending_.clear();
    return !closing_;
}

void CALLBACK Win32Window::OnCloaking(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
    char class_name[sizeof kClassName + 1] = {};
    if (object != OBJID_WINDOW || !GetClassNameA(window, class_name, sizeof class_name) ||
        std::string_view(class_name) != kClassName) {
        return;
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(window, GWLP_USERDATA))) {
        self->cloaked_ = event == EVENT_OBJECT_CLOAKED;
    }
}

bool Win32Window::Unseen() { return IsIconic(window_) || cloaked_; }

void Win32Window::WaitForEvents() {
    // Sleeps until a message comes: a restore, a paint, input, or the word that the window
    // was uncloaked.
    WaitMessage();
}

bool Win32Window::TakeEvents(PlaybackState& state) {
    PumpPaceWatch pace(pacer_, state);
    if (!DispatchPending(state)) return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return false;
        TranslateMessage(&message);  // posts WM_CHAR for a key that types, read in this loop
        DispatchMessageA(&message);
        if (!DispatchPending(state)) return false;
    }
    return true;
}

}  // namespace kerrowind
