// The main window in a web page. The page (app/web/index.html) holds the canvas and loads the
// program; everything the browser does is reached through the small JavaScript functions here.
#include "app/web/web_window.h"

#include <emscripten.h>

#include <algorithm>

namespace kerrowind {
namespace {

namespace pa = picture_area;

/// Queued positions count 1/256 of a CSS pixel: finer than any screen's device pixels.
constexpr int kPositionSteps = 256;

// Takes the canvas, sets the title, and takes over the input the page has queued since it
// showed: [kind, x, y, value] entries (see WebInput), positions in the canvas's own pixels
// with their fractions. Returns 0 when the page has no canvas for the picture area or takes no
// input for it.
EM_JS(int, kerrowind_web_open, (const char* title), {
    const canvas = document.getElementById('picture');
    const context = canvas && canvas.getContext('2d', {alpha: false});
    const input = window.kerrowindInput;
    if (!context || !input) return 0;
    // The document's title folds runs of spaces; the page's own title bar keeps them. The page
    // comes with both: they are written only where they differ, so the title bar's text is not
    // painted anew (the largest thing the page paints, the moment it is painted is the page's).
    const text = UTF8ToString(title);
    if (document.title !== text) document.title = text;
    const bar = document.getElementById('title');
    if (bar && bar.textContent !== text) bar.textContent = text;
    const queue = input.queue, listeners = input.listeners;
    // The browser asks for a picture at each of its paints. `interval`: the display's, the
    // shortest seen between two of the browser's frames (a 60 Hz display's until one shorter is
    // seen); `askedAt`, `lastFrame`: when the frame awaited was asked for, when the last came.
    const display = {asks: true, askedAt: 0, lastFrame: 0, interval: 1000 / 60};
    const channel = new MessageChannel();
    // For whoever measures the page: passes, pictures, rests while hidden, turns given back by a
    // timer (see kerrowind_web_yield), and when the program's window got its
    // first fill and its first picture, and the browser frames that first showed each, and its
    // second picture (milliseconds since navigation); and how much input the page had queued
    // before it.
    const k = Module.kerrowind = {canvas, context, queue, listeners, display, channel, resume: null, pumps: 0, puts: 0,
                        rests: 0, timerTurns: 0,
                        timeline: {filled: 0, firstPut: 0, filledShown: 0, firstPutShown: 0, running: 0},
                        queuedBeforeStart: queue.length, pending: [],
                        wasmBytes: () => HEAPU8.length};
    // Puts the pictures the program gave since the last frame into the canvas, in turn (the
    // last is what the frame shows).
    k.draw = () => {
        const pending = k.pending;
        k.pending = [];
        for (const p of pending) {
            const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, p.pixels, p.width * p.height * 4), p.width, p.height);
            context.putImageData(image, p.x, p.y, 0, 0, p.shownWidth, p.shownHeight);
            if (!k.puts) {
                k.timeline.firstPut = performance.now();
                requestAnimationFrame((shown) => { k.timeline.firstPutShown = shown; });
            } else if (k.puts === 1) {
                k.timeline.running = performance.now();  // the second picture: the animation runs
                if (Module.onRunning) Module.onRunning();
            }
            ++k.puts;
        }
    };
    // The program's turn comes back. Paused (the page is about to load a new build), the
    // program stays where it is.
    k.resumeProgram = () => {
        if (k.paused) return;
        const r = k.resume;
        k.resume = null;
        r();
    };
    channel.port1.onmessage = k.resumeProgram;
    // A frame of the browser's has come: the picture asked for goes in.
    k.frame = (time) => {
        if (display.lastFrame) display.interval = Math.min(display.interval, time - display.lastFrame);
        display.lastFrame = time;
        k.draw();
        display.asks = true;
        if (k.frameWaiter) k.frameWaiter();
    };
    // Whether the person asked their browser (or their system, through it) for reduced
    // motion: the list follows the setting as it changes.
    k.reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
    return 1;
});

EM_JS(void, kerrowind_web_fill, (int x, int y, int width, int height, int rgb), {
    const k = Module.kerrowind;
    if (!k.timeline.filled) {
        k.timeline.filled = performance.now();
        requestAnimationFrame((frame) => { k.timeline.filledShown = frame; });
    }
    k.context.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
    k.context.fillRect(x, y, width, height);
});

// Gives the canvas `width` x `height` pixels from wasm memory for the picture area's inside,
// clipped to what the window shows of it. They go in at the browser's next frame, in its frame
// callback, after any given before them: WebKitGTK's web process corrupts its heap, in a minute
// or two, when a canvas takes pictures between its frames while the page keeps its thread busy,
// as the running program does. The first goes in at once: frame 0 with the window's fill,
// before the program runs. A page hidden meanwhile draws them when it shows again, at its first
// frame. The pixels are a loaded frame's, which stay where they are.
EM_JS(void, kerrowind_web_put, (const void* pixels, int width, int height, int x, int y, int shown_width, int shown_height), {
    const k = Module.kerrowind;
    const display = k.display;
    // Between two frames the program gives a picture at a refresh or at a slow pass, so a few
    // at most; were frames to stop, the newest would take the last place.
    if (k.pending.length === 8) k.pending.pop();
    k.pending.push({pixels, width, height, x, y, shownWidth: shown_width, shownHeight: shown_height});
    // The display asking means no frame callback is awaited yet.
    if (display.asks) {
        requestAnimationFrame(k.frame);
        display.askedAt = performance.now();
    }
    display.asks = false;
    if (!k.puts) k.draw();
});

// Whether the browser has drawn the last picture at a frame. A page that paints seldom (a busy
// machine's) keeps the picture the display asked for last, which is the next it shows.
EM_JS(int, kerrowind_web_display_asks, (), {
    return Module.kerrowind.display.asks ? 1 : 0;
});

// Whether the person asked for reduced motion.
EM_JS(int, kerrowind_web_reduced_motion, (), {
    return Module.kerrowind.reducedMotion.matches ? 1 : 0;
});

// Gives the browser the page's thread until its next frame has drawn the picture given last. A
// page that stops painting (hidden meanwhile) is waited for no longer than a quarter second:
// the pump then finds it hidden and rests.
EM_ASYNC_JS(void, kerrowind_web_wait_for_display, (), {
    const k = Module.kerrowind;
    if (k.display.asks) return;
    await new Promise((resolve) => {
        const done = () => {
            clearTimeout(timer);
            k.frameWaiter = null;
            resolve();
        };
        const timer = setTimeout(done, 250);
        k.frameWaiter = done;
    });
});

// Whether nobody can see the page: a background tab, a minimised browser, a phone's app switcher.
EM_JS(int, kerrowind_web_hidden, (), {
    return document.visibilityState === 'hidden' ? 1 : 0;
});

// Gives the browser the page's thread until the page shows again; input queued meanwhile is
// read when the program's turn comes back.
EM_ASYNC_JS(void, kerrowind_web_wait_until_shown, (), {
    const k = Module.kerrowind;
    ++k.rests;  // how often the program rested, for whoever measures the page
    await new Promise((resolve) => {
        const shown = () => {
            if (document.visibilityState === 'hidden') return;
            document.removeEventListener('visibilitychange', shown);
            resolve();
        };
        document.addEventListener('visibilitychange', shown);
        shown();
    });
});

// Lets the browser run: its tasks, its paint, the input listeners. A message to itself comes
// back after them, far sooner than a timer would. But a browser may put its paint off for as
// long as such messages keep coming (Firefox then painted 13 times a second): once the frame
// awaited is a display interval late, the turn comes back by a timer instead, after which every
// browser here paints. Where frames come on time, every turn is a message.
EM_ASYNC_JS(void, kerrowind_web_yield, (), {
    const k = Module.kerrowind;
    const display = k.display;
    ++k.pumps;  // how many passes ran, for whoever measures the page
    await new Promise((resolve) => {
        k.resume = resolve;
        if (!display.asks && performance.now() - display.askedAt > display.interval) {
            ++k.timerTurns;  // for whoever measures the page
            setTimeout(k.resumeProgram, 0);
        } else {
            k.channel.port2.postMessage(0);
        }
    });
});

// The next queued input entry into `entry` (5 ints: a touch's id last, 0 for the rest), its
// position in steps of 1/`steps` of a pixel; 0 when there is none.
EM_JS(int, kerrowind_web_next, (int* entry, int steps), {
    const next = Module.kerrowind.queue.shift();
    if (!next) return 0;
    HEAP32[entry >> 2] = next[0];
    HEAP32[(entry >> 2) + 1] = Math.round(next[1] * steps);
    HEAP32[(entry >> 2) + 2] = Math.round(next[2] * steps);
    HEAP32[(entry >> 2) + 3] = next[3];
    HEAP32[(entry >> 2) + 4] = next[4] | 0;
    return 1;
});

// Lets the browser run its other tasks once, reading no input: the program's start is cut in
// three tasks (instantiating it, then the window with frame 0, then frame 1 and its pump), so
// that none holds the page long. Most of their time goes to compiling the program's functions
// as each is first called.
EM_ASYNC_JS(void, kerrowind_web_breathe, (), {
    await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});

// The program has ended: nothing listens any more, and the page says so.
EM_JS(void, kerrowind_web_ended, (), {
    const k = Module.kerrowind;
    k.draw();  // the last picture, while its frame is still loaded
    for (const l of k.listeners) l[0].removeEventListener(l[1], l[2]);
    k.queue.length = 0;
    if (Module.onProgramEnded) Module.onProgramEnded();
});

}  // namespace

std::unique_ptr<WebWindow> WebWindow::Open(std::string* err) {
    kerrowind_web_breathe();
    if (!kerrowind_web_open(kWindowTitle)) {
        *err = "the page has no canvas for the picture area, or takes no input for it";
        return nullptr;
    }
    for (const pa::FilledRect& r : pa::kBackground) {
        kerrowind_web_fill(r.x, r.y, r.width, r.height, static_cast<int>(r.rgb));
    }
    return std::unique_ptr<WebWindow>(new WebWindow());
}

void WebWindow::SetCurrentPicture(const Picture& picture) {
    Picture1.current = &picture;
    // Under reduced motion a new picture waits for the browser to have drawn the last.
    if (pacer_.WaitsForDisplay(picture) && shown_any_) kerrowind_web_wait_for_display();
    if (!pacer_.PictureGoesNow(picture, MonotonicMs(), kerrowind_web_display_asks() != 0)) return;
    kerrowind_web_put(picture.pixels.data(), picture.width, picture.height, pa::kInsideLeft, pa::kInsideTop,
                      std::min(picture.width, pa::kVisibleInsideWidth), std::min(picture.height, pa::kVisibleInsideHeight));
    // Frame 0 goes with the window's fill: the browser's next frame shows them together.
    if (!shown_any_) {
        shown_any_ = true;
        kerrowind_web_breathe();
    }
}

bool WebWindow::Unseen() { return kerrowind_web_hidden() != 0; }

void WebWindow::WaitForEvents() { kerrowind_web_wait_until_shown(); }

bool WebWindow::TakeEvents(PlaybackState& state) {
    PumpPaceWatch pace(pacer_, state);
    kerrowind_web_yield();
    pacer_.SetReducedMotion(kerrowind_web_reduced_motion() != 0);
    int entry[5];
    while (kerrowind_web_next(entry, kPositionSteps)) {
        pending_.clear();
        input_.Translate(entry[0], entry[1] / double{kPositionSteps}, entry[2] / double{kPositionSteps}, entry[3],
                         &pending_, entry[4]);
        for (const InputEvent& input : pending_) {
            if (Dispatch(state, input) == Outcome::kQuit) {
                kerrowind_web_ended();
                return false;
            }
        }
    }
    return true;
}

}  // namespace kerrowind
