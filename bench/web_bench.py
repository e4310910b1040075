#!/usr/bin/python3
"""web_bench: the web build in Debian's headless Chromium, served from 127.0.0.1: time from
navigation to frame 0 on the canvas, and the page's own timeline of it (its first paint, the
program's window filled, frame 0 put on the canvas); the .wasm's size, the page's memory (wasm
memory and JS heap), passes and pictures a second at the starting pace (beside the native
count's own rate), the browser's paints a second, and a key's effect on the canvas. Each figure
from several fresh tabs; medians with min to max. Then a first visit in a browser that has never
seen the page (the bytes the server sends, the service worker's keeping included), and frame 0
with the network off against with it on, the page served by its kept copy. With --against, an
earlier build's page is served beside this one and their navigations to frame 0 alternate,
fresh tab by fresh tab. Then the page's longest main-thread task from navigation to 3 s after
frame 0 (a DevTools trace), at normal speed and with the CPU slowed 4 x; and with --lighthouse,
Lighthouse's four categories on a phone (its own mobile emulation) and on a desktop, three runs
each, medians.

Usage: web_bench.py WEB_DIR FRAME_PATCHES_TOOL [--runs N] [--native-bench MICRO_BENCH]
                    [--against EARLIER_WEB_DIR] [--lighthouse LIGHTHOUSE]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
import browser as cdp  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
import web_server  # noqa: E402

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


# The page's own clock, in milliseconds since navigation: its first paint, the program's window
# filled, frame 0 put on the canvas, and the browser frames that first showed the two.
TIMELINE = """(() => {
  const paint = performance.getEntriesByType('paint').find((p) => p.name === 'first-paint');
  const t = Module.kerrowind.timeline;
  return [paint ? paint.startTime : 0, t.filled, t.firstPut, t.filledShown, t.firstPutShown];
})()"""


def navigate_to_frame0(browser, patches, path, offline=None):
    """A fresh tab navigated to `path` (with the network off when `offline`, on when it is
    False, both through DevTools' network emulation): milliseconds from asking for the page to
    frame 0 on the canvas, looked for from the moment the page is asked for; None if it never
    shows."""
    browser.new_page()
    browser.call("Page.bringToFront")
    if offline is not None:
        # Off and on alike through DevTools' network domain, which costs the tab time of its
        # own (7 ms here when only the offline tabs had it): only the network differs.
        browser.call("Network.enable")
        browser.call("Network.emulateNetworkConditions", offline=offline, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
    start = time.perf_counter()
    browser.post("Page.navigate", url=f"http://127.0.0.1:{browser.port}{path}")
    while time.perf_counter() - start < 10:
        if patches.get(browser.eval(cdp.FRAME_NOW), -1) >= 0:
            return (time.perf_counter() - start) * 1000
        time.sleep(0.001)
    return None


CountingServer = web_server.Server  # counts the bytes it sends, compressed as a host should send them


def longest_task(browser, patches, slowdown):
    """A fresh tab's longest main-thread task, in milliseconds, from navigation to 3 s after frame
    0 on the canvas, with the CPU slowed `slowdown` times; None if frame 0 never shows."""
    browser.new_page()
    browser.call("Page.bringToFront")
    browser.call("Emulation.setCPUThrottlingRate", rate=slowdown)
    browser.call("Tracing.start", categories="toplevel,devtools.timeline", transferMode="ReportEvents")
    browser.call("Page.navigate", url=f"http://127.0.0.1:{browser.port}/new/")
    deadline = time.time() + 30
    while time.time() < deadline and patches.get(browser.eval(cdp.FRAME_NOW), -1) < 0:
        time.sleep(0.02)
    shown = time.time() < deadline
    time.sleep(3)
    browser.call("Tracing.end")
    events = []
    while True:
        message = browser.wait_event_of(("Tracing.dataCollected", "Tracing.tracingComplete"), 60)
        if message["method"] == "Tracing.tracingComplete":
            break
        events.extend(message["params"]["value"])
    browser.call("Emulation.setCPUThrottlingRate", rate=1)
    if not shown:
        return None
    # The page's renderer's main thread: the one that ran the page's script.
    main_threads = {(e["pid"], e["tid"]) for e in events
                    if e.get("ph") == "M" and e.get("name") == "thread_name" and e["args"].get("name") == "CrRendererMain"}
    scripted = {(e["pid"], e["tid"]) for e in events if e.get("name") in ("EvaluateScript", "v8.compile", "FunctionCall")}
    threads = (main_threads & scripted) or main_threads
    tasks = [e["dur"] / 1000 for e in events if e.get("ph") == "X" and e.get("name") in ("RunTask", "ThreadControllerImpl::RunTask")
             and (e["pid"], e["tid"]) in threads]
    return max(tasks) if tasks else None


LIGHTHOUSE_CATEGORIES = ("performance", "accessibility", "best-practices", "seo")


def lighthouse_scores(lighthouse, url, desktop):
    """Lighthouse's four category scores (0 to 100) for `url`, on a phone or a desktop; None when it
    failed."""
    command = [lighthouse, url, "--output=json", "--output-path=stdout", "--quiet",
               "--only-categories=" + ",".join(LIGHTHOUSE_CATEGORIES),
               "--chrome-flags=--headless=new --no-sandbox --disable-gpu"]
    if desktop:
        command.append("--preset=desktop")
    run = subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, CHROME_PATH="/usr/bin/chromium"),
                         timeout=300)
    try:
        report = json.loads(run.stdout)
        return {c: round(report["categories"][c]["score"] * 100) for c in LIGHTHOUSE_CATEGORIES}
    except (ValueError, KeyError, TypeError):
        sys.stderr.write(f"web_bench: lighthouse failed: {run.stderr[-500:]}\n")
        return None


def lighthouse_table(lighthouse, web_dir):
    """Three Lighthouse runs per form factor against the page served from 127.0.0.1, alternated;
    the median of each category, and the verdicts."""
    server = CountingServer(web_dir)
    url = f"http://127.0.0.1:{server.port}/"
    scores = {False: [], True: []}
    try:
        for _ in range(3):
            for desktop in (False, True):
                result = lighthouse_scores(lighthouse, url, desktop)
                if result:
                    scores[desktop].append(result)
    finally:
        server.close()
    print("\nLighthouse 12.2.3 against the page served from 127.0.0.1, 3 runs per form factor, medians (each run's)\n")
    print("| form factor | " + " | ".join(LIGHTHOUSE_CATEGORIES) + " | budget |")
    print("|---|" + "---|" * len(LIGHTHOUSE_CATEGORIES) + "---|")
    for desktop, name in ((False, "phone (mobile emulation, CPU 4 x slower)"), (True, "desktop")):
        runs = scores[desktop]
        medians = {c: statistics.median(r[c] for r in runs) if runs else None for c in LIGHTHOUSE_CATEGORIES}
        cells = [f"{medians[c]:.0f} ({', '.join(str(r[c]) for r in runs)})" if runs else "-"
                 for c in LIGHTHOUSE_CATEGORIES]
        # A phone's performance is scored under a simulated slow network and processor: 95 is
        # the page at its floor there; every other score, and the desktop's, is 100.
        wanted = {c: 95 if not desktop and c == "performance" else 100 for c in LIGHTHOUSE_CATEGORIES}
        met = bool(runs) and all(medians[c] >= wanted[c] for c in LIGHTHOUSE_CATEGORIES)
        budget = "100 in all four" if desktop else "performance >= 95, the others 100"
        print(f"| {name} | " + " | ".join(cells) + f" | {budget}: {'met' if met else 'MISSED'} |")


def first_visit_and_offline(web_dir, patches, runs):
    """The bytes a first visit costs, the service worker keeping every file included; then frame 0
    with the network off and on, alternated, each in a fresh tab served by the kept copy."""
    server = CountingServer(web_dir)
    browser = cdp.Browser(web_dir)
    browser.port = server.port
    offline, online = [], []
    try:
        if navigate_to_frame0(browser, patches, "/") is None:
            return None, offline, online
        files = browser.eval("""new Promise((done) => {
            const look = () => navigator.serviceWorker.ready
              .then(() => caches.keys()).then((keys) => keys.length ? caches.open(keys[0]).then((c) => c.keys()) : [])
              .then((kept) => kept.length >= 8 ? done(kept.length) : setTimeout(look, 50));
            look(); })""")
        transfer = server.sent if files else None
        for _ in range(runs):
            for network in (False, True):
                ms = navigate_to_frame0(browser, patches, "/", offline=not network)
                if ms is not None:
                    (online if network else offline).append(ms)
        return transfer, offline, online
    finally:
        browser.close()
        server.close()


# A phone's first visit as Lighthouse models it: its slow 4G (150 ms round trips, 1.6 Mbit/s
# down, 750 kbit/s up) and a CPU 4 x slower than this machine's.
PHONE_LATENCY_MS = 150
PHONE_DOWN_BITS = 1.6e6
PHONE_UP_BITS = 0.75e6

# The bare page the first picture is measured against: the same frame_00.jpg fetched and drawn
# into a 512 x 384 canvas, nothing else.
BARE_PAGE = """<!doctype html><html lang="en"><head><meta charset="utf-8"><title>bare</title></head><body>
<canvas id="picture" width="512" height="384"></canvas><script>
const frame0 = new Image();
frame0.onload = () => {
  document.getElementById('picture').getContext('2d').drawImage(frame0, 0, 0);
  window.bareDrawn = performance.now();
};
frame0.src = 'frame_00.jpg';
</script></body></html>"""

# Milliseconds from navigation to the first picture in the canvas, and to the program's second
# (the animation running), as the page and the program note them; 0 until they come.
PHONE_TIMES = """(async () => {
  if (window.bareDrawn) return [window.bareDrawn, 0];
  const t = typeof Module === 'object' && Module.kerrowind ? Module.kerrowind.timeline : {};
  // The page's own frame 0 painted (the image it carries, by its element timing), where the
  // browser tells it.
  const painted = await new Promise((resolve) => {
    if (!window.PerformanceObserver || !PerformanceObserver.supportedEntryTypes.includes('element')) return resolve(0);
    const observer = new PerformanceObserver((list) => {
      const entry = list.getEntries().find((e) => e.identifier === 'first-picture');
      if (entry) { observer.disconnect(); resolve(entry.renderTime || entry.loadTime); }
    });
    observer.observe({type: 'element', buffered: true});
    setTimeout(() => { observer.disconnect(); resolve(0); }, 20);
  });
  const first = [window.kerrowindFirstPicture, t.firstPut, painted].filter((x) => x > 0);
  // The last byte of what the start needs: the page, the program's script and its module.
  const ends = performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource')
    .filter((e) => /kerrowind\.(js|wasm)$/.test(e.name))).map((e) => e.responseEnd);
  return [first.length ? Math.min(...first) : 0, t.running || 0, ends.length >= 3 ? Math.max(...ends) : 0];
})()"""


def phone_visit(browser, url, private=True, until_running=True):
    """One visit to `url` over the phone's network with its CPU, in a browser that has never seen
    the page (`private`) or in the current one (a return visit): milliseconds to the first picture
    and to the animation running, and the last byte the start needed (None for what did not come
    within 60 s)."""
    if private:
        browser.new_page(private=True)
    browser.call("Page.bringToFront")
    browser.call("Network.enable")
    browser.call("Network.emulateNetworkConditions", offline=False, latency=PHONE_LATENCY_MS,
                 downloadThroughput=PHONE_DOWN_BITS / 8, uploadThroughput=PHONE_UP_BITS / 8)
    browser.call("Emulation.setCPUThrottlingRate", rate=4)
    browser.call("Page.navigate", url=url)
    first = running = last_byte = None
    deadline = time.time() + 60
    while time.time() < deadline and (first is None or (until_running and running is None)):
        time.sleep(0.2)
        try:
            now = browser.eval(PHONE_TIMES)
        except RuntimeError:  # between documents
            continue
        if now and now[0]:
            first = now[0]
        if now and now[1]:
            running = now[1]
            last_byte = now[2] or None
    browser.call("Emulation.setCPUThrottlingRate", rate=1)
    return first, running, last_byte


def phone_first_visits(web_dir, runs):
    """First visits over a phone's network, the page and the bare page alternated, each in a
    browser context of its own; then return visits to the page (its service worker serving it).
    Medians of the first picture, the animation running, the bare page's picture and the return
    visit's picture, the bytes the start needs compressed (page, script, module), and the time from
    their last byte to the animation running."""
    root = tempfile.mkdtemp(prefix="kerrowind-web-phone-")
    os.symlink(os.path.abspath(web_dir), os.path.join(root, "page"))
    os.mkdir(os.path.join(root, "bare"))
    with open(os.path.join(root, "bare", "index.html"), "w") as f:
        f.write(BARE_PAGE)
    frames = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "frames")
    shutil.copy(os.path.join(frames, "frame_00.jpg"), os.path.join(root, "bare"))
    server = web_server.Server(root)
    browser = cdp.Browser(root)
    base = f"http://127.0.0.1:{server.port}"
    first, running, bare, again, after = [], [], [], [], []
    try:
        for _ in range(runs):
            shown, ran, last_byte = phone_visit(browser, f"{base}/page/")
            if shown is not None:
                first.append(shown)
            if ran is not None:
                running.append(ran)
                if last_byte is not None:
                    after.append(ran - last_byte)
            # The same context again, once its service worker keeps the page: a return visit.
            if browser.eval("navigator.serviceWorker.ready.then(() => caches.keys()).then((k) => k.length)"):
                time.sleep(0.5)
                shown, _, _ = phone_visit(browser, f"{base}/page/", private=False, until_running=False)
                if shown is not None:
                    again.append(shown)
            shown, _, _ = phone_visit(browser, f"{base}/bare/", until_running=False)
            if shown is not None:
                bare.append(shown)
    finally:
        browser.close()
        server.close()
        shutil.rmtree(root)
    needed = sum(os.path.getsize(os.path.join(web_dir, f + ".gz")) for f in ("index.html", "kerrowind.js", "kerrowind.wasm"))
    return first, running, bare, again, needed, after


def native_passes(micro_bench):
    """Passes a second the count at the starting pace alone allows natively (the delay's
    micro-benchmark at k = 1,000,000), or None."""
    if not micro_bench:
        return None
    out = subprocess.run([micro_bench, "--benchmark_filter=BM_FrameDelay/1000000$", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    run = json.loads(out)["benchmarks"][0]
    return 1e6 / run["real_time"] if run["time_unit"] == "us" else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("web_dir")
    parser.add_argument("patches_tool")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--native-bench")
    parser.add_argument("--against")
    parser.add_argument("--lighthouse")
    args = parser.parse_args()
    runs = args.runs
    patches = cdp.frame_patches(args.patches_tool)
    # Both builds' folders under one served root.
    root = tempfile.mkdtemp(prefix="kerrowind-web-bench-")
    os.symlink(os.path.abspath(args.web_dir), os.path.join(root, "new"))
    if args.against:
        os.symlink(os.path.abspath(args.against), os.path.join(root, "earlier"))
    browser = cdp.Browser(root)
    frame0, first_paint, filled, put, same_frame, memory, passes, passes_k0, puts, paints, keys = (
        [] for _ in range(11))
    against = {"earlier": [], "new": []}
    tasks = {1: [], 4: []}
    try:
        for _ in range(runs):
            ms = navigate_to_frame0(browser, patches, "/new/")
            if ms is None:
                continue
            frame0.append(ms)
            time.sleep(1.0)  # playing at the starting pace
            paint_at, filled_at, put_at, filled_shown, put_shown = browser.eval(TIMELINE)
            first_paint.append(paint_at)
            filled.append(filled_at)
            put.append(put_at - filled_at)
            same_frame.append(filled_shown == put_shown)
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
        for _ in range(runs):
            for slowdown in tasks:
                ms = longest_task(browser, patches, slowdown)
                if ms is not None:
                    tasks[slowdown].append(ms)
        if args.against:
            for _ in range(runs):
                for name in ("earlier", "new"):
                    ms = navigate_to_frame0(browser, patches, f"/{name}/")
                    if ms is not None:
                        against[name].append(ms)
    finally:
        browser.close()
        shutil.rmtree(root)
    transfer, offline, online = first_visit_and_offline(args.web_dir, patches, runs)
    native = native_passes(args.native_bench)
    wasm_bytes = os.path.getsize(os.path.join(args.web_dir, "kerrowind.wasm"))
    paint_ms = 1000 / statistics.median(paints) if paints else 0
    verdict = lambda ok: "met" if ok else "MISSED"  # noqa: E731
    print(f"\nThe web build in headless Chromium, {runs} fresh tabs, served from 127.0.0.1; medians (min-max)\n")
    print("| figure | measured | budget |\n|---|---|---|")
    print(f"| navigation to frame 0 on the canvas | {cell(frame0, 'ms')} | <= 250 ms: "
          f"{verdict(frame0 and statistics.median(frame0) <= 250)} |")
    print(f"| the page's first paint, after navigation | {cell(first_paint, 'ms')} | - |")
    print(f"| the program's window (its first fill), after navigation | {cell(filled, 'ms')} | - |")
    print(f"| frame 0 put on the canvas, after the window | {cell(put, 'ms')} | <= 30 ms: "
          f"{verdict(put and statistics.median(put) <= 30)} |")
    print(f"| tabs whose first browser frame with the window already showed frame 0 | "
          f"{sum(same_frame)} of {len(same_frame)} | - |")
    if args.against:
        ratio = statistics.median(against["new"]) / statistics.median(against["earlier"])
        print(f"| navigation to frame 0, the earlier build ({args.against}), alternated | "
              f"{cell(against['earlier'], 'ms')} | - |")
        print(f"| navigation to frame 0, this build, alternated | {cell(against['new'], 'ms')} | "
              f"<= 0.6 x the earlier: {ratio:.2f} x, {verdict(ratio <= 0.6)} |")
    print(f"| kerrowind.wasm | {wasm_bytes / 1e6:.2f} MB | <= 0.7 MB: {verdict(wasm_bytes <= 0.7e6)} |")
    if transfer is None:
        print("| a first visit, bytes sent, the kept copy included | not measured: the page was not kept | "
              "<= 0.8 MB: MISSED |")
    else:
        print(f"| a first visit, bytes sent, the kept copy included | {transfer / 1e6:.2f} MB | <= 0.8 MB: "
              f"{verdict(transfer <= 0.8e6)} |")
    print(f"| navigation to frame 0, network on, from the kept copy | {cell(online, 'ms')} | - |")
    print(f"| navigation to frame 0, network off, alternated | {cell(offline, 'ms')} | <= the figure with it on: "
          f"{verdict(offline and online and statistics.median(offline) <= statistics.median(online))} |")
    print(f"| page memory (wasm memory + JS heap) | {cell(memory, 'MB')} | <= 48 MB: "
          f"{verdict(memory and statistics.median(memory) <= 48)} |")
    # The count takes longer in wasm than natively, so this follows the native figure, not a budget.
    native_cell = f"{native:.0f} natively for the count alone" if native else "-"
    print(f"| passes a second at the starting pace | {cell(passes, '', 0)} | - ({native_cell}) |")
    print(f"| passes a second with no delay (k = 0) | {cell(passes_k0, '', 0)} | - |")
    print(f"| pictures put on the canvas a second | {cell(puts, '', 0)} | - |")
    print(f"| the browser's paints a second | {cell(paints, '', 1)} | - |")
    print(f"| step key to the new frame on the canvas | {cell(keys, 'ms')} | within two paints "
          f"({2 * paint_ms:.1f} ms): {verdict(keys and statistics.median(keys) <= 2 * paint_ms)} |")
    print(f"| longest main-thread task, navigation to 3 s after frame 0 | {cell(tasks[1], 'ms')} | <= 50 ms: "
          f"{verdict(tasks[1] and max(tasks[1]) <= 50)} (every tab) |")
    print(f"| the same with the CPU slowed 4 x | {cell(tasks[4], 'ms')} | - |")
    phone_table(args.web_dir, runs)
    if args.lighthouse:
        lighthouse_table(args.lighthouse, args.web_dir)


def phone_table(web_dir, runs):
    first, running, bare, again, needed, after = phone_first_visits(web_dir, runs)
    byte_floor = needed * 8 / PHONE_DOWN_BITS * 1000 + 3 * PHONE_LATENCY_MS
    bare_floor = statistics.median(bare) if bare else None
    verdict = lambda ok: "met" if ok else "MISSED"  # noqa: E731

    def against(values, floor, name, most):
        if not values or not floor:
            return f"<= {most} x {name}: MISSED (not measured)"
        ratio = statistics.median(values) / floor
        return f"<= {most} x {name}: {ratio:.2f} x, {verdict(ratio <= most)}"
    print(f"\nA phone's first visit: slow 4G ({PHONE_LATENCY_MS} ms round trips, {PHONE_DOWN_BITS / 1e6:.1f} Mbit/s "
          f"down), the CPU slowed 4 x, a browser context that has never seen the page; {runs} visits, the page and "
          "the bare page alternated; medians (min-max), from navigation\n")
    print("| figure | measured | budget |\n|---|---|---|")
    print(f"| the bare page's frame 0 (frame_00.jpg fetched, drawn into a canvas) | {cell(bare, 'ms')} | the floor |")
    print(f"| the page's first picture in the canvas | {cell(first, 'ms')} | {against(first, bare_floor, 'the bare page', 1.0)} |")
    print(f"| the byte floor: page, script and module, gzip -9, {needed / 1024:.0f} KiB, at "
          f"{PHONE_DOWN_BITS / 1e6:.1f} Mbit/s, plus 3 round trips | {byte_floor:.0f} ms | - |")
    print(f"| the animation running (the program's second picture) | {cell(running, 'ms')} | "
          f"{against(running, byte_floor, 'the byte floor', 1.1)} |")
    print(f"| from the last byte of the page, script and module to the animation running | {cell(after, 'ms')} | - |")
    print(f"| a return visit's first picture (its service worker serving the page) | {cell(again, 'ms')} | "
          f"{against(again, bare_floor, 'the bare page', 0.4)} |")


if __name__ == "__main__":
    main()
