#!/usr/bin/python3
"""End-to-end tests of the web build, judged from the canvas's pixels: the page, its canvas, the
animation, keys, the pointer's pace, scrub mode, touch, both quits, a first visit and the
installed page, in Debian's headless Chromium (through its DevTools protocol), and most of them
again in Firefox ESR and WebKitGTK (through their WebDriver); the phone and tablet cases need
Chromium's device emulation.

Usage: web_e2e_test.py WEB_DIR FRAME_PATCHES_TOOL [TEST...]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import browser as cdp

TITLE = "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit"
WEB_DIR = None
PATCHES = {}  # the hash of each frame's patch -> frame number
FLASH = []  # FLASH[a][b]: the share of the worst field that flashes when frame b follows frame a
# How far (levels of a colour channel) a browser's own JPEG decoder may round frame 0 away from
# the program's.
JPEG_ROUNDING = 2


def engine_wanted(name):
    """Whether the engines the run names (KERROWIND_WEB_ENGINES, comma-separated; all three
    unless set) include `name`."""
    return name in os.environ.get("KERROWIND_WEB_ENGINES", "chromium,firefox,webkit").split(",")


def also_in(*engines):
    """A class's cases run again in each of `engines` (Firefox ESR through its WebDriver BiDi,
    WebKitGTK through WebKitWebDriver), as FirefoxX and WebKitX beside Chromium's X, each
    skipped unless the run names its engine."""
    def add(cls):
        for engine in engines:
            name = {"firefox": "Firefox", "webkit": "WebKit"}[engine] + cls.__name__
            engine_class = type(name, (cls,), {"engine": engine, "__module__": cls.__module__})
            globals()[name] = unittest.skipUnless(engine_wanted(engine), f"{engine} is not among KERROWIND_WEB_ENGINES")(
                engine_class)
        return cls
    return add


class PageTest(unittest.TestCase):
    """One browser for a class's tests, a fresh tab for each, and how a test reads and drives
    the page. `engine` names the browser: Chromium unless a class says otherwise."""
    engine = "chromium"

    @classmethod
    def setUpClass(cls):
        cls.browser = cdp.ENGINES[cls.engine](WEB_DIR)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def tearDown(self):
        # Under the host's strict policy, anything the browser refused is a failure of the page.
        reports = policy_reports()
        self.assertEqual(reports, "", f"the browser refused what the page did under the host's policy: {reports}")

    def start(self, device=None):
        self.browser.open(device)
        # The operator's tests begin once the animation plays: frame 0 shows while the frames
        # load, and what is typed then is overwritten by the start values, as a person could
        # hardly type so soon.
        # A page that plays is seen playing twice, the same document both times: a first visit
        # in a fresh browser has now and then shown a new document a moment after the first had
        # begun to play (in CI, Chromium and Firefox alike), so one look is not enough.
        deadline = time.time() + cdp.PATIENCE
        documents = set()
        shown = -1
        while time.time() < deadline:
            first, origin = self.browser.eval(f"[{cdp.FRAME_NOW}, performance.timeOrigin]")
            documents.add(origin)
            if PATCHES.get(first, -1) > 0:
                time.sleep(0.05)
                again, still = self.browser.eval(f"[{cdp.FRAME_NOW}, performance.timeOrigin]")
                documents.add(still)
                shown = PATCHES.get(again, -1)
                if shown > 0 and still == origin:
                    break
            time.sleep(0.02)
        if len(documents) > 1:
            print(f"\n{self.engine}: the page was replaced by a new document while it started "
                  f"({len(documents)} documents seen)", file=sys.stderr)
        if shown <= 0:
            # What the page has come to, twice a second apart: whether it is stuck or only slow.
            looks = []
            for _ in range(2):
                looks.append(self.browser.eval(
                    "[document.getElementById('status').textContent, Module.kerrowind.pumps, Module.kerrowind.puts, "
                    "Module.kerrowind.rests, Module.kerrowind.timerTurns, Module.kerrowind.queuedBeforeStart, "
                    "Module.kerrowind.queue.length, !!(navigator.serviceWorker && navigator.serviceWorker.controller), "
                    "!document.getElementById('update').hidden, !!Module.kerrowind.paused, document.readyState, "
                    "document.visibilityState, Math.round(performance.now()), "
                    "JSON.stringify(Module.kerrowind.timeline)]"))
                time.sleep(1)
            self.fail(f"the animation does not play: frame {shown} shows (status, passes, pictures, rests while "
                      "hidden, turns by a timer, input queued before the program and now, served by a worker, the "
                      "new-version line shown, paused, state, visibility, ms since the page was asked for, its "
                      f"timeline): {looks}")
        self.box = self.browser.eval("(() => { const r = document.getElementById('picture')"
                                     ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        self.left, self.top = self.box[0], self.box[1]

    # What the page shows.
    def frame(self):
        return PATCHES.get(self.browser.eval(cdp.FRAME_NOW), -1)

    def pixel(self, x, y):
        r, g, b, _ = self.browser.eval(
            f"Array.from(document.getElementById('picture').getContext('2d').getImageData({x}, {y}, 1, 1).data)")
        return r << 16 | g << 8 | b

    def watch(self, seconds, action=None, action_after=None):
        """The frames seen in turn over `seconds`, and how many had been seen when `action` ran."""
        frames, times, before = [], [], 0
        start = time.time()
        acted = action is None
        while time.time() - start < seconds:
            if not acted and time.time() - start >= action_after:
                before = len(frames)
                action()
                acted = True
            f = self.frame()
            if f >= 0 and (not frames or frames[-1] != f):
                frames.append(f)
                times.append(time.time() - start)
        return frames, times, before

    def still(self):
        """The frame once the picture has come to rest: the same in four looks 0.1 s apart (at
        a quick pace two looks can meet the same frame by chance)."""
        seen = [self.frame()]
        for _ in range(100):
            time.sleep(0.1)
            seen.append(self.frame())
            if len(seen) >= 4 and len(set(seen[-4:])) == 1:
                return seen[-1]
        self.fail("the picture never came to rest")

    def keeps_changing(self):
        seen = {self.frame()}
        for _ in range(200):
            time.sleep(0.025)
            seen.add(self.frame())
            if len(seen) >= 4:
                return True
        return False

    def ended(self):
        return "ended" in self.browser.eval("document.getElementById('status').textContent")

    # The operator.
    def key(self, key, wait=True):
        """Types `key`; with `wait` false, goes on without waiting until the page has it."""
        self.browser.key(key, wait)

    def mouse(self, kind, x, y, buttons=0, clicks=0):
        """A mouse event at client position (x, y) of the picture area's canvas."""
        self.browser.mouse(kind, self.left + x, self.top + y, buttons, clicks)

    def click(self, x, y, clicks=1):
        self.mouse("mousePressed", x, y, 1, clicks)
        self.mouse("mouseReleased", x, y, 0, clicks)

    def drag_pace_to(self, x, y):
        """Presses over the picture, drags to client (x, y) and lets go there: no click."""
        self.mouse("mouseMoved", 250, 100)
        self.mouse("mousePressed", 250, 100, 1, 1)
        self.mouse("mouseMoved", x, y, 1)
        self.mouse("mouseReleased", x, y, 0, 1)
        time.sleep(0.4)

    def touch(self, kind, x, y):
        self.browser.touch(kind, self.left + x, self.top + y)

    def tap(self, x, y):
        self.touch("touchStart", x, y)
        self.touch("touchEnd", x, y)

    def record_puts(self):
        """Records, from now on, the frame of every picture the program puts on the canvas, and
        the time of the browser frame that put it in."""
        self.browser.eval("""(() => { const k = Module.kerrowind; window.puts = []; window.putFrames = [];
            if (k.recording) return; k.recording = true;
            const put = k.context.putImageData.bind(k.context);
            k.context.putImageData = (...args) => {
              put(...args); window.puts.push(%s); window.putFrames.push(document.timeline.currentTime); }; })()"""
                          % cdp.FRAME_NOW)

    def puts(self):
        return [PATCHES.get(h, -1) for h in self.browser.eval("window.puts")]

    # At slow paces the pictures are read from the page as it puts them rather than by looks at
    # it: a look waits for the page's turn, which a long pass holds, and may come before or
    # after the browser's frame that shows the last pass's picture.
    def put_frames(self):
        """The browser frames (ms) the recorded pictures went in at."""
        return self.browser.eval("window.putFrames")

    def puts_around(self, action, before, after):
        """The frames put on the canvas from `before` seconds before `action` until `after`
        seconds after it, and how many had been put when it ran."""
        self.record_puts()
        time.sleep(before)
        count = len(self.puts())
        action()
        time.sleep(after)
        return self.puts(), count

    def shown_pictures(self, seconds):
        """The frames the page showed in turn over `seconds`: of the pictures put in at each
        browser frame, the last, which is what that frame showed."""
        self.record_puts()
        time.sleep(seconds)
        frames, at = self.puts(), self.put_frames()
        shown = []
        for i, frame in enumerate(frames):
            if i + 1 < len(frames) and at[i + 1] == at[i]:
                continue  # painted over in the same browser frame
            if frame >= 0 and (not shown or shown[-1] != frame):
                shown.append(frame)
        return shown

    def assert_motion(self, reduced, switched=False):
        """Under reduced motion every picture shown is the next frame and no field flashes past
        the general flash threshold; without, the quick pace shows as jumps. Where the setting
        was `switched` just before, the pictures shown are judged once they first move as they
        should (within 20 s): the moment of the change itself is not judged."""
        def judged(frames):
            pairs = list(zip(frames[1:], frames[2:]))  # a run's first move may be two frames
            return [steps([a, b])[0] for a, b in pairs], max([FLASH[a][b] for a, b in pairs], default=0)
        if switched:
            for _ in range(40):
                moves, _ = judged(self.shown_pictures(0.5))
                if len(moves) >= 5 and (max(map(abs, moves)) <= 1) == reduced:
                    break
            else:
                self.fail("the pictures did not follow the changed setting")
        moves, flashing = judged(self.shown_pictures(3.0))
        print(f"\n{self.engine}, reduced motion {'asked for' if reduced else 'not asked for'}: {len(moves)} pictures, "
              f"at most {max(map(abs, moves), default=0)} frames apart, worst field {flashing:.3f} flashing",
              file=sys.stderr)
        self.assertGreaterEqual(len(moves), 20, f"too few pictures shown: {moves}")
        if reduced:
            self.assertLessEqual(max(map(abs, moves)), 1, f"successive pictures jumped: {moves}")
            self.assertLessEqual(flashing, 0.25, moves)
        else:
            self.assertGreaterEqual(max(map(abs, moves)), 2, f"the quick pace showed no jumps: {moves}")

    def assert_ended(self):
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and not self.ended():
            time.sleep(0.02)
        self.assertTrue(self.ended(), "the page should say the program has ended")
        # Nothing runs any more: the picture stays, and keys do nothing.
        shown = self.frame()
        self.key("+")
        time.sleep(0.3)
        self.assertEqual(self.frame(), shown)


@also_in("firefox", "webkit")
class WebViewerTest(PageTest):
    def setUp(self):
        self.start()

    def test_page_shows_the_titled_picture_area_and_animates(self):
        self.assertEqual(self.browser.eval("document.getElementById('title').textContent"), TITLE)
        # A document title keeps no runs of spaces: the browser folds them.
        self.assertEqual(self.browser.eval("document.title"), " ".join(TITLE.split()))
        size = self.browser.eval("(() => { const r = document.getElementById('picture')"
                                 ".getBoundingClientRect(); return [r.width, r.height]; })()")
        self.assertEqual(size, [512, 384])
        self.assertEqual(self.pixel(0, 0), 0x808080)      # outer border, top-left
        self.assertEqual(self.pixel(1, 1), 0x404040)      # inner border
        self.assertEqual(self.pixel(511, 100), 0xFFFFFF)  # outer border, right
        self.assertEqual(self.pixel(510, 100), 0xD4D0C8)  # inner border, right
        self.assertTrue(self.keeps_changing())
        self.assertTrue(self.browser.eval("document.activeElement.id === 'picture'"), "the page takes focus")

    def test_pictures_go_into_the_canvas_only_in_the_browsers_frame_callbacks(self):
        # WebKitGTK's web process corrupts its heap when a canvas of a busy page takes pictures
        # between frames: every picture of a visible page goes in from a frame callback.
        self.browser.eval("""(() => {
          const context = Module.kerrowind.context, ask = window.requestAnimationFrame.bind(window);
          let inFrame = false;
          window.requestAnimationFrame = (f) => ask((t) => { inFrame = true; try { f(t); } finally { inFrame = false; } });
          const put = context.putImageData.bind(context);
          context.putImageData = (...args) => { window.putsSeen[inFrame ? 0 : 1]++; put(...args); };
          window.putsSeen = [0, 0];
        })()""")
        time.sleep(0.2)  # callbacks asked for before the watch began have run
        self.browser.eval("(() => { window.putsSeen = [0, 0]; })()")
        time.sleep(1.5)
        inside, outside = self.browser.eval("window.putsSeen")
        self.assertEqual(outside, 0, f"{outside} pictures went in between frames, {inside} in them")
        self.assertGreater(inside, 5, "the animation should run")

    def test_the_pages_own_first_picture_is_the_programs_frame_0(self):
        # The program stopped on frame 0, its picture against the page's own, decoded by this
        # browser's JPEG decoder as the page decodes it for a first visit.
        self.key(" ")
        for _ in range(24):
            if self.still() == 0:
                break
            self.key("/")
        self.assertEqual(self.still(), 0)
        largest, differing = self.browser.eval("""new Promise((done) => {
          const image = new Image();
          image.onload = () => {
            const [x, y, width, height] = FIRST_PICTURE.inside;
            const scratch = document.createElement('canvas');
            scratch.width = width, scratch.height = height;
            const context = scratch.getContext('2d');
            context.drawImage(image, 0, 0, width, height, 0, 0, width, height);
            const a = context.getImageData(0, 0, width, height).data;
            const b = document.getElementById('picture').getContext('2d').getImageData(x, y, width, height).data;
            let largest = 0, differing = 0;
            for (let i = 0; i < a.length; i += 4) {
              let d = 0;
              for (let j = 0; j < 3; ++j) d = Math.max(d, Math.abs(a[i + j] - b[i + j]));
              largest = Math.max(largest, d);
              differing += d > 0;
            }
            done([largest, differing]);
          };
          image.src = FIRST_PICTURE.jpeg;
        })""")
        print(f"\n{self.engine}: the page's frame 0 against the program's: largest difference {largest}, "
              f"{differing} pixels differ", file=sys.stderr)
        self.assertLessEqual(largest, JPEG_ROUNDING, "the page's frame 0 is not the program's")

    def test_a_hidden_page_rests_and_runs_on_once_shown(self):
        # Another tab in front (in WebKit, the browser minimised): the program hands the browser
        # its turn until the page shows again, and goes on from where it stood.
        def passes():
            return self.browser.eval("Module.kerrowind.pumps")

        def wait_for(expression, why):
            deadline = time.time() + cdp.PATIENCE
            while time.time() < deadline and not self.browser.eval(expression):
                time.sleep(0.02)
            self.assertTrue(self.browser.eval(expression), why)

        def hide():
            rests = self.browser.eval("Module.kerrowind.rests")
            self.browser.hide()
            wait_for("document.visibilityState === 'hidden'", "the browser never hid the page")
            wait_for(f"Module.kerrowind.rests > {rests}", "the program never came to rest")

        def show():
            self.browser.show()
            wait_for("document.visibilityState === 'visible'", "the browser never showed the page again")

        before = passes()
        time.sleep(0.5)
        self.assertGreater(passes(), before, "the program should run while the page is seen")
        hide()
        before = passes()
        time.sleep(2)
        self.assertEqual(passes(), before, "passes ran while the page was hidden")
        show()
        shown = time.time()
        self.assertTrue(self.keeps_changing(), "the animation did not go on once the page showed again")
        # Told, not judged: a busy machine may take longer.
        print(f"\n{self.engine}: moving again {(time.time() - shown) * 1000:.0f} ms after the page showed",
              file=sys.stderr)

        # A run stopped before the page hides is stopped on the same frame after.
        self.key(" ")
        stopped = self.still()
        hide()
        show()
        self.assertEqual(self.still(), stopped)

    def test_keys_stop_and_step_and_the_scrub_mode_steps(self):
        self.key(" ")
        stopped = self.still()
        self.key("*")
        ahead = self.still()
        self.assertEqual(ahead, (stopped + 1) % 24)
        self.key("/")
        self.assertEqual(self.still(), stopped)
        # Scrub mode: a click, then each move down steps ahead and each move up steps back.
        self.mouse("mouseMoved", 250, 60)
        self.click(250, 60)
        self.assertEqual(self.still(), stopped)
        self.mouse("mouseMoved", 250, 140)
        self.assertEqual(self.still(), ahead)
        self.mouse("mouseMoved", 250, 90)
        self.assertEqual(self.still(), stopped)
        # A second click, well past the double-click time, leaves scrub mode: still stopped.
        time.sleep(0.7)
        self.click(250, 90)
        self.assertEqual(self.still(), stopped)
        self.key("-")
        self.assertTrue(self.keeps_changing())

    def skip_in_webkit(self):
        if self.engine == "webkit":
            self.skipTest("the drags to the slowest paces reach 5,500 pixels beyond the picture, and WebKitGTK "
                          "here cannot paint a window that large fast enough to watch")

    def test_every_pass_at_a_slow_pace_set_by_the_pointer_is_seen(self):
        self.skip_in_webkit()
        # The page is read between passes, so at a slow pace every pass's frame is seen; at a
        # quicker one some may pass between two looks, so there the frames advanced are counted.
        self.drag_pace_to(2750, 1300)
        quick, _, _ = self.watch(2.0)
        # Four times the product: passes four times as long, each picture in a browser frame of
        # its own.
        self.drag_pace_to(5500, 2600)
        slow, _ = self.puts_around(lambda: None, 0, 2.0)
        shown_at = self.put_frames()
        self.assertGreaterEqual(len(slow), 3, "the animation should run on at the slow pace")
        self.assertEqual(steps(slow), [1] * (len(slow) - 1))
        self.assertEqual(len(set(shown_at)), len(shown_at), f"two pictures went in at one browser frame: {shown_at}")
        self.assertGreaterEqual(sum(steps(quick)), 2 * sum(steps(slow)), "the pace should follow X * Y")
        # "+" jumps two frames at the next pass, then one a pass.
        frames, before = self.puts_around(lambda: self.key("+", wait=False), 0.5, 1.0)
        self.assertTrue(one_jump(steps(frames), before, 1, 2, 1), steps(frames))
        # A stop key during a run started by "+" stops on the frame on screen.
        frames, before = self.puts_around(lambda: self.key(" ", wait=False), 0.5, 1.0)
        after = [s for i, s in enumerate(steps(frames)) if i + 1 >= before]
        self.assertTrue(all(s == 1 for s in steps(frames)), steps(frames))
        self.assertLessEqual(len(after), 1, steps(frames))
        self.assertEqual(len(self.watch(0.6)[0]), 1, "the picture should stay on its frame")

    def test_the_pointer_within_the_window_sets_the_pace(self):
        # Two paces a pointer reaches without leaving a 1280 x 1000 window (WebKit's driver moves
        # none beyond the viewport): towards the window's bottom right, and just right of the
        # picture near its top, a product X * Y some thirty times smaller (both drags end off the
        # picture: a release on it would be a click). The passes the page counts, alternated twice.
        far = (1280 - self.left - 30, 1000 - self.top - 30)
        near = (530, 60)
        rates = {near: [], far: []}
        for _ in range(2):
            for point in (near, far):
                self.drag_pace_to(*point)
                before = self.browser.eval("[Module.kerrowind.pumps, performance.now()]")
                time.sleep(1.0)
                after = self.browser.eval("[Module.kerrowind.pumps, performance.now()]")
                rates[point].append((after[0] - before[0]) * 1000 / (after[1] - before[1]))
        print(f"\n{self.engine}: passes a second near {[round(r) for r in rates[near]]}, far "
              f"{[round(r) for r in rates[far]]}", file=sys.stderr)
        self.assertGreater(min(rates[near]), 2 * max(rates[far]), f"passes a second near and far: {rates}")
        self.assertTrue(self.keeps_changing(), "the animation should run on at the slower pace")

    def test_the_first_slow_pass_shows_its_frame_at_once(self):
        self.skip_in_webkit()
        # Read in the program's own terms: when each pass began (its turn back from the
        # browser) and ended (its yield), and which passes gave the canvas their picture. The
        # first pass that runs long after a quick one must give its picture at once rather than
        # leave it to be replaced by the next pass's.
        self.browser.eval("""(() => {
          const k = Module.kerrowind;
          window.passStarts = []; window.passEnds = []; window.given = [];
          // The program waits for its turn (its pass has ended) from when it sets `resume`,
          // and has it back (the next pass starts) when `resume` is cleared.
          let resume = k.resume;
          Object.defineProperty(k, 'resume', {get: () => resume, set: (r) => {
            if (r) window.passEnds.push([k.pumps, performance.now()]);
            else window.passStarts.push([k.pumps + 1, performance.now()]);
            resume = r; }});
          let pending = k.pending;
          const watch = (list) => { const push = list.push.bind(list);
            list.push = (...items) => { window.given.push(k.pumps); return push(...items); }; return list; };
          Object.defineProperty(k, 'pending', {get: () => pending, set: (list) => { pending = watch(list); }});
          pending = watch(pending);
          // The pump that takes the drag's move far out, the one that makes the pace slow.
          window.slowedAt = null;
          const shift = k.queue.shift.bind(k.queue);
          k.queue.shift = () => { const entry = shift();
            if (entry && entry[0] === 1 && entry[1] > 1000 && window.slowedAt === null) window.slowedAt = k.pumps;
            return entry; };
        })()""")
        time.sleep(0.3)
        self.drag_pace_to(5500, 2600)
        time.sleep(1.0)
        starts, ends, given, slowed_at = self.browser.eval(
            "[window.passStarts, window.passEnds, window.given, window.slowedAt]")
        starts, ends = dict(starts), dict(ends)
        self.assertIsNotNone(slowed_at, "the drag's move never reached the program")
        # The pass after that pump is the first slow one by its count: judged by the pump, not
        # by the passes' lengths, since a quick pass the machine held up runs long too (and may
        # wait for the display, as it is known to be quick). Pass p ends at the p-th yield, and
        # gives its picture at its start, after the yield that ended pass p - 1.
        first = slowed_at + 1
        length = {p: ends[p] - starts[p] for p in ends if p in starts}
        self.assertGreater(length.get(first, 0), 50, f"pass {first}, after the pump that slowed the pace, was not slow")
        # A picture the canvas already has is not given again: the animation runs a frame a
        # pass, so the pass a whole turn (24 passes) after the last that gave one shows the
        # frame already there.
        before = [g for g in given if g < first - 1]
        shown_already = bool(before) and (first - 1 - before[-1]) % 24 == 0
        if not shown_already:
            self.assertIn(first - 1, given, f"the first slow pass (pass {first}) gave no picture; given at passes "
                          f"{[g for g in given if g >= first - 5][:10]}, the last before it at {before[-1:]}")

    def test_without_reduced_motion_the_pictures_jump_and_asked_for_they_turn_a_frame_at_a_time(self):
        # The pointer at the picture's corner sets the quickest pace: far more passes than the
        # display shows pictures, on any machine.
        self.mouse("mouseMoved", 3, 3)
        self.assert_motion(reduced=False)
        if self.engine != "chromium":
            return  # only Chromium's driver changes the media query of an open page
        self.browser.ask_for_reduced_motion(True)
        self.assert_motion(reduced=True, switched=True)
        self.browser.ask_for_reduced_motion(False)
        self.assert_motion(reduced=False, switched=True)

    def test_a_quick_click_move_click_in_scrub_mode_is_two_clicks(self):
        self.click(200, 100, 1)
        self.mouse("mouseMoved", 205, 100)
        self.click(205, 100, 1)  # the browser counts it as a new first click: it moved away
        time.sleep(0.7)
        self.assertFalse(self.ended())
        self.assertTrue(self.keeps_changing())

    def test_escape_ends_the_program(self):
        self.key("Escape")
        self.assert_ended()

    def test_a_double_click_ends_the_program(self):
        self.mouse("mouseMoved", 200, 100)
        self.browser.double_click(self.left + 200, self.top + 100)
        self.assert_ended()

    def test_touch_drags_taps_and_a_double_tap_ends(self):
        if self.engine == "webkit":
            self.skipTest("WebKitWebDriver's touch actions reach the page as a mouse's")
        self.browser.enable_touch()
        self.addCleanup(self.browser.disable_touch)
        self.key(" ")
        stopped = self.still()
        # A tap clicks: scrub mode; a drag down steps one frame ahead.
        self.tap(250, 60)
        self.assertEqual(self.still(), stopped)
        self.touch("touchStart", 250, 60)
        self.touch("touchMove", 250, 140)
        self.touch("touchEnd", 250, 140)
        self.assertEqual(self.still(), (stopped + 1) % 24)
        time.sleep(0.7)  # well past the double-tap time: the next two taps are a pair of their own
        self.tap(250, 140)
        self.tap(250, 140)
        self.assert_ended()



PHONE = (390, 844, 3, True)
TABLET = (820, 1180, 2, True)
DESKTOP = (1280, 800, 1, False)
COMMANDS = ["+", "-", "/", "*", "Space", ".", "Esc"]


# Over 3 s: the browser's paints a second (its frame callbacks), and the program's passes and
# pictures a second.
RATES = """new Promise((done) => {
  const k = Module.kerrowind, pumps = k.pumps, puts = k.puts, start = performance.now();
  let paints = 0;
  const count = () => {
    ++paints;
    const seconds = (performance.now() - start) / 1000;
    if (seconds < 3) requestAnimationFrame(count);
    else done([paints / seconds, (k.pumps - pumps) / seconds, (k.puts - puts) / seconds]);
  };
  requestAnimationFrame(count);
})"""


@also_in("firefox", "webkit")
class ReducedMotionWebTest(PageTest):
    """A browser that asks pages for reduced motion from the start: Chromium by its switch,
    Firefox by the preference the system's setting sets, WebKitGTK by GTK's animations off."""
    @classmethod
    def setUpClass(cls):
        cls.browser = cdp.ENGINES[cls.engine](WEB_DIR, reduced_motion=True)

    def test_every_picture_shown_is_the_next_frame(self):
        self.start()
        self.mouse("mouseMoved", 3, 3)
        self.assert_motion(reduced=True)


class PaintRateTest(PageTest):
    # How near the running page's paints must come to the idle page's. WebKitGTK paints here in
    # software, on threads of its own that need more of a two-core machine than the program's
    # counted loop leaves (its web process took 150 % of a core: about 37 paints a second, and
    # 28 to 30 with another core kept busy, however the program hands back its turn): its rate
    # is the processor's, so it is printed, not held to one.
    share = {"chromium": 0.9, "firefox": 0.9, "webkit": None}

    def test_the_browser_paints_at_its_idle_rate_while_the_program_runs_each_paint_a_picture(self):
        self.start()
        paints, passes, pictures = self.browser.eval(RATES)
        self.key("Escape")
        self.assert_ended()
        idle = self.browser.eval(RATES)[0]
        print(f"\n{self.engine}: running {paints:.1f} paints/s, {pictures:.1f} pictures/s, {passes:.0f} passes/s; "
              f"ended {idle:.1f} paints/s", file=sys.stderr)
        if self.share[self.engine]:
            self.assertGreaterEqual(paints, self.share[self.engine] * idle)
        # One picture a paint (at the starting pace every pass has a new frame).
        self.assertGreaterEqual(pictures, 0.9 * paints)
        self.assertLessEqual(pictures, paints + 1)


class WebDeviceTest(PageTest):
    """The page on a phone's and a tablet's screen, touch only, and on a desktop's: each test
    opens it on its own device."""

    def to_css(self, x, y):
        """Client position, in CSS pixels from the canvas's top-left, of canvas pixel (x, y)."""
        return x * self.box[2] / 512, y * self.box[3] / 384

    def button(self, label):
        """The command button `label`'s middle and size, or None when it is not shown."""
        return self.browser.eval(f"""(() => {{
            const b = [...document.querySelectorAll('#commands button')].find((b) => b.textContent === {label!r});
            const r = b.getBoundingClientRect();
            return b.offsetParent ? [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height] : null;
        }})()""")

    def press(self, label, wait=True):
        """A finger's tap on the command button `label`; with `wait` false, goes on without
        waiting until the page has it."""
        x, y, _, _ = self.button(label)
        for kind in ("touchStart", "touchEnd"):
            points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
            (self.browser.call if wait else self.browser.post)("Input.dispatchTouchEvent", type=kind,
                                                               touchPoints=points)

    def slow_pace(self):
        """A pace slow enough to see every pass, set by a drag far below and right of the
        picture: the canvas keeps the pointer beyond the page's edge."""
        self.mouse("mouseMoved", 100, 100)
        self.mouse("mousePressed", 100, 100, 1, 1)
        self.mouse("mouseMoved", 4500, 4000, 1)
        self.mouse("mouseReleased", 4500, 4000, 0, 1)
        time.sleep(0.4)

    def test_a_phone_and_a_tablet_show_the_whole_window_and_a_button_for_every_command(self):
        for device in (PHONE, TABLET):
            with self.subTest(device=device):
                self.start(device)
                width, scroll_width, height = self.browser.eval(
                    "[innerWidth, document.documentElement.scrollWidth, innerHeight]")
                self.assertLessEqual(scroll_width, width, "the page scrolls sideways")
                left, top, w, h = self.box
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(left + w, width)
                self.assertLessEqual(top + h, height)
                self.assertAlmostEqual(w / h, 4 / 3, places=2)
                if device[0] >= 546:
                    self.assertEqual([w, h], [512, 384], "where the window fits, it keeps its size")
                title = self.browser.eval("(() => { const r = document.getElementById('title')"
                                          ".getBoundingClientRect(); return [r.left, r.right]; })()")
                self.assertLessEqual(title[1], width)
                for label in COMMANDS:
                    b = self.button(label)
                    self.assertIsNotNone(b, label)
                    self.assertGreaterEqual(b[3], 44, label)
                    self.assertLessEqual(b[0] + b[2] / 2, width, label)

    def test_on_a_desktop_no_buttons_and_the_canvas_is_512_by_384(self):
        self.start(DESKTOP)
        self.assertEqual(self.box[2:], [512, 384])
        self.assertIsNone(self.button("+"))

    def test_each_button_acts_as_its_key_and_keeps_the_focus_on_the_picture(self):
        self.start(PHONE)
        self.press("Space")
        stopped = self.still()
        self.press("*")
        self.assertEqual(self.still(), (stopped + 1) % 24)
        self.press("/")
        self.assertEqual(self.still(), stopped)
        self.press("/")
        self.assertEqual(self.still(), (stopped - 1) % 24)
        self.assertTrue(self.browser.eval("document.activeElement.id === 'picture'"), "a button took the focus")
        # Space and "." step ahead too once stopped.
        self.press("Space")
        self.assertEqual(self.still(), stopped)
        self.press(".")
        self.assertEqual(self.still(), (stopped + 1) % 24)
        self.press("Esc")
        self.assert_ended()

    def test_runs_started_by_buttons_run_both_ways_and_jump_two_frames_first(self):
        # From a stop, each run's first pass jumps two frames its way, then one a pass. A tap
        # reaches the page only between passes (the program holds the page's thread while it
        # counts a pass's delay) and can take several, so what is judged is every picture the
        # program put on the canvas, recorded in the page.
        self.start(PHONE)
        self.slow_pace()
        for label, way in (("+", 1), ("-", -1)):
            with self.subTest(label=label):
                self.press("Space")
                stopped = self.still()
                self.record_puts()
                self.press(label)
                time.sleep(1.5)
                run = steps([stopped] + self.puts())
                self.assertGreaterEqual(len(run), 3, run)
                self.assertEqual(run, [2 * way] + [way] * (len(run) - 1))
        self.press("Space")
        self.still()
        self.assertEqual(len(self.watch(0.6)[0]), 1, "the picture should stay on its frame")

    def test_touch_positions_reach_the_program_in_the_canvas_pixels_at_any_size(self):
        self.start(PHONE)
        self.assertLess(self.box[2], 512, "the phone's window should be reduced")
        # What the page queues for the program, looked at on the way.
        self.browser.eval("""(() => { const q = window.kerrowindInput.queue; window.seen = [];
            const push = q.push.bind(q); q.push = (e) => { window.seen.push(e.slice()); return push(e); }; })()""")
        # A tap, then a drag, at whole CSS pixels (where a finger's position lands): each
        # reaches the program as the canvas pixel under it.
        to_canvas = lambda x, y: (x * 512 / self.box[2], y * 384 / self.box[3])
        self.tap(74, 37)
        self.touch("touchStart", 222, 150)
        self.touch("touchMove", 222, 181)
        self.touch("touchEnd", 222, 181)
        seen = self.browser.eval("window.seen")
        moves = [e[1:3] for e in seen if e[0] == 6]  # the finger's moves while down
        presses = [e[1:3] for e in seen if e[0] == 5]  # where each touch began
        self.assertTrue(moves and presses, seen)
        for got, want in ((presses[0], to_canvas(74, 37)), (moves[0], to_canvas(222, 181))):
            self.assertAlmostEqual(got[0], want[0], delta=0.01, msg=seen)
            self.assertAlmostEqual(got[1], want[1], delta=0.01, msg=seen)

    def test_at_the_reduced_size_a_tap_toggles_scrub_mode_and_steps_follow_the_finger(self):
        self.start(PHONE)
        self.press("Space")
        stopped = self.still()
        x, y = self.to_css(250, 60)
        self.tap(x, y)
        self.assertEqual(self.still(), stopped)
        self.touch("touchStart", x, y)
        self.touch("touchMove", x, self.to_css(0, 140)[1])
        self.touch("touchEnd", x, self.to_css(0, 140)[1])
        self.assertEqual(self.still(), (stopped + 1) % 24)
        self.touch("touchStart", x, self.to_css(0, 140)[1])
        self.touch("touchMove", x, self.to_css(0, 90)[1])
        self.touch("touchEnd", x, self.to_css(0, 90)[1])
        self.assertEqual(self.still(), stopped)

    def flick(self, x, y):
        """A finger flicked across the picture from (x, y): about 350 CSS pixels to the left in
        100 ms, lifted while still moving."""
        self.touch("touchStart", x, y)
        for i in range(1, 11):
            self.touch("touchMove", x - 35 * i * self.box[2] / 380, y)
            time.sleep(0.01)
        self.touch("touchEnd", x - 350 * self.box[2] / 380, y)

    def slow_drag(self, x, y):
        """A finger dragged slowly across the picture from (x, y) and back, resting before it is
        lifted."""
        self.touch("touchStart", x, y)
        for i in list(range(1, 11)) + list(range(9, -1, -1)):
            self.touch("touchMove", x - 10 * i, y)
            time.sleep(0.05)
        time.sleep(0.3)
        self.touch("touchEnd", x, y)

    def scrubbing(self, x, y):
        """Whether the program is in scrub mode, told by a finger's drag down from (x, y), where
        the finger last was: in scrub mode it steps a frame; the drag is no click either way."""
        before = self.still()
        self.touch("touchStart", x, y)
        self.touch("touchMove", x, y + self.to_css(0, 60)[1])
        self.touch("touchEnd", x, y + self.to_css(0, 60)[1])
        return self.still() != before

    def test_a_tap_after_a_flick_or_a_slow_drag_clicks_and_a_double_tap_after_a_flick_ends(self):
        # A tap enters scrub mode; after a flick (which the browser ends with a tap of its own
        # that it keeps to itself) or a slow drag, one tap leaves it.
        for drag in ("flick", "slow_drag"):
            with self.subTest(drag=drag):
                self.start(PHONE)
                self.press("Space")
                self.still()
                x, y = self.to_css(250, 150)
                self.tap(x, y)
                getattr(self, drag)(x, y)
                self.tap(x, y)
                self.assertFalse(self.scrubbing(x, y), "the tap after the " + drag + " was lost")
        # A double tap after a flick ends the program (its first tap leaves scrub mode).
        self.tap(x, y)
        self.flick(x, y)
        self.tap(x, y)
        self.tap(x, y)
        self.assert_ended()

    def test_buttons_the_picture_and_the_status_line_have_names_that_say_what_they_are(self):
        self.start(PHONE)
        self.browser.call("Accessibility.enable")
        nodes = [n for n in self.browser.call("Accessibility.getFullAXTree")["nodes"] if not n.get("ignored")]
        named = lambda *roles: [n.get("name", {}).get("value") for n in nodes if n.get("role", {}).get("value") in roles]
        self.assertEqual(named("button"), ["Run forward", "Run backward", "Stop, or step back", "Stop, or step forward",
                                           "Stop, or step forward", "Stop, or step forward", "Quit"])
        self.assertEqual(self.browser.eval("[...document.querySelectorAll('#commands button')].map((b) => b.textContent)"),
                         COMMANDS, "a button's text is its key")
        self.assertEqual(named("image", "img"), [" ".join(TITLE.split())])  # names fold runs of spaces
        status = [n for n in nodes if n.get("role", {}).get("value") == "status"]
        self.assertEqual(len(status), 1)
        live = {p["name"]: p["value"].get("value") for p in status[0].get("properties", [])}
        self.assertEqual(live.get("live"), "polite")
        # Read out when the program ends; legible and findable on a phone.
        self.assertGreaterEqual(float(self.browser.eval("getComputedStyle(document.getElementById('title')).fontSize")
                                      .rstrip("px")), 12)
        self.assertGreater(len(self.browser.eval("document.querySelector('meta[name=description]').content")), 40)
        self.press("Esc")
        self.assert_ended()

    def test_start_again_after_quitting_starts_the_program_afresh(self):
        self.start(PHONE)
        self.press("Esc")
        self.assert_ended()
        self.assertIsNone(self.button("+"), "no commands once the program has ended")
        again = self.browser.eval("""(() => { const b = document.getElementById('again');
            const r = b.getBoundingClientRect();
            return b.offsetParent ? [b.textContent, r.left + r.width / 2, r.top + r.height / 2] : null; })()""")
        self.assertIsNotNone(again)
        self.assertEqual(again[0], "Start again")
        for kind in ("touchStart", "touchEnd"):
            points = [] if kind == "touchEnd" else [{"x": again[1], "y": again[2]}]
            self.browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and not self.browser.eval(
                "typeof Module === 'object' && !!Module.kerrowind && !document.getElementById('status').textContent"):
            time.sleep(0.05)
        self.assertTrue(self.keeps_changing(), "the program should run again")
        self.assertFalse(self.ended())


@also_in("firefox", "webkit")
class EarlyInputTest(PageTest):
    def test_a_key_typed_before_the_program_runs_acts_once_it_runs(self):
        # The program's script is held back on its way (in a browser with no service worker,
        # which would hand it over from its copy): the page has painted (Firefox gives a page no
        # key before), the program not started.
        b = self.browser
        release = b.first_visit()
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and not b.eval(
                "!!document.getElementById('picture') && " + cdp.PAINTED):
            time.sleep(0.02)
        self.assertFalse(b.eval("typeof Module === 'object' && !!Module.kerrowind"), "the program already runs")
        self.key("Escape")
        release()
        self.assert_ended()
        self.assertGreaterEqual(b.eval("Module.kerrowind.queuedBeforeStart"), 1)


# Where the page's start stands: the status line, whether Start again shows, and the pictures the
# program has put (-1 before it has a window).
START_STATE = """[document.getElementById('status') ? document.getElementById('status').textContent : '',
  !!document.getElementById('again') && !document.getElementById('again').hidden,
  typeof Module === 'object' && Module.kerrowind ? Module.kerrowind.puts : -1,
  location.href, document.readyState, typeof kerrowindStart === 'object' ? kerrowindStart : null]"""


@also_in("firefox", "webkit")
class StartTest(PageTest):
    """Escape typed, or the browser's loading stopped (what its Stop does), at each moment of the
    page's start, and the program's files failing to come: the start ends with the program
    running, or with the page saying why in one line and offering Start again; never neither.
    Each visit is to a server of its own (a new origin: a first visit unless a test has the page
    kept), which holds a file partway where a test asks."""

    def setUp(self):
        self.server = cdp.StagedServer(WEB_DIR)
        self.addCleanup(self.server.close)

    def outcome(self, seconds=30):
        """'running' once the program has put pictures with the page saying nothing, 'ended'
        once the page has a line and Start again; waits for one (or the time) and says which."""
        deadline = time.time() + seconds
        state = None
        running_since = None
        while time.time() < deadline:
            try:
                state = self.browser.eval(START_STATE)
            except RuntimeError:  # between two documents
                state = None
            if state and state[3] == self.server.address:
                line, again, puts = state[:3]
                if line and again:
                    return "ended"
                # Running, and still so once a key typed just before has surely been read.
                if not line and puts >= 3:
                    running_since = running_since or puts
                    if puts >= running_since + 10:
                        return "running"
            time.sleep(0.05)
        return f"neither: {state}"

    def at_address(self, seconds=20):
        """Waits until the page shown is this test's server's (not the one before it); says
        whether it came."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            try:
                if self.browser.eval(f"location.href === '{self.server.address}'"):
                    return True
            except RuntimeError:
                pass
            time.sleep(0.02)
        return False

    def until(self, condition):
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline:
            try:
                if self.browser.eval(condition):
                    return
            except RuntimeError:
                pass
            time.sleep(0.005)
        self.fail(f"never: {condition}")

    def act(self, action):
        if action == "escape":
            self.browser.key("Escape")
        else:
            self.browser.eval("window.stop()")

    def test_escape_or_a_stop_at_each_moment_of_a_first_visit(self):
        with open(os.path.join(WEB_DIR, "index.html"), "rb") as f:
            page = f.read()
        first_script = page.index(b"<script")
        # After the picture, before the status line, the Start again button and the last script.
        partway = page.index(b'<div id="commands"')
        half_module = os.path.getsize(os.path.join(WEB_DIR, "kerrowind.wasm")) // 2
        # (A stop before the page's first script leaves nothing of the page's to run: the
        # browser's own stopped page, which the page cannot change.)
        # Each later moment once the page's first script, a file of its own, has run (before it
        # comes, a key or a stop is the browser's, as before the page's scripts) and the browser
        # has shown the page: a person types at what they see, and Firefox gives the page no key
        # typed before it has painted any of it.
        started = "typeof kerrowindStart === 'object' && " + cdp.PAINTED
        running = started + " && typeof Module === 'object' && !!Module.kerrowind"
        moments = [("before the page's scripts", ("index.html", first_script), None, ("escape",)),
                   ("the page read partway", ("index.html", partway), started, ("escape", "stop")),
                   ("the program's script on its way", ("kerrowind.js", 0), started, ("escape", "stop")),
                   ("the module on its way, half come", ("kerrowind.wasm", half_module), started,
                    ("escape", "stop")),
                   ("frames loading", None, running, ("escape", "stop")),
                   ("right after frame 0", None, running + " && Module.kerrowind.puts >= 1", ("escape", "stop"))]
        seen = []
        for moment, hold, condition, actions in moments:
            for action in actions:
                with self.subTest(moment=moment, action=action):
                    self.server.clear()
                    self.server = cdp.StagedServer(WEB_DIR)
                    self.addCleanup(self.server.close)
                    if hold:
                        self.server.hold(*hold)
                    self.browser.visit(self.server.address)
                    if hold:
                        self.assertTrue(self.server.held.wait(20), "the held file was never asked for")
                        # (WebKit may not say where it is before it has the page's first bytes
                        # past the held ones.)
                        self.at_address(1)
                        if condition:
                            self.until(condition)
                    else:
                        self.assertTrue(self.at_address(), "the page never came")
                        self.until(condition)
                    self.act(action)
                    self.server.release()
                    result = self.outcome()
                    seen.append(f"{moment}, {action}: {result}")
                    self.assertIn(result, ("running", "ended"))
                    if action == "escape" and moment != "before the page's scripts":
                        # The page had the key: the program took it as its quit.
                        state = self.browser.eval(START_STATE)
                        self.assertEqual(state[0], "The program has ended.", f"the page came to {state}")
        print(f"\n{self.engine}: " + "; ".join(seen), file=sys.stderr)

    def test_escape_or_a_stop_early_in_a_return_visit(self):
        # The page kept by its service worker, the processor slowed where the engine can.
        self.browser.visit(self.server.address)
        self.assertEqual(self.outcome(), "running")
        self.until("navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active))")
        seen = []
        # (A stop at once, four times: in Firefox it sometimes leaves the program's requests
        # unanswered for good.)
        for action, delays in (("escape", (0, 0.05, 0.1, 0.2, 0.4, 0.8)),
                               ("stop", (0, 0, 0, 0, 0.05, 0.1, 0.2, 0.4, 0.8))):
            for delay in delays:
                with self.subTest(action=action, delay=delay):
                    self.browser.visit(self.server.address, slow=8)
                    time.sleep(delay)
                    stopped = action == "stop"
                    try:
                        self.act(action)
                    except RuntimeError:  # no page yet to stop: it loads on
                        stopped = False
                    if stopped and self.browser.eval("typeof kerrowindStart === 'undefined'"):
                        # Stopped before the navigation came, or before the page's first script
                        # ran: the browser keeps the page it showed, or shows its own stopped
                        # page, with nothing of this page's to run (Chromium and Firefox call
                        # that document complete; WebKit leaves it loading for good).
                        result = "stopped before the page ran"
                    else:
                        result = self.outcome()
                    seen.append(f"{action} at {delay} s: {result}")
                    self.assertIn(result, ("running", "ended", "stopped before the page ran"))
        print(f"\n{self.engine}: " + "; ".join(seen), file=sys.stderr)

    def test_a_module_or_script_that_fails_is_said_and_start_again_then_runs(self):
        for path, how in (("kerrowind.wasm", "missing"), ("kerrowind.wasm", "truncated"),
                          ("kerrowind.wasm", "gone"), ("kerrowind.wasm", "silent"), ("kerrowind.js", "missing"),
                          ("kerrowind.js", "truncated"), ("kerrowind.js", "silent")):
            with self.subTest(path=path, how=how):
                self.server = cdp.StagedServer(WEB_DIR)
                self.addCleanup(self.server.close)
                self.server.fail(path, how)
                self.browser.visit(self.server.address)
                self.assertEqual(self.outcome(), "ended")
                line = self.browser.eval(START_STATE)[0]
                self.assertRegex(line, r"^kerrowind: the program could not be loaded: [^\n]+\.$")
                print(f"\n{self.engine}, {path} {how}: {line}", file=sys.stderr)
                self.server.clear()
                self.browser.eval("window.beforeStartAgain = true")
                x, y = self.browser.eval("(() => { const r = document.getElementById('again')"
                                         ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                self.browser.mouse("mousePressed", x, y, 1, 1)
                self.browser.mouse("mouseReleased", x, y, 0, 1)
                self.until("!window.beforeStartAgain")
                self.assertEqual(self.outcome(), "running")


# Every picture put into the canvas, with the whole canvas after it: the page's own first picture
# (drawImage) and the program's first three (putImageData). Runs before the page's scripts.
RECORD_PICTURES = """(() => {
  const shots = [];
  window.kerrowindShots = shots;
  const proto = CanvasRenderingContext2D.prototype;
  const snap = (context, who) => shots.push([who, context.getImageData(0, 0, context.canvas.width, context.canvas.height)]);
  const draw = proto.drawImage, put = proto.putImageData;
  proto.drawImage = function (...args) { draw.apply(this, args); snap(this, 'page'); };
  proto.putImageData = function (...args) {
    put.apply(this, args);
    if (shots.filter((s) => s[0] === 'program').length < 3) snap(this, 'program');
  };
})()"""

# Who drew each recorded picture and the frame its patch is (its hash, as FRAME_NOW's); then the
# page's picture against the program's first: the largest difference of a colour channel inside
# the picture area's inside, how many pixels differ there, and whether the border is the same.
COMPARE_PICTURES = """(() => {
  const shots = window.kerrowindShots;
  const hash = (d) => {
    let h = 2166136261;
    for (let y = 122; y < 186; ++y)
      for (let x = 182; x < 246; ++x)
        for (let j = 0; j < 3; ++j) h = Math.imul(h ^ d[(y * 512 + x) * 4 + j], 16777619) >>> 0;
    return h;
  };
  const page = shots.find((s) => s[0] === 'page'), program = shots.find((s) => s[0] === 'program');
  let largest = 0, differing = 0, border = true;
  if (page && program) {
    const a = page[1].data, b = program[1].data;
    for (let y = 0; y < 384; ++y)
      for (let x = 0; x < 512; ++x) {
        const i = (y * 512 + x) * 4, inside = x >= 2 && x < 510 && y >= 2;
        let d = 0;
        for (let j = 0; j < 3; ++j) d = Math.max(d, Math.abs(a[i + j] - b[i + j]));
        if (!inside && d) border = false;
        if (inside && d) ++differing;
        largest = Math.max(largest, inside ? d : 0);
      }
  }
  return [shots.map((s) => [s[0], hash(s[1].data)]), largest, differing, border];
})()"""


@also_in("firefox", "webkit")
class FirstVisitTest(PageTest):
    def test_the_page_shows_frame_0_at_once_and_the_program_takes_over_from_it(self):
        # A browser that has never seen the page, the program's script held on its way: the
        # page shows its own first picture, then the program draws over it.
        b = self.browser
        release = b.first_visit(RECORD_PICTURES)
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and not b.eval("!!window.kerrowindFirstPicture"):
            time.sleep(0.02)
        self.assertEqual(self.frame(), 0, "the page's own first picture is not frame 0")
        release()
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and b.eval("window.kerrowindShots.length") < 3:
            time.sleep(0.05)
        shots, largest, differing, border = b.eval(COMPARE_PICTURES)
        who = [s[0] for s in shots]
        frames = [PATCHES.get(s[1], -1) for s in shots]
        self.assertEqual(who[:2], ["page", "program"], who)
        self.assertEqual(frames[1], 0, "the program's first picture is not frame 0")
        self.assertIn(frames[2], (0, 1), "the program's next picture is neither frame 0 nor 1")
        self.assertTrue(border, "the page's border differs from the program's")
        print(f"\n{self.engine}: the page's frame 0 against the program's: largest difference {largest}, "
              f"{differing} pixels differ", file=sys.stderr)
        self.assertLessEqual(largest, JPEG_ROUNDING, "the page's frame 0 is not the program's")


@also_in("firefox", "webkit")
class OfflineTest(PageTest):
    """The page kept by its service worker: each test serves its own copy of the build, and
    has a browser of its own, so nothing is kept from another test. With no network means
    with no server: the one serving the page is ended (and in Chromium the network is cut too)."""

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kerrowind-web-")
        shutil.copytree(WEB_DIR, self.dir, dirs_exist_ok=True)
        self.browser = cdp.ENGINES[self.engine](self.dir)
        self.addCleanup(lambda: shutil.rmtree(self.dir, ignore_errors=True))
        self.addCleanup(lambda: self.browser.close())

    def kept(self):
        """Opens the page, and waits until its service worker has kept everything and serves it."""
        self.start()
        self.assertTrue(self.browser.eval("navigator.serviceWorker.ready.then(() => true)"))
        self.start()  # from now on the page is the worker's
        self.assertTrue(self.browser.eval("!!navigator.serviceWorker.controller"), "the worker does not serve the page")
        return self.browser.eval("caches.keys()")

    def test_the_page_is_installable(self):
        if self.engine != "chromium":
            self.skipTest("only Chromium's DevTools report whether a page is installable")
        self.kept()
        self.assertEqual(self.browser.call("Page.getInstallabilityErrors").get("installabilityErrors"), [])
        icon = self.browser.eval("document.querySelector('link[rel=icon]').href")
        self.assertEqual(self.browser.eval(f"fetch({icon!r}).then((r) => r.status)"), 200)

    def test_with_no_network_the_page_opens_and_plays_from_the_kept_copy(self):
        self.assertEqual(len(self.kept()), 1)
        self.browser.server.terminate()
        self.browser.server.wait(10)
        if self.engine == "chromium":
            self.browser.call("Network.enable")
            self.browser.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                              uploadThroughput=-1)
            self.browser.call("Page.reload")
            deadline = time.time() + cdp.PATIENCE
            while time.time() < deadline and self.frame() <= 0:
                time.sleep(0.05)
        else:
            self.start()
        self.assertTrue(self.keeps_changing(), "the program should play offline")

    def test_a_new_build_replaces_the_kept_copy(self):
        before = self.kept()
        self.rebuild()
        # The browser looks for a new worker on its own schedule (Chromium here did not within
        # 20 s of a reload); asked now, as it will.
        self.assertTrue(self.browser.eval(
            "navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)"))
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and (self.browser.eval("caches.keys()") == before or \
                                          len(self.browser.eval("caches.keys()")) != 1):
            time.sleep(0.1)
        after = self.browser.eval("caches.keys()")
        self.assertEqual(len(after), 1)
        self.assertNotEqual(after, before, "the kept copy was not replaced")
        self.start()
        self.assertTrue(self.browser.eval("!!document.getElementById('rebuilt')"), "the page is the one kept before")

    def test_the_page_says_when_a_new_build_is_ready_and_reload_starts_it(self):
        self.kept()
        self.rebuild()
        # The page the old worker serves asks for the new build once it runs, and says so.
        self.start()
        self.assertFalse(self.browser.eval("!!document.getElementById('rebuilt')"))
        line = None
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and not line:
            line = self.browser.eval("""(() => { const u = document.getElementById('update');
                const r = u.getBoundingClientRect(), p = document.getElementById('picture').getBoundingClientRect();
                return u.offsetParent ? [u.textContent.trim(), r.top, p.bottom, document.getElementById('reload')
                    .getBoundingClientRect().toJSON()] : null; })()""")
            time.sleep(0.1)
        self.assertIsNotNone(line, "no new-version line")
        text, top, picture_bottom, reload = line
        self.assertTrue(text.startswith("A new version is ready"), text)
        self.assertTrue(text.endswith("Reload"), text)
        self.assertGreaterEqual(top, picture_bottom, "the line is over the picture")
        self.assertTrue(self.keeps_changing(), "the program should play on")
        # Reload: the new build.
        x, y = reload["x"] + reload["width"] / 2, reload["y"] + reload["height"] / 2
        self.browser.mouse("mousePressed", x, y, 1, 1)
        self.browser.mouse("mouseReleased", x, y, 0, 1)
        deadline = time.time() + cdp.PATIENCE
        while time.time() < deadline and not self.browser.eval(
                "!!document.getElementById('rebuilt') && typeof Module === 'object' && !!Module.kerrowind"):
            time.sleep(0.1)
        self.assertTrue(self.browser.eval("!!document.getElementById('rebuilt')"), "Reload did not start the new build")
        self.assertTrue(self.keeps_changing())

    def rebuild(self):
        """A new build: the page changed, and the worker versioned again and both compressed, by
        the build's own steps."""
        page = os.path.join(self.dir, "index.html")
        with open(page) as f:
            text = f.read()
        with open(page, "w") as f:
            f.write(text.replace("</body>", "<p id=\"rebuilt\"></p></body>"))
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        with open(os.path.join(source, "VERSION")) as f:
            release = f.readline().strip()
        subprocess.run(["cmake", "-DDIR=" + self.dir, "-DTEMPLATE=" + os.path.join(source, "app/web/sw.js.in"),
                        "-DRELEASE=" + release, "-P", os.path.join(source, "cmake/web_version.cmake")], check=True)
        # And compressed again, as the build keeps them.
        subprocess.run(["gzip", "-9", "-n", "-k", "-f", page, os.path.join(self.dir, "sw.js")], check=True)


def policy_reports():
    """The reports of what the browser refused under the host's policy (KERROWIND_WEB_POLICY),
    taken: empty when nothing was, or no policy is set."""
    path = os.environ.get("KERROWIND_WEB_POLICY")
    if not path or not os.path.exists(path):
        return ""
    with open(path, "r+") as f:
        reports = f.read()
        f.truncate(0)
    return reports.strip()


def steps(frames):
    """The step from each frame seen to the next, as -11 to +12 frames."""
    out = []
    for a, b in zip(frames, frames[1:]):
        s = (b - a) % 24
        out.append(s - 24 if s > 12 else s)
    return out


def one_jump(steps_seen, start, before, jump, after):
    """`steps_seen` are `before` until one `jump`, no earlier than position `start`, then `after`."""
    i = 0
    while i < len(steps_seen) and steps_seen[i] == before and (steps_seen[i] != jump or i + 1 < start):
        i += 1
    if i == len(steps_seen) or steps_seen[i] != jump or i + 1 < start:
        return False
    return all(s == after for s in steps_seen[i + 1:])


if __name__ == "__main__":
    WEB_DIR = sys.argv[1]
    PATCHES = cdp.frame_patches(sys.argv[2])
    FLASH = [[float(share) for share in line.split()] for line in
             subprocess.run([sys.argv[2], "--flash"], check=True, capture_output=True, text=True).stdout.splitlines()]
    if os.environ.get("KERROWIND_WEB_POLICY"):
        print(f"under the host's strict policy: {os.environ['KERROWIND_WEB_POLICY']}", file=sys.stderr)
    result = unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2, exit=False).result
    # A report that came after its test ended fails the run.
    late = policy_reports()
    if late:
        print(f"the browser refused what the page did under the host's policy: {late}", file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() and not late else 1)
