#!/usr/bin/python3
"""web_server: serves the web build's folder as a real host should: what compresses goes out
compressed, from the gzip -9 copies the build keeps beside each file (FILE.gz), to a browser that
takes gzip (Content-Encoding: gzip, Vary: Accept-Encoding); the rest as it is. The module goes out
as application/wasm, so browsers compile it as it arrives. Revalidations are answered 304 (Last-
Modified), so a service worker keeping what the page fetched fetches nothing twice.

Usage: web_server.py FOLDER [PORT]   (127.0.0.1, PORT default 8080; 0 picks a free one, printed)

Also used by the web tests and benchmarks: Server(folder).port, .sent (bytes of bodies sent).
"""
import functools
import http.server
import os
import sys
import threading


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

    def end_headers(self):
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
