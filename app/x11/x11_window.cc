// The main window on Xlib. Start-up sends everything without waiting for the server but once
// (the atoms), so the window is on its way to the screen while frame 0 is decoded.
#include "app/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "app/display_scale.h"
#include "app/window_icon.h"

namespace kerrowind {
namespace {

namespace pa = picture_area;

constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// X reports errors to one handler per process. While shared memory is being attached, errors
// mean the display cannot share memory with us; a focus request can fail harmlessly when the
// window stops being viewable before the server handles it. Anything else goes to Xlib's
// handler, which reports it and ends the program.
XErrorHandler previous_handler = nullptr;
bool trapping = false;
bool trapped = false;

int OnXError(Display* display, XErrorEvent* error) {
    if (trapping) {
        trapped = true;
        return 0;
    }
    if (error->request_code == X_SetInputFocus) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

/// A visual whose pixels are the frames' 0x00RRGGBB words, so nothing is ever converted.
bool IsFramesVisual(const Visual* visual, int depth) {
    return depth == 24 && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

/// The dots per inch the desktop asks programs to draw at (the Xft.dpi resource that GNOME, KDE
/// and most X desktops set for their scale), or 0 when it asks none.
double DesktopDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (!resources) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        dpi = std::strtod(value.addr, nullptr);
    }
    if (database) XrmDestroyDatabase(database);
    return dpi;
}

}  // namespace

std::unique_ptr<X11Window> X11Window::Open(std::string* err) {
    const char* setting = std::getenv(kScaleSetting);
    const double set_scale = ScaleSettingValue(setting);
    if (set_scale < 0) {
        *err = std::string(kScaleSetting) + "=" + setting + " names no scale (it takes a number from 1 to 3, such as 1.5)";
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const std::string name = XDisplayName(nullptr);
        *err = "cannot open the X display " + (name.empty() ? std::string("(DISPLAY is not set)") : name);
        return nullptr;
    }
    if (!previous_handler) previous_handler = XSetErrorHandler(OnXError);
    const double scale = set_scale > 0 ? set_scale : ScaleForDpi(DesktopDpi(display));
    std::unique_ptr<X11Window> self(new X11Window(display, scale));
    if (!self->Create(err)) return nullptr;
    return self;
}

bool X11Window::Create(std::string* err) {
    const int screen = DefaultScreen(display_);
    const Window root = RootWindow(display_, screen);
    visual_ = DefaultVisual(display_, screen);
    depth_ = DefaultDepth(display_, screen);
    if (!IsFramesVisual(visual_, depth_)) {
        XVisualInfo info;
        if (!XMatchVisualInfo(display_, screen, 24, TrueColor, &info) || !IsFramesVisual(info.visual, 24)) {
            *err = "the X display has no 24-bit true-colour visual to show the frames in";
            return false;
        }
        visual_ = info.visual;
        depth_ = 24;
        colormap_ = XCreateColormap(display_, root, visual_, AllocNone);
    }

    XSetWindowAttributes attributes{};
    // The server fills anything exposed with the face colour before the program repaints it.
    attributes.background_pixel = pa::kFace;
    attributes.border_pixel = 0;
    attributes.colormap = colormap_ ? colormap_ : DefaultColormap(display_, screen);
    // Mapping, visibility and WM_STATE tell whether anybody can see the window.
    attributes.event_mask = ExposureMask | KeyPressMask | PointerMotionMask | ButtonPressMask |
                            ButtonReleaseMask | EnterWindowMask | StructureNotifyMask | VisibilityChangeMask |
                            PropertyChangeMask;
    // At the origin without a position hint: the window manager places it as it places any
    // new window.
    window_ = XCreateWindow(display_, root, 0, 0, DeviceClientWidth(scaler_.scale()), DeviceClientHeight(scaler_.scale()), 0, depth_,
                            InputOutput, visual_, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask,
                            &attributes);
    SetProperties();
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
    XMapWindow(display_, window_);
    // Seen at once where no window manager stands between; otherwise the first exposure
    // paints it again.
    PaintBackground();
    // Likewise the keyboard: a bare X server hands it to no window by itself, and keys typed
    // as soon as the window shows must reach it. Under a window manager the window is not
    // viewable yet and the request fails harmlessly; the first exposure asks again.
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XFlush(display_);
    return true;
}

void X11Window::SetProperties() {
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                           "_NET_WM_ICON", "_NET_WM_PID", "WM_STATE"};
    Atom atoms[std::size(names)];
    XInternAtoms(display_, const_cast<char**>(names), std::size(names), False, atoms);
    wm_protocols_ = atoms[0];
    wm_delete_window_ = atoms[1];
    wm_state_ = atoms[6];
    const Atom net_wm_name = atoms[2], utf8_string = atoms[3], net_wm_icon = atoms[4], net_wm_pid = atoms[5];

    XStoreName(display_, window_, kWindowTitle);
    XChangeProperty(display_, window_, net_wm_name, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kWindowTitle), std::strlen(kWindowTitle));

    // Not resizable: the client size is both the least and the most the window may have.
    XSizeHints size{};
    size.flags = PMinSize | PMaxSize;
    size.min_width = size.max_width = DeviceClientWidth(scaler_.scale());
    size.min_height = size.max_height = DeviceClientHeight(scaler_.scale());
    XSetWMNormalHints(display_, window_, &size);

    // The picture area takes every key, so the window manager is asked to give it focus.
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display_, window_, &hints);

    char name[] = "kerrowind";
    XClassHint class_hint{name, name};
    XSetClassHint(display_, window_, &class_hint);

    // The close button asks rather than kills, and ends the program like a quit command.
    XChangeProperty(display_, window_, wm_protocols_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&wm_delete_window_), 1);

    const long pid = getpid();
    XChangeProperty(display_, window_, net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(display_, window_, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host), std::strlen(host));
    }

    // The icon as width, height, then ARGB pixels, one to a long as the format-32 convention has it.
    const auto rgba = WindowIconPixels();
    std::vector<unsigned long> icon{kWindowIconSize, kWindowIconSize};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        icon.push_back(static_cast<unsigned long>(rgba[i + 3]) << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    }
    XChangeProperty(display_, window_, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
}

X11Window::~X11Window() {
    EndSharedMemory();
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
}

void X11Window::PaintBackground() {
    for (const pa::FilledRect& r : background_) {
        XSetForeground(display_, gc_, r.rgb);
        XFillRectangle(display_, window_, gc_, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    }
}

void X11Window::SetCurrentPicture(const Picture& picture) {
    // Frame 0 goes before any memory is shared; setting that up would only delay it.
    if (Picture1.current && !shared_memory_tried_) {
        StartSharedMemory();
        AskRefreshRate();
        SelectTouch();
        desktop_said_ = desktop_settings::Watch();
    }
    Picture1.current = &picture;
    // Under reduced motion a new picture waits out the display's refresh since the last went,
    // so each refresh shows the next frame; the X server tells no more of what it has shown.
    WaitForClockDisplay(pacer_, picture);
    // A picture held back is replaced by a later pass's before the screen could have shown it.
    if (pacer_.PictureGoesNow(picture, MonotonicMs())) Draw(picture);
}

void X11Window::SelectTouch() {
    // Touches asked for as touches reach this window as touches, so a finger's drag is no press
    // and release, as it is when the server makes pointer events of it. The server still moves
    // the pointer to a finger, so the pointer comes by XInput 2 too, where the moves it makes
    // of a touch are marked. Round trips to the server, so not before frame 0 is on screen.
    int opcode = 0, event_base = 0, error_base = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode, &event_base, &error_base)) return;
    int major = 2, minor = 2;
    if (XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XISetMask(bits, XI_Motion);
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_Enter);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display_, window_, &mask, 1);
    xinput_opcode_ = opcode;
}

void X11Window::AskRefreshRate() {
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(display_, &event_base, &error_base)) return;
    if (XRRScreenConfiguration* config = XRRGetScreenInfo(display_, window_)) {
        const short rate = XRRConfigCurrentRate(config);
        if (rate > 0) pacer_.SetRefreshMs(1000.0 / rate);
        XRRFreeScreenConfigInfo(config);
    }
}

void X11Window::Draw(const Picture& picture) {
    // At the inside's top-left, clipped to what the window shows of the inside; at a larger
    // scale every picture pixel a square block, or smoothly resampled at a fractional one.
    const int width = scaler_.width(), height = scaler_.height();
    if (shared_) {
        scaler_.Draw(picture, reinterpret_cast<std::uint32_t*>(shared_->data), shared_->bytes_per_line / 4);
        XShmPutImage(display_, window_, gc_, shared_, 0, 0, scaler_.left(), scaler_.top(),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
    } else {
        // Frame 0, and every picture where no memory is shared, goes a band of rows at a time
        // through one small buffer, at every scale: the whole picture in one request made Xlib
        // copy its rows into a scratch buffer of the picture's size (0.2 MB more held for good),
        // and a whole enlarged frame 0 made it 20 ms later at 2 (fresh memory is slow to come
        // by). A band is whole picture rows at a whole scale.
        const int band_rows = 16 * std::max(1, static_cast<int>(scaler_.scale()));
        enlarged_.resize(static_cast<std::size_t>(width) * band_rows);
        for (int row = 0; row < height; row += band_rows) {
            const int rows = std::min(band_rows, height - row);
            scaler_.Draw(picture, enlarged_.data(), width, row, rows);
            PutImage(enlarged_.data(), width, rows, row);
        }
    }
    // The picture is on screen before the delay is counted, and the shared image is free to
    // be written again.
    XSync(display_, False);
    ++presented_;
}

void X11Window::PutImage(std::uint32_t* pixels, int width, int height, int y) {
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(pixels);
    image.byte_order = kNativeByteOrder;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = kNativeByteOrder;
    image.bitmap_pad = 32;
    image.depth = depth_;
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = visual_->red_mask;
    image.green_mask = visual_->green_mask;
    image.blue_mask = visual_->blue_mask;
    XInitImage(&image);
    XPutImage(display_, window_, gc_, &image, 0, 0, scaler_.left(), scaler_.top() + y,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void X11Window::StartSharedMemory() {
    shared_memory_tried_ = true;
    if (!XShmQueryExtension(display_)) return;
    XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                                    &segment_, static_cast<unsigned>(scaler_.width()),
                                    static_cast<unsigned>(scaler_.height()));
    if (!image) return;
    auto give_up = [&] {
        image->data = nullptr;
        XDestroyImage(image);
        segment_ = {};
    };
    if (image->bits_per_pixel != 32 || image->byte_order != kNativeByteOrder) return give_up();
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                            IPC_CREAT | 0600);
    if (segment_.shmid < 0) return give_up();
    segment_.shmaddr = image->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    const bool mapped = segment_.shmaddr != reinterpret_cast<char*>(-1);
    if (mapped) {
        segment_.readOnly = True;
        XSync(display_, False);
        trapping = true;
        trapped = false;
        XShmAttach(display_, &segment_);
        XSync(display_, False);
        trapping = false;
    }
    // Marked for removal now, so it goes with the last of the two attachments even if this
    // process is killed.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!mapped || trapped) {  // a remote display, or one that refuses: plain XPutImage
        if (mapped) shmdt(segment_.shmaddr);
        return give_up();
    }
    shared_ = image;
}

void X11Window::EndSharedMemory() {
    if (!shared_) return;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shared_->data = nullptr;
    XDestroyImage(shared_);
    shmdt(segment_.shmaddr);
    shared_ = nullptr;
}

bool X11Window::TakeEvents(PlaybackState& state) {
    PumpPaceWatch pace(pacer_, state);
    if (desktop_said_) pacer_.SetReducedMotion(desktop_said_->ReducedMotion());
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        pending_.clear();
        switch (event.type) {
            case Expose:
                if (event.xexpose.count > 0) break;  // repaint once, at the last of a series
                PaintBackground();
                if (Picture1.current) Draw(*Picture1.current);
                // Take the keyboard once the window surely can have it (see Create); under a
                // window manager this is what a new window gets anyway.
                if (!focus_asked_) {
                    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                    focus_asked_ = true;
                }
                break;
            case ClientMessage:
                if (event.xclient.message_type == wm_protocols_ &&
                    static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_window_) {
                    return false;
                }
                break;
            case MapNotify:
                mapped_ = true;
                break;
            case UnmapNotify:
                mapped_ = false;
                break;
            case VisibilityNotify:
                obscured_ = event.xvisibility.state == VisibilityFullyObscured;
                break;
            case PropertyNotify:
                if (event.xproperty.atom == wm_state_) iconic_ = ReadIconic();
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&event.xmapping);
                break;
            case KeyPress: {
                char text[32];
                KeySym keysym;
                const int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
                X11Input::Typed({text, static_cast<std::size_t>(std::max(length, 0))}, &pending_);
                break;
            }
            case GenericEvent:
                if (event.xcookie.extension == xinput_opcode_ && XGetEventData(display_, &event.xcookie)) {
                    input_.TranslateXI(*static_cast<const XIEvent*>(event.xcookie.data), &pending_);
                    XFreeEventData(display_, &event.xcookie);
                }
                break;
            default:
                input_.Translate(event, &pending_);
                break;
        }
        for (const InputEvent& input : pending_) {
            if (Dispatch(state, input) == Outcome::kQuit) return false;
        }
    }
    return true;
}

void X11Window::WaitForEvents() {
    // Sends what is buffered and sleeps until the server has an event for the window.
    XEvent next;
    XPeekEvent(display_, &next);
}

bool X11Window::ReadIconic() {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(display_, window_, wm_state_, 0, 2, False, wm_state_, &type, &format, &count, &left,
                           &data) == Success &&
        data) {
        // WM_STATE: the state, then the icon window.
        iconic = format == 32 && count >= 1 && *reinterpret_cast<const long*>(data) == IconicState;
        XFree(data);
    }
    return iconic;
}

}  // namespace kerrowind
