"""Browsers for the web build's tests and benchmark, each with a web server for the build and one
page: headless Chromium through its DevTools protocol (CDP) over a websocket (Debian's
python3-websockets), Firefox ESR through its own WebDriver BiDi, and WebKitGTK's MiniBrowser
through WebKitWebDriver (classic WebDriver over HTTP) on an Xvfb of its own. All three take the
same calls for what the tests do as an operator: eval(), open(), key(), mouse() and touch()."""
import asyncio
import glob
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

import websockets

# How long a wait for the page or the browser to come to something holds before it fails: long,
# as a shared machine now and then stalls a browser (a fresh one most of all) for many seconds.
# It only bounds a failure; a wait ends as soon as what it waits for has come.
PATIENCE = 60

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import web_server  # noqa: E402 (the host's policy and its headers)

# Whether the browser has painted any of the page: Firefox gives a page no key typed before.
PAINTED = "performance.getEntriesByType('paint').length > 0"

# The hash kerrowind_frame_patches prints, of the canvas's patch: which frame the page shows.
FRAME_NOW = """(() => {
  const d = document.getElementById('picture').getContext('2d').getImageData(182, 122, 64, 64).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; i += 4)
    for (let j = 0; j < 3; ++j) h = Math.imul(h ^ d[i + j], 16777619) >>> 0;
  return h;
})()"""


def frame_patches(tool):
    """The hash of each frame's patch, from kerrowind_frame_patches, to the frame's number."""
    hashes = subprocess.run([tool], check=True, capture_output=True, text=True).stdout.split()
    return {int(h): i for i, h in enumerate(hashes)}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class _SocketProtocol:
    """Commands answered by id and events between them, as JSON over a websocket: Chromium's
    DevTools protocol and WebDriver BiDi alike. A class says which messages are events and which
    answers are failures."""

    def call(self, method, **params):
        self.next_id += 1
        ask = self.next_id
        self.loop.run_until_complete(self.ws.send(json.dumps({"id": ask, "method": method, "params": params})))
        while True:
            message = json.loads(self.loop.run_until_complete(self.ws.recv()))
            if message.get("id") == ask:
                failure = self.failure(message)
                if failure:
                    raise RuntimeError(f"{method}: {failure}")
                return message.get("result", {})
            if self.is_event(message):
                self.events.append(message)

    def wait_event(self, method, timeout=PATIENCE):
        """The parameters of the next event `method` (of those enabled or subscribed to)."""
        return self.wait_event_of((method,), timeout).get("params", {})

    def wait_event_of(self, methods, timeout=PATIENCE):
        """The next event, whole, whose method is one of `methods`."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for i, message in enumerate(self.events):
                if message["method"] in methods:
                    del self.events[i]
                    return message
            try:
                message = json.loads(self.loop.run_until_complete(
                    asyncio.wait_for(self.ws.recv(), max(0.01, deadline - time.time()))))
            except asyncio.TimeoutError:
                break
            if self.is_event(message):
                self.events.append(message)
        raise RuntimeError(f"no {' or '.join(methods)} event came")

    def post(self, method, **params):
        """Sends a command without waiting for its answer (which call() later passes over)."""
        self.next_id += 1
        self.loop.run_until_complete(
            self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params})))


WEB_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web_server.py")


def _serve(web_dir):
    """A web server for the build on a free port: (the port, its process)."""
    port = free_port()
    return port, subprocess.Popen([sys.executable, WEB_SERVER, web_dir, str(port)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _end(*processes):
    for process in processes:
        process.terminate()
        process.wait(10)


# How the tests name keys, to WebDriver's: Escape is a code of its own.
WEBDRIVER_KEYS = {"Escape": "\ue00c"}


class Browser(_SocketProtocol):
    """A web server for the build and a headless Chromium with one page, talked to over CDP."""
    name = "chromium"

    def __init__(self, web_dir, reduced_motion=False):
        """`reduced_motion`: the browser asks pages for reduced motion, as where the person
        asked their system for it."""
        self.port, self.server = _serve(web_dir)
        self.profile = tempfile.mkdtemp(prefix="kerrowind-chromium-")
        self.chromium = subprocess.Popen(
            ["chromium", "--headless"] + (["--force-prefers-reduced-motion"] if reduced_motion else []) + ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
             "--disable-backgrounding-occluded-windows", "--window-size=6000,3000",
             "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
             "--user-data-dir=" + self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        active = os.path.join(self.profile, "DevToolsActivePort")

        def port_file():
            if not os.path.exists(active):
                return ""
            with open(active) as f:
                return f.read()
        for _ in range(500):
            if port_file().count("\n") >= 1:
                break
            time.sleep(0.02)
        self.debug = "http://127.0.0.1:" + port_file().split("\n")[0]
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.ws = None
        self.target = None
        self.next_id = 0
        self.events = []  # events that came while an answer was awaited

    def new_page(self, private=False):
        """A fresh page (tab) to talk to, the previous one closed: nothing of an earlier test's
        pointer, touch emulation or program is left. `private`: in a browser context of its own,
        as a browser that has never seen the page (no cache, no service worker, no storage)."""
        if self.ws:
            self.loop.run_until_complete(self.ws.close())
            urllib.request.urlopen(f"{self.debug}/json/close/{self.target}").read()
        if getattr(self, "context", None):
            self.browser_call("Target.disposeBrowserContext", browserContextId=self.context)
            self.context = None
        self.events = []
        if private:
            self.context = self.browser_call("Target.createBrowserContext", disposeOnDetach=False)["browserContextId"]
            self.target = self.browser_call("Target.createTarget", url="about:blank",
                                            browserContextId=self.context)["targetId"]
            address = f"{self.debug.replace('http', 'ws')}/devtools/page/{self.target}"
        else:
            request = urllib.request.Request(f"{self.debug}/json/new?about:blank", method="PUT")
            page = json.load(urllib.request.urlopen(request))
            self.target = page["id"]
            address = page["webSocketDebuggerUrl"]
        self.ws = self.loop.run_until_complete(websockets.connect(address, max_size=None))

    def browser_call(self, method, **params):
        """A command to the browser itself rather than to the page."""
        async def ask():
            address = json.load(urllib.request.urlopen(f"{self.debug}/json/version"))["webSocketDebuggerUrl"]
            async with websockets.connect(address, max_size=None) as ws:
                await ws.send(json.dumps({"id": 1, "method": method, "params": params}))
                while True:
                    message = json.loads(await ws.recv())
                    if message.get("id") == 1:
                        if "error" in message:
                            raise RuntimeError(f"{method}: {message['error']}")
                        return message.get("result", {})
        return self.loop.run_until_complete(ask())

    def close(self):
        if self.ws:
            self.loop.run_until_complete(self.ws.close())
        self.loop.close()
        _end(self.chromium, self.server)
        shutil.rmtree(self.profile, ignore_errors=True)

    @staticmethod
    def is_event(message):
        return "method" in message

    @staticmethod
    def failure(message):
        return message.get("error")

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        return result["result"].get("value")

    def open(self, device=None, before=None):
        """Loads the page in a fresh tab and waits until the program in it has its window.
        `device`: (CSS width, height, device pixels per CSS pixel, touch) to emulate; `before`
        runs just before the page is asked for."""
        self.new_page()
        self.call("Page.bringToFront")
        if device:
            width, height, scale, touch = device
            self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                      mobile=touch)
            if touch:
                self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        if before:
            before()
        self.call("Page.navigate", url=f"http://127.0.0.1:{self.port}/")
        _wait_for_page(self)

    def ask_for_reduced_motion(self, asked):
        """The page's prefers-reduced-motion from now on, as when the person changes the setting
        while the page is open."""
        self.call("Emulation.setEmulatedMedia", features=[
            {"name": "prefers-reduced-motion", "value": "reduce" if asked else "no-preference"}])

    def visit(self, address, slow=1):
        """Asks for `address` in a fresh tab, the processor slowed `slow` times, and goes on at
        once, however far it has come."""
        self.new_page()
        self.call("Page.bringToFront")
        if slow != 1:
            self.call("Emulation.setCPUThrottlingRate", rate=slow)
        self.post("Page.navigate", url=address)

    def hide(self):
        """Puts another tab in front of the page, as a person switching tabs does."""
        request = urllib.request.Request(f"{self.debug}/json/new?about:blank", method="PUT")
        self.front = json.load(urllib.request.urlopen(request))["id"]
        urllib.request.urlopen(f"{self.debug}/json/activate/{self.front}").read()

    def show(self):
        """Brings the page's tab to the front again and closes the other."""
        urllib.request.urlopen(f"{self.debug}/json/activate/{self.target}").read()
        urllib.request.urlopen(f"{self.debug}/json/close/{self.front}").read()

    # The operator, at positions in the page's viewport.
    def key(self, key, wait=True):
        """Types `key`; with `wait` false, goes on without waiting until the page has it."""
        named = {"Escape": ("Escape", 27, ""), " ": ("Space", 32, " ")}
        code, vk, text = named[key] if key in named else ("", ord(key), key)
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk}
            if kind == "keyDown" and text:
                params["text"] = text
            (self.call if wait else self.post)("Input.dispatchKeyEvent", **params)

    def mouse(self, kind, x, y, buttons=0, clicks=0):
        """A mouse event: "mouseMoved" (with `buttons` held), "mousePressed" or "mouseReleased"
        of the left button, the `clicks`th click of a series."""
        params = {"type": kind, "x": x, "y": y, "buttons": buttons}
        if kind != "mouseMoved" or buttons:
            params.update(button="left", clickCount=clicks)
        self.call("Input.dispatchMouseEvent", **params)

    def first_visit(self, preload=None):
        """Opens the page as a browser that has never seen it (no cache, no service worker),
        with `preload` (a script) run before the page's own, and the program's script held on
        its way; returns what lets it go on."""
        self.new_page(private=True)
        self.call("Page.bringToFront")
        if preload:
            self.call("Page.enable")
            self.call("Page.addScriptToEvaluateOnNewDocument", source=preload)
        self.call("Fetch.enable", patterns=[{"urlPattern": "*kerrowind.js"}])
        self.call("Page.navigate", url=f"http://127.0.0.1:{self.port}/")
        held = self.wait_event("Fetch.requestPaused")

        def release():
            self.call("Fetch.continueRequest", requestId=held["requestId"])
            self.call("Fetch.disable")
        return release

    def double_click(self, x, y):
        """Two clicks at (x, y), the second counted the second of a series."""
        for clicks in (1, 2):
            self.mouse("mousePressed", x, y, 1, clicks)
            self.mouse("mouseReleased", x, y, 0, clicks)

    def touch(self, kind, x, y):
        """A finger: "touchStart", "touchMove" or "touchEnd"."""
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def enable_touch(self):
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)

    def disable_touch(self):
        self.call("Emulation.setTouchEmulationEnabled", enabled=False)


def _wait_for_page(browser, address=None, program=True):
    """Waits until the program in the page has its window (with `program` false, only for the
    page); with `address`, in the page of that address (a driver that does not wait for a
    navigation may still see the page before it, or fail a script while one page gives way to
    the next)."""
    checks = []
    if address:
        checks.append(f"location.href === {json.dumps(address)}")
    if program:
        checks.append("typeof Module === 'object' && !!Module.kerrowind")
    check = " && ".join(checks)
    deadline = time.time() + PATIENCE
    while time.time() < deadline:
        try:
            if browser.eval(check):
                return
        except RuntimeError:
            if not address:
                raise
        time.sleep(0.02)
    raise RuntimeError("the page did not start the program" if program else f"the page never showed {address}")


_visits = iter(range(1, 1 << 30))


def _fresh_address(port):
    """The page's address, new for each visit (the page reads no query): WebKit may keep the
    page it shows rather than load the same address again."""
    return f"http://127.0.0.1:{port}/?visit={next(_visits)}"


def _pause_program(browser):
    """Holds the program of the page shown, if any, as the page does before it loads a new build:
    a page that never lets its thread rest is taken by WebKit for one that hangs when it is left."""
    try:
        browser.eval("typeof Module === 'object' && !!Module.kerrowind && (Module.kerrowind.paused = true)")
    except RuntimeError:
        pass


def _as_json(expression):
    """`expression`'s value (a promise's, once settled) as JSON text, for drivers whose own
    serialisation of values differs."""
    return f"(async () => JSON.stringify(await ({expression})))()"


class _WebDriverInput:
    """The operator through WebDriver's actions (classic and BiDi take the same), positions from
    the viewport's top-left (WebKitWebDriver takes no element as an origin). A mouse event is one
    action; the browser counts clicks by their timing, as for a person."""

    at = None  # where the mouse is

    def key(self, key, wait=True):
        value = WEBDRIVER_KEYS.get(key, key)
        self.perform([{"type": "key", "id": "keyboard",
                       "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}], wait)

    def mouse(self, kind, x, y, buttons=0, clicks=0):
        # A mouse that stays where it is is not moved again: a move between two clicks would
        # part them, where a person's double-click has none.
        actions = []
        if self.at != (round(x), round(y)):
            self.at = (round(x), round(y))
            actions.append({"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport", "duration": 0})
        if kind == "mousePressed":
            actions.append({"type": "pointerDown", "button": 0})
        elif kind == "mouseReleased":
            actions.append({"type": "pointerUp", "button": 0})
        self.perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}])

    def double_click(self, x, y):
        """Two clicks at (x, y) in one run of actions, so the browser counts them as a series
        (Firefox counts clicks only within one)."""
        self.mouse("mouseMoved", x, y)
        press, release = {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}
        self.perform([{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                       "actions": [press, release, press, release]}])

    def touch(self, kind, x, y):
        actions = [] if kind == "touchEnd" else [{"type": "pointerMove", "x": round(x), "y": round(y),
                                                  "origin": "viewport", "duration": 0}]
        if kind == "touchStart":
            actions.append({"type": "pointerDown", "button": 0})
        elif kind == "touchEnd":
            actions.append({"type": "pointerUp", "button": 0})
        self.perform([{"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": actions}])

    def enable_touch(self):
        pass  # a driver's touch comes as touch to any page

    def disable_touch(self):
        pass

    def leave_page(self):
        """Before the next page: its program held (see _pause_program), no key or button left
        down, the mouse nowhere known, and a blank document shown, as in Chromium's fresh tab:
        until the next page's first bytes come, a look at the page or a key typed would reach
        the page before it, and with a program in it that page would answer as the next."""
        _pause_program(self)
        self.release_actions()
        self.at = None
        self.blank()


class Firefox(_SocketProtocol, _WebDriverInput):
    """A web server for the build and a headless Firefox ESR with one page, talked to over its
    own WebDriver BiDi (a websocket)."""
    name = "firefox"

    def __init__(self, web_dir, reduced_motion=False):
        self.port, self.server = _serve(web_dir)
        self.profile = tempfile.mkdtemp(prefix="kerrowind-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            if reduced_motion:  # what the system's setting makes of it
                f.write('user_pref("ui.prefersReducedMotion", 1);\n')
            f.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                    'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
                    'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);\n'
                    'user_pref("app.update.disabledForTesting", true);\n')
        debug = free_port()
        self.firefox = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", self.profile, "--width=6000", "--height=3000",
             "--remote-debugging-port", str(debug), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.next_id = 0
        self.events = []  # events that came while an answer was awaited
        for _ in range(500):
            try:
                self.ws = self.loop.run_until_complete(
                    websockets.connect(f"ws://127.0.0.1:{debug}/session", max_size=None))
                break
            except OSError:
                time.sleep(0.05)
        else:
            raise RuntimeError("Firefox did not take WebDriver BiDi")
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    @staticmethod
    def is_event(message):
        return message.get("type") == "event"

    @staticmethod
    def failure(message):
        return f"{message.get('error')}: {message.get('message')}" if message.get("type") == "error" else None

    def first_visit(self, preload=None):
        """As Browser.first_visit: a user context of its own (no cache, no service worker), the
        preload script, the program's script held by a network intercept."""
        user = self.call("browser.createUserContext")["userContext"]
        self.context = self.call("browsingContext.create", type="tab", userContext=user)["context"]
        self.at = None
        if preload:
            self.call("script.addPreloadScript", functionDeclaration="() => { " + preload + "; }",
                      contexts=[self.context])
        self.call("session.subscribe", events=["network.beforeRequestSent"], contexts=[self.context])
        intercept = self.call("network.addIntercept", phases=["beforeRequestSent"], contexts=[self.context],
                              urlPatterns=[{"type": "pattern", "pathname": "/kerrowind.js"}])["intercept"]
        self.call("browsingContext.navigate", context=self.context, url=_fresh_address(self.port), wait="none")
        while True:
            sent = self.wait_event("network.beforeRequestSent")
            if sent.get("isBlocked"):
                break

        def release():
            self.call("network.continueRequest", request=sent["request"]["request"])
            self.call("network.removeIntercept", intercept=intercept)
        return release

    def eval(self, expression):
        result = self.call("script.evaluate", expression=_as_json(expression), awaitPromise=True,
                           target={"context": self.context}, resultOwnership="none")
        if result.get("type") == "exception":
            raise RuntimeError(result["exceptionDetails"].get("text"))
        text = result["result"].get("value")
        return json.loads(text) if isinstance(text, str) else None

    def perform(self, actions, wait=True):
        """Performs WebDriver actions; without `wait`, goes on at once (the actions of a key
        take the page's turns, which a test watching the page while it acts must not wait for)."""
        if wait:
            self.call("input.performActions", context=self.context, actions=actions)
        else:
            self.post("input.performActions", context=self.context, actions=actions)

    def open(self, device=None, before=None):
        """Loads the page afresh, and waits until the program in it has its window."""
        if device or before:
            raise NotImplementedError("Firefox here has no device emulation")
        self.leave_page()
        self.call("browsingContext.navigate", context=self.context, url=_fresh_address(self.port),
                  wait="interactive")
        _wait_for_page(self)

    def release_actions(self):
        self.call("input.releaseActions", context=self.context)

    def blank(self):
        self.call("browsingContext.navigate", context=self.context, url="about:blank", wait="complete")

    def visit(self, address, slow=1):
        """Asks for `address` and goes on at once, however far it has come (`slow` is for an
        engine that can slow the processor)."""
        self.leave_page()
        self.call("browsingContext.navigate", context=self.context, url=address, wait="none")

    def hide(self):
        """Puts another tab in front of the page, as a person switching tabs does."""
        self.front = self.call("browsingContext.create", type="tab")["context"]
        self.call("browsingContext.activate", context=self.front)

    def show(self):
        """Brings the page's tab to the front again and closes the other."""
        self.call("browsingContext.activate", context=self.context)
        self.call("browsingContext.close", context=self.front)

    def close(self):
        try:
            self.call("session.end")
        except Exception:  # noqa: BLE001 (it may have gone)
            pass
        self.loop.run_until_complete(self.ws.close())
        self.loop.close()
        _end(self.firefox, self.server)
        shutil.rmtree(self.profile, ignore_errors=True)


class StagedServer:
    """The build served from a port of its own (an origin the browser has never seen: nothing
    cached, no service worker until the page registers one), uncompressed, where a test sets how
    each file comes: `hold(path, at)` sends its first `at` bytes and then waits for `release()`;
    `fail(path, how)` answers 404 ("missing"), sends the first half as the whole file
    ("truncated"), closes the connection unanswered ("gone"), or keeps it open unanswered
    ("silent", until `clear()`); `clear()` serves all as it is. `preload`, a script, is put first
    in the page's head."""

    TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".css": "text/css",
             ".png": "image/png", ".webmanifest": "application/manifest+json"}

    def __init__(self, web_dir, preload=None):
        self.rules = {}
        self.held = threading.Event()  # a held file's first bytes have gone out
        self.go = threading.Event()
        self.go.set()
        self.speak = threading.Event()
        staged = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):  # noqa: N802 (the standard library's name)
                if os.environ.get("KERROWIND_WEB_POLICY") and self.path.split("?")[0] == web_server.REPORTS_PATH:
                    return web_server.take_report(self)
                self.answer(405, b"")

            def do_GET(self):  # noqa: N802 (the standard library's name)
                name = self.path.split("?")[0].lstrip("/") or "index.html"
                if preload and name == "_preload.js":
                    return self.answer(200, preload.encode(), ".js")
                path = os.path.join(web_dir, name)
                if not os.path.isfile(path):
                    return self.answer(404, b"")
                with open(path, "rb") as f:
                    body = f.read()
                rule = staged.rules.get(name)
                if rule == "silent":
                    staged.speak.wait(120)
                if rule in ("gone", "silent"):
                    self.close_connection = True
                    return
                if rule == "missing":
                    return self.answer(404, b"not here")
                if rule == "truncated":
                    body = body[:len(body) // 2]
                if preload and name.endswith(".html"):
                    # From a file of the origin's, as the page's own scripts: the host's policy
                    # allows no script inside the page.
                    body = body.replace(b"<head>", b'<head><script src="/_preload.js"></script>', 1)
                at = rule if isinstance(rule, int) else None
                self.answer(200, body, os.path.splitext(name)[1], at)

            def answer(self, status, body, extension="", at=None):
                self.send_response(status)
                self.send_header("Content-Type", staged.TYPES.get(extension, "application/octet-stream"))
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-cache")
                for header, value in web_server.policy_headers():
                    self.send_header(header, value)
                self.end_headers()
                try:
                    if at is not None:
                        self.wfile.write(body[:at])
                        self.wfile.flush()
                        staged.held.set()
                        staged.go.wait(60)
                        body = body[at:]
                    self.wfile.write(body)
                except OSError:
                    pass  # the browser gave up on it

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                pass  # a browser that drops a connection it no longer needs

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.address = f"http://127.0.0.1:{self.port}/"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def hold(self, path, at):
        self.held.clear()
        self.go.clear()
        self.rules[path] = at

    def fail(self, path, how):
        self.rules[path] = how

    def release(self):
        self.go.set()

    def clear(self):
        self.rules = {}
        self.go.set()
        self.speak.set()

    def close(self):
        self.go.set()
        self.speak.set()
        self.server.shutdown()
        self.server.server_close()


class WebKit(_WebDriverInput):
    """A web server for the build and WebKitGTK's MiniBrowser on an Xvfb of its own, talked to
    through WebKitWebDriver (classic WebDriver over HTTP)."""
    name = "webkit"
    # Debian's, beside its WebKitGTK library (libwebkit2gtk-4.1-0).
    MINIBROWSER = next(iter(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")), "MiniBrowser")

    def __init__(self, web_dir, reduced_motion=False):
        self.web_dir = web_dir
        self.port, self.server = _serve(web_dir)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1400x1100x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = ":" + f.readline().strip()
        driver_port = free_port()
        environment = dict(os.environ, DISPLAY=display)
        environment.pop("WAYLAND_DISPLAY", None)
        # GTK's own settings, which WebKitGTK's prefers-reduced-motion follows: animations off is
        # how a GTK desktop asks for reduced motion.
        self.config = tempfile.mkdtemp(prefix="kerrowind-webkit-config-")
        environment["XDG_CONFIG_HOME"] = self.config
        for gtk in ("gtk-3.0", "gtk-4.0"):
            os.makedirs(os.path.join(self.config, gtk))
            with open(os.path.join(self.config, gtk, "settings.ini"), "w") as f:
                f.write(f"[Settings]\ngtk-enable-animations={'false' if reduced_motion else 'true'}\n")
        # What the driver, MiniBrowser and its web process say, for a failure's message.
        handle, self.log = tempfile.mkstemp(prefix="kerrowind-webkit-", suffix=".log")
        os.close(handle)
        with open(self.log, "ab") as log:
            self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={driver_port}"], env=environment,
                                           stdout=log, stderr=subprocess.STDOUT)
        self.base = f"http://127.0.0.1:{driver_port}"
        for _ in range(500):
            try:
                urllib.request.urlopen(self.base + "/status").read()
                break
            except OSError:
                time.sleep(0.02)
        self.session = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.MINIBROWSER, "args": ["--automation"]},
            # A navigation returns at once: the driver answers nothing else until it is over, and
            # a first visit holds the page's load (open() waits for the new page itself).
            "pageLoadStrategy": "none"}}})["sessionId"]
        # Not as large as the other engines' windows: WebKitGTK paints a window in software here,
        # and at 6000 x 3000 it painted none for seconds while the program ran (every look at
        # the page waited 2 to 3 s for it), where the slowest paces need drags that far.
        self.request("POST", f"/session/{self.session}/window/rect", {"x": 0, "y": 0, "width": 1280, "height": 1024})

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        ask = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(ask, timeout=60) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path}: {e.read().decode(errors='replace')[:300]}"
                               f"{self.last_words()}") from None

    def last_words(self):
        """The end of what the driver and the browser have printed, if anything."""
        with open(self.log, "rb") as log:
            log.seek(0, os.SEEK_END)
            log.seek(max(0, log.tell() - 1500))
            text = log.read().decode(errors="replace").strip()
        return f"\nWebKitWebDriver and MiniBrowser said, last:\n{text}" if text else ""

    def eval(self, expression):
        text = self.request("POST", f"/session/{self.session}/execute/sync",
                            {"script": f"return {_as_json(expression)};", "args": []})
        return json.loads(text) if isinstance(text, str) else None

    def perform(self, actions, wait=True):
        """Performs WebDriver actions; without `wait`, from a thread of its own (the driver still
        answers one command at a time)."""
        if wait:
            self.request("POST", f"/session/{self.session}/actions", {"actions": actions})
        else:
            threading.Thread(target=self.request, args=("POST", f"/session/{self.session}/actions",
                                                        {"actions": actions}), daemon=True).start()

    def open(self, device=None, before=None):
        """Loads the page afresh, and waits until the program in it has its window."""
        if device or before:
            raise NotImplementedError("WebKitWebDriver has no device emulation")
        self.leave_page()
        address = _fresh_address(self.port)
        self.request("POST", f"/session/{self.session}/url", {"url": address})
        _wait_for_page(self, address)

    def release_actions(self):
        self.request("DELETE", f"/session/{self.session}/actions")

    def blank(self):
        self.request("POST", f"/session/{self.session}/url", {"url": "about:blank"})
        _wait_for_page(self, "about:blank", program=False)

    def visit(self, address, slow=1):
        """Asks for `address` and goes on at once, however far it has come (`slow` is for an
        engine that can slow the processor)."""
        self.leave_page()
        self.request("POST", f"/session/{self.session}/url", {"url": address})

    def hide(self):
        """Minimises the browser's window (a tab WebKitWebDriver opens never comes to the front)."""
        self.request("POST", f"/session/{self.session}/window/minimize", {})

    def show(self):
        """Restores the window at its size."""
        self.request("POST", f"/session/{self.session}/window/rect", {"x": 0, "y": 0, "width": 1280, "height": 1024})

    def first_visit(self, preload=None):
        """As Browser.first_visit, through a StagedServer: a new origin, the preload script put
        first in the page, the program's script held by the server."""
        self.close_staged()
        self.staged = StagedServer(self.web_dir, preload)
        self.staged.hold("kerrowind.js", 0)
        self.leave_page()
        address = f"http://127.0.0.1:{self.staged.port}/"
        self.request("POST", f"/session/{self.session}/url", {"url": address})
        if not self.staged.held.wait(20):
            raise RuntimeError("the page did not ask for the program's script")
        _wait_for_page(self, address, program=False)
        return self.staged.release

    def close_staged(self):
        if getattr(self, "proxy", None):
            self.staged.close()
            self.staged = None

    def close(self):
        self.close_staged()
        try:
            self.request("DELETE", f"/session/{self.session}")
        except Exception:  # noqa: BLE001 (it may have gone)
            pass
        _end(self.driver, self.xvfb, self.server)
        shutil.rmtree(self.config, ignore_errors=True)
        os.remove(self.log)


ENGINES = {"chromium": Browser, "firefox": Firefox, "webkit": WebKit}
