#!/usr/bin/python3
"""web_bench: the web build in Debian's headless Chromium, served from 127.0.0.1: time from
navigation to frame 0 on the canvas, the .wasm's size, the page's memory (wasm memory and JS
heap), passes and pictures a second at the starting pace, the browser's paints a second, and a
key's effect on the canvas. Each figure from several fresh tabs; medians with min to max.

Usage: web_bench.py WEB_DIR FRAME_PATCHES_TOOL [RUNS]
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
import browser as cdp  # noqa: E402

PAINTS = """new Promise((done) => {
  let paints = 0; const start = performance.now();
  const count = () => { ++paints; if (performance.now() - start < 2000) requestAnimationFrame(count);
                        else done(paints * 1000 / (performance.now() - start)); };
  requestAnimationFrame(count);
})"""


def cell(values, unit, digits=1):
    if not values:
        return "-"
    return f"{statistics.median(values):.{digits}f} {unit} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def main():
    web_dir, patches_tool = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    patches = cdp.frame_patches(patches_tool)
    browser = cdp.Browser(web_dir)
    frame0, memory, passes, passes_k0, puts, paints, keys = [], [], [], [], [], [], []
    try:
        for _ in range(runs):
            browser.new_page()
            browser.call("Page.bringToFront")
            # Frame 0: looked for from the moment the page is asked for.
            start = time.perf_counter()
            browser.post("Page.navigate", url=f"http://127.0.0.1:{browser.port}/")
            while time.perf_counter() - start < 10:
                if patches.get(browser.eval(cdp.FRAME_NOW), -1) >= 0:
                    frame0.append((time.perf_counter() - start) * 1000)
                    break
                time.sleep(0.001)
            time.sleep(1.0)  # playing at the starting pace
            heap = browser.call("Runtime.getHeapUsage")["usedSize"]
            wasm = browser.eval("Module.kerrowind.wasmBytes()")
            memory.append((heap + wasm) / 1e6)
            before = browser.eval("[Module.kerrowind.pumps, Module.kerrowind.puts, performance.now()]")
            time.sleep(2.0)
            after = browser.eval("[Module.kerrowind.pumps, Module.kerrowind.puts, performance.now()]")
            seconds = (after[2] - before[2]) / 1000
            passes.append((after[0] - before[0]) / seconds)
            puts.append((after[1] - before[1]) / seconds)
            paints.append(browser.eval(PAINTS))
            # With no delay (the pointer on the inside's top-left corner: k = 0), what is left of
            # a pass is its own work and the yield to the browser.
            left, top = browser.eval("(() => { const r = document.getElementById('picture')"
                                     ".getBoundingClientRect(); return [r.left, r.top]; })()")
            browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=left + 2, y=top + 2)
            time.sleep(0.3)
            before = browser.eval("[Module.kerrowind.pumps, performance.now()]")
            time.sleep(1.0)
            after = browser.eval("[Module.kerrowind.pumps, performance.now()]")
            passes_k0.append((after[0] - before[0]) * 1000 / (after[1] - before[1]))
            browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=left + 2000, y=top + 1000)
            # A key's effect: stop, then step, timed from the key to the new frame on the canvas.
            browser.call("Input.dispatchKeyEvent", type="keyDown", key=" ", code="Space", text=" ",
                         windowsVirtualKeyCode=32)
            time.sleep(0.5)
            shown = browser.eval(cdp.FRAME_NOW)
            start = time.perf_counter()
            browser.post("Input.dispatchKeyEvent", type="keyDown", key="*", text="*", windowsVirtualKeyCode=106)
            while time.perf_counter() - start < 2:
                if browser.eval(cdp.FRAME_NOW) != shown:
                    keys.append((time.perf_counter() - start) * 1000)
                    break
    finally:
        browser.close()
    wasm_bytes = os.path.getsize(os.path.join(web_dir, "kerrowind.wasm"))
    paint_ms = 1000 / statistics.median(paints) if paints else 0
    verdict = lambda ok: "met" if ok else "MISSED"  # noqa: E731
    print(f"\nThe web build in headless Chromium, {runs} fresh tabs, served from 127.0.0.1; medians (min-max)\n")
    print("| figure | measured | budget |\n|---|---|---|")
    print(f"| navigation to frame 0 on the canvas | {cell(frame0, 'ms')} | <= 250 ms: "
          f"{verdict(frame0 and statistics.median(frame0) <= 250)} |")
    print(f"| kerrowind.wasm | {wasm_bytes / 1e6:.2f} MB | <= 0.7 MB: {verdict(wasm_bytes <= 0.7e6)} |")
    print(f"| page memory (wasm memory + JS heap) | {cell(memory, 'MB')} | <= 48 MB: "
          f"{verdict(memory and statistics.median(memory) <= 48)} |")
    print(f"| passes a second at the starting pace | {cell(passes, '', 0)} | >= 10,000: "
          f"{verdict(passes and statistics.median(passes) >= 10000)} |")
    print(f"| passes a second with no delay (k = 0) | {cell(passes_k0, '', 0)} | - |")
    print(f"| pictures put on the canvas a second | {cell(puts, '', 0)} | - |")
    print(f"| the browser's paints a second | {cell(paints, '', 1)} | - |")
    print(f"| step key to the new frame on the canvas | {cell(keys, 'ms')} | within two paints "
          f"({2 * paint_ms:.1f} ms): {verdict(keys and statistics.median(keys) <= 2 * paint_ms)} |")


if __name__ == "__main__":
    main()
