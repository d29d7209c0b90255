#!/usr/bin/env python3
"""A small HTTP/1.1 server for the HTTP client tests, on loopback only.

It answers by path with fixed or scripted bytes (chunked bodies, HTTP/1.0
bodies framed by the close, malformed heads) and plays an HTTP proxy
(absolute request targets) and an HTTPS proxy (CONNECT). It prints the port
it listens on, then serves until stdin closes or it is killed. Every request
head it reads is appended to the log file named as the first argument,
followed by a line of five '=' characters.
"""

import socket
import sys
import threading

LOG_LOCK = threading.Lock()


def log_head(path, head):
    with LOG_LOCK:
        with open(path, "ab") as f:
            f.write(head + b"=====\n")


def read_head(conn, buf):
    while b"\r\n\r\n" not in buf:
        data = conn.recv(65536)
        if not data:
            return None, buf
        buf += data
    end = buf.index(b"\r\n\r\n") + 4
    return buf[:end], buf[end:]


def respond(conn, method, target, head, body):
    """Sends the answer; returns False when the connection is to close."""
    path = target
    if method == "CONNECT":
        if target.startswith("deny"):
            conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n")
            return True
        # The tunnel opens, but no server stands behind it: the first bytes
        # sent through it (a TLS greeting) close it, or half a second of
        # silence does.
        conn.sendall(b"HTTP/1.0 200 Connection established\r\n\r\n")
        conn.settimeout(0.5)
        try:
            conn.recv(65536)
        except OSError:
            pass
        return False
    if path.startswith("http://"):
        # An HTTP proxy's request: echo it.
        path = "/echo"
    if path.startswith("/echo"):
        payload = head + body
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(payload) + payload)
        return True
    if path == "/chunked":
        conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                     b"4\r\nWiki\r\n5\r\npedia\r\n0\r\nX-Trailer: dropped\r\n\r\n")
        return True
    if path == "/http10":
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the close")
        return False
    if path == "/http10-keepalive":
        conn.sendall(b"HTTP/1.0 204 No Content\r\nConnection: keep-alive\r\n\r\n")
        return True
    if path == "/close":
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + b"x" * 70000)
        return False
    if path == "/nobody":
        conn.sendall(b"HTTP/1.1 200 OK\r\nX-Kind: none\r\n\r\n")
        return True
    if path == "/redirect":
        conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: /echo/redirected\r\nContent-Length: 0\r\n\r\n")
        return True
    if path == "/cut":
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")
        return False
    if path == "/endless-head":
        conn.sendall(b"HTTP/1.1 200 OK\r\nX-Long: ")
        try:
            for _ in range(64):
                conn.sendall(b"a" * 8192)
        except OSError:
            pass
        return False
    if path.startswith("/raw/"):
        # Scripted bytes, hexadecimal in the path; the connection stays.
        conn.sendall(bytes.fromhex(path[5:]))
        return True
    conn.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
    return True


def serve(conn, log_path):
    buf = b""
    try:
        while True:
            head, buf = read_head(conn, buf)
            if head is None:
                return
            log_head(log_path, head)
            lines = head.split(b"\r\n")
            parts = lines[0].decode("latin-1").split(" ")
            method, target = parts[0], parts[1] if len(parts) > 1 else ""
            length = 0
            for line in lines[1:]:
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":", 1)[1])
            while len(buf) < length:
                data = conn.recv(65536)
                if not data:
                    return
                buf += data
            body, buf = buf[:length], buf[length:]
            if not respond(conn, method, target, head, body):
                return
    except OSError:
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def main():
    log_path = sys.argv[1]
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(64)
    print(srv.getsockname()[1], flush=True)

    def accept_loop():
        while True:
            conn, _ = srv.accept()
            threading.Thread(target=serve, args=(conn, log_path), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    # Ends with the test run: its end of the pipe closes.
    sys.stdin.read()


if __name__ == "__main__":
    main()
