"""Headless Chromium for the web build's tests and benchmark: a web server for the build, the
browser with one page, and its DevTools protocol over a websocket (Debian's python3-websockets)."""
import asyncio
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websockets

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


class Browser:
    """A web server for the build and a headless Chromium with one page, talked to over CDP."""

    def __init__(self, web_dir):
        self.port = free_port()
        self.server = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "web_server.py"),
             web_dir, str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.profile = tempfile.mkdtemp(prefix="kerrowind-chromium-")
        self.chromium = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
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
        for process in (self.chromium, self.server):
            process.terminate()
            process.wait(10)
        shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.next_id += 1
        ask = self.next_id
        self.loop.run_until_complete(self.ws.send(json.dumps({"id": ask, "method": method, "params": params})))
        while True:
            message = json.loads(self.loop.run_until_complete(self.ws.recv()))
            if message.get("id") == ask:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def wait_event(self, method, timeout=20):
        """The parameters of the next event `method` (events of enabled domains only)."""
        return self.wait_event_of((method,), timeout).get("params", {})

    def wait_event_of(self, methods, timeout=20):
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
            if "method" in message:
                self.events.append(message)
        raise RuntimeError(f"no {' or '.join(methods)} event came")

    def post(self, method, **params):
        """Sends a command without waiting for its answer (which call() later passes over)."""
        self.next_id += 1
        self.loop.run_until_complete(
            self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params})))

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
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.eval("typeof Module === 'object' && !!Module.kerrowind"):
                return
            time.sleep(0.02)
        raise RuntimeError("the page did not start the program")
