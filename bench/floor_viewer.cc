// floor_viewer: the least a viewer of our frames can do, for the benchmark to measure against.
// A bare Xlib program that decodes the first embedded frame, puts it in a 512 x 384 window,
// then decodes the other 23 (as a viewer holding all frames must) and plays them until a key
// is pressed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdio>
#include <vector>

#include "floor_decode.h"

namespace {

using kerrowind::kFrameCount;
constexpr int kWidth = 512, kHeight = 384;

}  // namespace

int main() {
    std::array<kerrowind::Bytes, kFrameCount> streams;
    if (!floor_viewer::Streams(&streams)) return 1;
    tjhandle tj = tjInitDecompress();
    std::array<std::vector<std::uint32_t>, kFrameCount> frames;
    if (!floor_viewer::Decode(tj, streams[0], &frames[0])) return 1;

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
    XStoreName(d, w, "floor");
    XSelectInput(d, w, ExposureMask | KeyPressMask);
    XMapWindow(d, w);
    GC gc = DefaultGC(d, screen);
    auto image_of = [&](std::vector<std::uint32_t>& px) {
        return XCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, 0,
                            reinterpret_cast<char*>(px.data()), kWidth, kHeight, 32, 0);
    };
    std::array<XImage*, kFrameCount> images{};
    images[0] = image_of(frames[0]);
    for (XEvent e;;) {  // the first frame as soon as the window can show it
        XNextEvent(d, &e);
        if (e.type == Expose) break;
    }
    XPutImage(d, w, gc, images[0], 0, 0, 0, 0, kWidth, kHeight);
    XFlush(d);

    for (int i = 1; i < kFrameCount; ++i) {
        if (!floor_viewer::Decode(tj, streams[i], &frames[i])) return 1;
        images[i] = image_of(frames[i]);
    }
    for (int i = 0;; i = (i + 1) % kFrameCount) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress) return 0;
        }
        XPutImage(d, w, gc, images[i], 0, 0, 0, 0, kWidth, kHeight);
        XSync(d, False);
    }
}
