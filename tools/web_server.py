#!/usr/bin/python3
"""web_server: serves the web build's folder as a real host should: what compresses goes out
compressed, from the gzip -9 copies the build keeps beside each file (FILE.gz), to a browser that
takes gzip (Content-Encoding: gzip, Vary: Accept-Encoding); the rest as it is. The module goes out
as application/wasm, so browsers compile it as it arrives. Revalidations are answered 304 (Last-
Modified), so a service worker keeping what the page fetched fetches nothing twice.

Usage: web_server.py FOLDER [PORT]   (127.0.0.1, PORT default 8080; 0 picks a free one, printed)

Also used by the web tests and benchmarks: Server(folder).port, .sent (bytes of bodies sent).
With KERROWIND_WEB_POLICY set (a file's path), every answer carries the strict policy a careful
host sets (POLICY_HEADERS; with KERROWIND_WEB_TRUSTED_TYPES=1, Trusted Types required too), and
the reports of anything the browser refused go to the end of that file, a line each.
"""
import functools
import http.server
import os
import sys
import threading


# The strictest policy the page runs under (docs/hosting.md gives it to hosts): everything from
# the page's own origin, the module compiled (wasm-unsafe-eval) and nothing evaluated, no script or
# style inside the page; and the headers that go with it.
POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; "
          "worker-src 'self'; manifest-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'")
POLICY_HEADERS = [
    ("X-Content-Type-Options", "nosniff"),
    ("Referrer-Policy", "no-referrer"),
    # Nothing the page does not use: it asks for no device, sensor or payment.
    ("Permissions-Policy", "accelerometer=(), camera=(), geolocation=(), gyroscope=(), magnetometer=(), "
                           "microphone=(), payment=(), usb=(), interest-cohort=()"),
]
REPORTS_PATH = "/csp-reports"


def policy_headers():
    """The headers a host under the strict policy sends, reports to REPORTS_PATH; none unless
    KERROWIND_WEB_POLICY is set."""
    if not os.environ.get("KERROWIND_WEB_POLICY"):
        return []
    policy = POLICY
    if os.environ.get("KERROWIND_WEB_TRUSTED_TYPES") == "1":
        policy += "; require-trusted-types-for 'script'"
    return [("Content-Security-Policy", policy + "; report-uri " + REPORTS_PATH)] + POLICY_HEADERS


def take_report(handler):
    """A browser's report of what the policy refused, kept at the end of the reports file."""
    length = int(handler.headers.get("Content-Length", "0") or 0)
    report = handler.rfile.read(length).decode("utf-8", "replace").replace("\n", " ")
    with open(os.environ["KERROWIND_WEB_POLICY"], "a") as f:
        f.write(report + "\n")
    handler.send_response(204)
    handler.send_header("Content-Length", "0")
    handler.end_headers()


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript"}
    counter = None  # the Server, to count what is sent

    def log_message(self, *args):
        pass

    def send_head(self):
        self.compressed = None
        path = super().translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if os.path.isfile(path + ".gz"):
            self.vary = True
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                self.compressed = path
        else:
            self.vary = False
        return super().send_head()

    def translate_path(self, path):
        if getattr(self, "compressed", None):
            return self.compressed + ".gz"
        return super().translate_path(path)

    def guess_type(self, path):
        return super().guess_type(path[:-3] if getattr(self, "compressed", None) else path)

    def do_POST(self):  # noqa: N802 (the standard library's name)
        if os.environ.get("KERROWIND_WEB_POLICY") and self.path.split("?")[0] == REPORTS_PATH:
            return take_report(self)
        self.send_error(405)

    def end_headers(self):
        for name, value in policy_headers():
            self.send_header(name, value)
        if getattr(self, "compressed", None):
            self.send_header("Content-Encoding", "gzip")
        if getattr(self, "vary", False):
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()

    def copyfile(self, source, destination):
        start = source.tell()
        super().copyfile(source, destination)
        if self.counter:
            self.counter.sent += source.tell() - start


class Server:
    """The folder served from 127.0.0.1 by a thread of this process, counting the bytes it sends."""

    def __init__(self, root, port=0):
        self.sent = 0
        handler = type("CountingHandler", (Handler,), {"counter": self})
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=root))
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.split("\n\n")[1])
    server = Server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8080)
    print(f"kerrowind: open http://127.0.0.1:{server.port}/ in a browser", flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        server.close()


if __name__ == "__main__":
    main()
