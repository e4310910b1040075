// Window messages to program input.
#include "app/win32/win32_input.h"

namespace kerrowind {
namespace {

constexpr WPARAM kAnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;

/// The client position a mouse message carries, in device pixels, signed: left of or above
/// the window while the pointer is captured gives negative values.
int DeviceX(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
int DeviceY(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

}  // namespace

Win32Input::PointerCalls Win32Input::SystemPointerCalls() {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    PointerCalls calls;
    calls.get_type = reinterpret_cast<decltype(calls.get_type)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetPointerType")));
    calls.get_info = reinterpret_cast<decltype(calls.get_info)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetPointerInfo")));
    return calls;
}

bool Win32Input::Pointer(UINT message, WPARAM wparam, POINT client_origin, std::vector<InputEvent>* out) {
    if (message == WM_POINTERCAPTURECHANGED) {
        // Another window took the finger: it clicks nothing.
        touch_.Cancel();
        return false;
    }
    if (!calls_.get_type || !calls_.get_info) return false;
    const UINT32 id = GET_POINTERID_WPARAM(wparam);
    POINTER_INPUT_TYPE type{};
    if (!calls_.get_type(id, &type) || (type != PT_TOUCH && type != PT_PEN)) return false;
    POINTER_INFO info{};
    if (!calls_.get_info(id, &info)) return false;
    const bool contact = info.pointerFlags & POINTER_FLAG_INCONTACT;
    // A pen above the screen points as a mouse does: the system's moves.
    if (message == WM_POINTERUPDATE && !contact) return false;
    const double x = (info.ptPixelLocation.x - client_origin.x) / scale_;
    const double y = (info.ptPixelLocation.y - client_origin.y) / scale_;
    const auto touch_id = static_cast<std::int32_t>(id);
    switch (message) {
        case WM_POINTERDOWN:
            touch_.Down(touch_id, info.dwTime ? info.dwTime : static_cast<std::uint32_t>(GetMessageTime()), x, y, out);
            return true;
        case WM_POINTERUPDATE:
            touch_.Motion(touch_id, x, y, out);
            return true;
        case WM_POINTERUP:
            if (info.pointerFlags & POINTER_FLAG_CANCELED) {
                touch_.Cancel();
            } else {
                touch_.Motion(touch_id, x, y, out);
                touch_.Up(touch_id, out);
            }
            return true;
        default:
            return false;
    }
}

double Win32Input::X(LPARAM lparam) const { return DeviceX(lparam) / scale_; }
double Win32Input::Y(LPARAM lparam) const { return DeviceY(lparam) / scale_; }

Win32Input::Capture Win32Input::Translate(UINT message, WPARAM wparam, LPARAM lparam,
                                          std::vector<InputEvent>* out) {
    switch (message) {
        case WM_CHAR:
            AppendCharacter(static_cast<std::uint32_t>(wparam), out);
            return Capture::kKeep;
        case WM_MOUSEMOVE:
            pointer_.Moved(X(lparam), Y(lparam), captured_, out);
            return Capture::kKeep;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            pointer_.LeftPressedBySystem(X(lparam), Y(lparam), message == WM_LBUTTONDBLCLK, out);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
            break;
        case WM_LBUTTONUP:
            pointer_.LeftReleased(X(lparam), Y(lparam), out);
            [[fallthrough]];
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_XBUTTONUP:
            // wparam tells the buttons still held after this one came up.
            if (captured_ && !(wparam & kAnyButton)) {
                captured_ = false;
                return Capture::kRelease;
            }
            return Capture::kKeep;
        default:
            return Capture::kKeep;
    }
    // A press: the window keeps the pointer until the last button comes up.
    if (captured_) return Capture::kKeep;
    captured_ = true;
    return Capture::kTake;
}

}  // namespace kerrowind
