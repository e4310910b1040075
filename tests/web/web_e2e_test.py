#!/usr/bin/python3
"""End-to-end tests of the web build in Debian's headless Chromium, driven through its DevTools
protocol: the page, its canvas, the animation, keys, the pointer's pace, scrub mode, touch and
both quits, judged from the canvas's pixels.

Usage: web_e2e_test.py WEB_DIR FRAME_PATCHES_TOOL
"""
import sys
import time
import unittest

import browser as cdp

TITLE = "HovartiVVA KerrowindVersion     Use: SpaceBar + - / * mouse , .    ESC to Quit"
WEB_DIR = None
PATCHES = {}  # the hash of each frame's patch -> frame number


class WebViewerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = cdp.Browser(WEB_DIR)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        self.browser.open()
        # The operator's tests begin once the animation plays: frame 0 shows while the frames
        # load, and what is typed then is overwritten by the start values, as a person could
        # hardly type so soon.
        deadline = time.time() + 20
        while time.time() < deadline and self.frame() <= 0:
            time.sleep(0.02)
        self.assertGreater(self.frame(), 0, "the animation does not play: " + str(self.browser.eval(
            "[document.getElementById('status').textContent, Module.kerrowind.pumps, document.readyState]")))
        box = self.browser.eval("(() => { const r = document.getElementById('picture')"
                                ".getBoundingClientRect(); return [r.left, r.top]; })()")
        self.left, self.top = box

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
        named = {"Escape": ("Escape", 27, ""), " ": ("Space", 32, " ")}
        code, vk, text = named[key] if key in named else ("", ord(key), key)
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk}
            if kind == "keyDown" and text:
                params["text"] = text
            (self.browser.call if wait else self.browser.post)("Input.dispatchKeyEvent", **params)

    def mouse(self, kind, x, y, buttons=0, clicks=0):
        """A mouse event at client position (x, y) of the picture area's canvas."""
        params = {"type": kind, "x": self.left + x, "y": self.top + y, "buttons": buttons}
        if kind != "mouseMoved" or buttons:
            params.update(button="left", clickCount=clicks)
        self.browser.call("Input.dispatchMouseEvent", **params)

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
        points = [] if kind == "touchEnd" else [{"x": self.left + x, "y": self.top + y}]
        self.browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, x, y):
        self.touch("touchStart", x, y)
        self.touch("touchEnd", x, y)

    # The tests.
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

    def test_every_pass_at_a_slow_pace_set_by_the_pointer_is_seen(self):
        # The page is read between passes, so at a slow pace every pass's frame is seen; at a
        # quicker one some may pass between two looks, so there the frames advanced are counted.
        self.drag_pace_to(2750, 1300)
        quick, _, _ = self.watch(2.0)
        self.drag_pace_to(5500, 2600)  # four times the product: passes four times as long
        slow, _, _ = self.watch(2.0)
        self.assertGreaterEqual(len(slow), 3, "the animation should run on at the slow pace")
        self.assertEqual(steps(slow), [1] * (len(slow) - 1))
        self.assertGreaterEqual(sum(steps(quick)), 2 * sum(steps(slow)), "the pace should follow X * Y")
        # "+" jumps two frames at the next pass, then one a pass.
        frames, _, before = self.watch(1.5, lambda: self.key("+", wait=False), 0.5)
        self.assertTrue(one_jump(steps(frames), before, 1, 2, 1), steps(frames))
        # A stop key during a run started by "+" stops on the frame on screen.
        frames, _, before = self.watch(1.5, lambda: self.key(" ", wait=False), 0.5)
        after = [s for i, s in enumerate(steps(frames)) if i + 1 >= before]
        self.assertTrue(all(s == 1 for s in steps(frames)), steps(frames))
        self.assertLessEqual(len(after), 1, steps(frames))
        self.assertEqual(len(self.watch(0.6)[0]), 1, "the picture should stay on its frame")

    def test_the_first_slow_pass_shows_its_frame_at_once(self):
        frames, times, before = self.watch(2.5, lambda: self.drag_pace_to(5500, 2600), 0.3)
        first = before
        while first + 1 < len(frames) and times[first + 1] - times[first] < 0.05:
            first += 1
        self.assertLess(first + 1, len(frames), steps(frames))
        self.assertEqual(steps(frames)[first], 1, steps(frames))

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
        self.click(200, 100, 1)
        self.click(200, 100, 2)
        self.assert_ended()

    def test_touch_drags_taps_and_a_double_tap_ends(self):
        self.browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        self.addCleanup(lambda: self.browser.call("Emulation.setTouchEmulationEnabled", enabled=False))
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

    def assert_ended(self):
        deadline = time.time() + 5
        while time.time() < deadline and not self.ended():
            time.sleep(0.02)
        self.assertTrue(self.ended(), "the page should say the program has ended")
        # Nothing runs any more: the picture stays, and keys do nothing.
        shown = self.frame()
        self.key("+")
        time.sleep(0.3)
        self.assertEqual(self.frame(), shown)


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
    unittest.main(argv=sys.argv[:1], verbosity=2)
