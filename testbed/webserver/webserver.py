#!/usr/bin/env python3
"""Local web server for the web-client tests and benchmark.

Usage: webserver.py --port-file PATH [--tls]

Listens on 127.0.0.1 on a free port and, once it accepts connections, writes "PORT <n>" to the
port file (whole, through a rename). It ends when a file named PATH.stop appears, on GET /quit,
or after two idle minutes (a test that crashed cannot stop it), and removes the port file as it
goes, so the starter knows it has ended.

With --tls it serves HTTPS with a self-signed certificate for "localhost", made with openssl
when the server starts, and closes every connection after one response (a reused connection
would skip the client's certificate check).

What a request gets is chosen by its path and query:
  /echo                 text/plain: verb, body length, SHA-256 of the body, then the raw headers
  /bytes?n=N            N bytes of the pattern byte(i) = i % 251
        &type=T         Content-Type (default application/octet-stream); &notype=1 sends none
        &ctname=NAME    header name written as given (e.g. content-type)
        &chunked=1      chunked transfer coding in uneven chunks
        &trickle=MS     the body in 16 pieces, MS milliseconds apart
        &cut=M          promise N bytes, send M, then reset the connection
        &delay=MS       wait before the status line
  /text?n=N             N bytes of UTF-8 text lines (text/plain; charset=utf-8)
  /status?code=C        status C with a short text body
  /empty                200 with Content-Length 0
  /quit                 ends the server
"""
import hashlib
import http.server
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

PATTERN = bytes(i % 251 for i in range(251 * 1024))  # whole periods, so slices stay in phase
IDLE_LIMIT = 120.0
last_activity = time.monotonic()


def pattern_slice(offset, count):
    out = bytearray()
    while count > 0:
        start = offset % 251
        take = min(count, len(PATTERN) - start)
        out += PATTERN[start:start + take]
        offset += take
        count -= take
    return bytes(out)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VantraTestServer/1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(data)
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length else b""

    def finish_headers(self):
        if self.server.close_each:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def do_any(self):
        global last_activity
        last_activity = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        body = self.read_body()
        delay = int(query.get("delay", "0"))
        if delay:
            time.sleep(delay / 1000.0)
        route = getattr(self, "route_" + url.path.strip("/"), None)
        if route is None:
            self.send_text(404, "no such route\r\n")
        else:
            route(query, body)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_any

    def send_text(self, code, text, ctype="text/plain; charset=utf-8"):
        data = text.encode("utf-8")
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.finish_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def route_echo(self, query, body):
        lines = ["verb=" + self.command, "length=%d" % len(body),
                 "sha256=" + hashlib.sha256(body).hexdigest(), "path=" + self.path, "headers:"]
        lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
        self.send_text(200, "\r\n".join(lines) + "\r\n")

    def route_status(self, query, body):
        code = int(query.get("code", "500"))
        self.send_text(code, "status %d from the test server\r\n" % code)

    def route_empty(self, query, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", "0")
        self.finish_headers()

    def route_quit(self, query, body):
        self.send_text(200, "bye\r\n")
        threading.Thread(target=self.server.shutdown, daemon=True).start()

    def route_text(self, query, body):
        n = int(query.get("n", "0"))
        line = "The quick brown fox \u00e9\u00e8 jumps over the lazy dog 0123456789.\r\n".encode("utf-8")
        data = (line * (n // len(line) + 1))[:n]
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(n))
        self.finish_headers()
        self.wfile.write(data)

    def route_bytes(self, query, body):
        n = int(query.get("n", "0"))
        self.send_response(200)
        if query.get("notype") != "1":
            self.send_header(query.get("ctname", "Content-Type"), query.get("type", "application/octet-stream"))
        chunked = query.get("chunked") == "1"
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(n))
        self.finish_headers()
        if "cut" in query:
            self.send_cut(min(int(query["cut"]), n))
        elif chunked:
            self.send_chunked(n)
        elif "trickle" in query:
            self.send_trickle(n, int(query["trickle"]))
        else:
            self.send_plain(n)

    def send_plain(self, n):
        block = PATTERN[:251 * 1024]  # a whole number of periods
        sent = 0
        while sent < n:
            take = min(len(block), n - sent)
            self.wfile.write(block[:take])
            sent += take

    def send_chunked(self, n):
        sizes = [1, 7, 100, 4096, 8191, 8193, 70000]
        sent, i = 0, 0
        while sent < n:
            take = min(sizes[i % len(sizes)], n - sent)
            self.wfile.write(b"%x\r\n" % take + pattern_slice(sent, take) + b"\r\n")
            sent += take
            i += 1
        self.wfile.write(b"0\r\n\r\n")

    def send_trickle(self, n, pause_ms):
        pieces = 16
        sent = 0
        for k in range(pieces):
            take = (n - sent) if k == pieces - 1 else n // pieces
            self.wfile.write(pattern_slice(sent, take))
            self.wfile.flush()
            sent += take
            time.sleep(pause_ms / 1000.0)

    def send_cut(self, m):
        self.wfile.write(pattern_slice(0, m))
        self.wfile.flush()
        time.sleep(0.05)
        # A reset rather than an orderly close (no FIN first): the client must see a broken
        # transfer, not a short one.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    close_each = False

    def handle_error(self, request, client_address):
        # Clients that abort or refuse the certificate break connections on purpose.
        pass


def make_certificate(folder):
    key = os.path.join(folder, "key.pem")
    cert = os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def watch_stop_file(server, stop_path):
    while not os.path.exists(stop_path):
        time.sleep(0.1)
    server.shutdown()


def watch_idle(server):
    while time.monotonic() - last_activity < IDLE_LIMIT:
        time.sleep(5)
    server.shutdown()


def main():
    args = sys.argv[1:]
    tls = "--tls" in args
    port_path = args[args.index("--port-file") + 1]
    server = Server(("127.0.0.1", 0), Handler)
    if tls:
        folder = tempfile.mkdtemp(prefix="vt-tls-")
        cert, key = make_certificate(folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        server.close_each = True
    threading.Thread(target=watch_stop_file, args=(server, port_path + ".stop"), daemon=True).start()
    threading.Thread(target=watch_idle, args=(server,), daemon=True).start()
    with open(port_path + ".tmp", "w") as f:
        f.write("PORT %d\n" % server.server_address[1])
    os.replace(port_path + ".tmp", port_path)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        for path in (port_path, port_path + ".stop"):
            try:
                os.remove(path)
            except OSError:
                pass
    if tls:
        for name in ("key.pem", "cert.pem"):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
