#!/usr/bin/env python3
"""The dashboard's HTTP side against a station of virtual printers, on loopback.

dashboard_api_test.py --dl PATH --sim PATH
"""

import argparse
import http.client
import json
import os
import re
import select
import socket
import sys
import threading
import time
import unittest
from urllib.parse import urlparse

from bench_harness import Bench, Screen, firmware_image

TOKEN = "e2e-token-0123456789"
ARGS = None


def raw_request(port, text, read_all=True):
    """Sends `text` as it is (no client rewrites the target) and returns the answer's bytes."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    sock.sendall(text.encode("latin-1"))
    data = b""
    while read_all:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    sock.close()
    return data


class DashboardApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bench = Bench(ARGS.dl, ARGS.sim)
        image = cls.bench.write_file("fw.bin", firmware_image(24 * 1024))
        printers = cls.bench.write_printers(["left", "right"])
        # left is there and takes about three seconds; right never appears.
        cls.bench.start_sim(["link-1"], "--baud", "76800", "--jobs", "1")
        url = cls.bench.start_dl(["--printers", printers, "--station", "--log-dir", cls.bench.path("logs"),
                                  "--trace", cls.bench.path("traces"), "--dashboard-token", TOKEN, "firmware", image])
        cls.port = urlparse(url).port
        cls.auth = {"Authorization": "Bearer " + TOKEN}

    @classmethod
    def tearDownClass(cls):
        try:
            cls.status = cls.bench.stop_dl()
        finally:
            cls.bench.close()

    def get(self, path, headers=None, method="GET"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request(method, path, headers=headers or {})
        response = conn.getresponse()
        body = response.read()
        conn.close()
        return response, body

    def state(self):
        response, body = self.get("/api/state", self.auth)
        self.assertEqual(response.status, 200)
        return json.loads(body)

    def test_without_the_token_nothing_of_the_bench(self):
        for path in ["/", "/api/state", "/api/events", "/logs/left", "/?token=wrong-token"]:
            for headers in [{}, {"Authorization": "Bearer wrong-token-000"}, {"Cookie": "zelt_dashboard=" + TOKEN},
                            {"Cookie": "zelt_dashboard_%d=nope" % self.port},
                            {"Cookie": "zelt_dashboard_%d=%s" % (self.port, TOKEN)},
                            {"Cookie": "zelt_dashboard_%d=%s" % (self.port + 1, TOKEN)}]:
                response, body = self.get(path, headers)
                self.assertEqual(response.status, 401, path)
                self.assertIn("Bearer", response.getheader("WWW-Authenticate"))
                self.assertNotIn(b"left", body)
                self.assertNotIn(b"firmware", body)

    def test_token_in_the_url_once_then_a_cookie(self):
        response, _ = self.get("/?token=" + TOKEN)
        self.assertEqual(response.status, 303)
        self.assertEqual(response.getheader("Location"), "/")
        cookie = response.getheader("Set-Cookie")
        # The dashboard's own cookie, holding a value of the run's, never the token.
        self.assertTrue(cookie.startswith("zelt_dashboard_%d=" % self.port), cookie)
        self.assertNotIn(TOKEN, cookie)
        for attribute in ["HttpOnly", "SameSite=Strict", "Path=/"]:
            self.assertIn(attribute, cookie)
        response, body = self.get("/", {"Cookie": cookie.split(";")[0]})
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "text/html; charset=utf-8")
        self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))
        page = body.decode("utf-8")
        # Works on a network without internet: nothing is loaded from elsewhere.
        for outside in ["http://", "https://", "src=\"", "<link"]:
            self.assertNotIn(outside, page)
        self.assertNotIn("innerHTML", page)

    def test_token_in_the_url_leaves_it_on_every_path(self):
        for target, location in [("/index.html?token=" + TOKEN, "/index.html"),
                                 ("/api/state?token=" + TOKEN, "/api/state"),
                                 ("/api/events?token=" + TOKEN, "/api/events"),
                                 ("/logs/left?x=1&token=" + TOKEN, "/logs/left?x=1"),
                                 ("//evil.example/?token=" + TOKEN, "/")]:
            answer = raw_request(self.port, "GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
                                 % target).decode("latin-1")
            head = answer.split("\r\n\r\n")[0]
            self.assertTrue(head.startswith("HTTP/1.1 303"), (target, head))
            self.assertIn("\r\nLocation: %s\r\n" % location, head)
            self.assertIn("Set-Cookie: zelt_dashboard_%d=" % self.port, head)
            self.assertNotIn("Set-Cookie: zelt_dashboard_%d=%s" % (self.port, TOKEN), head)

    def test_only_requests_that_name_it(self):
        """DNS rebinding: another name resolving to 127.0.0.1 reads nothing, with the token or without."""
        cookie = self.get("/?token=" + TOKEN)[0].getheader("Set-Cookie").split(";")[0]
        for host, status in [("127.0.0.1:%d" % self.port, 200), ("localhost:%d" % self.port, 200),
                             ("127.0.0.1", 200), ("LocalHost.", 200),
                             ("evil.example:%d" % self.port, 421), ("evil.example", 421),
                             ("localhost.evil.example", 421), ("127.0.0.1.nip.example", 421), ("", 421)]:
            for credentials in ["Authorization: Bearer %s\r\n" % TOKEN, "Cookie: %s\r\n" % cookie]:
                answer = raw_request(self.port, "GET /api/state HTTP/1.1\r\nHost: %s\r\n%sConnection: close\r\n\r\n"
                                     % (host, credentials))
                self.assertTrue(answer.startswith(b"HTTP/1.1 %d" % status), (host, answer[:60]))
                if status != 200:
                    self.assertNotIn(b"left", answer)
                    self.assertNotIn(b"Set-Cookie", answer)
            answer = raw_request(self.port, "GET /?token=%s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                                 % (TOKEN, host))
            self.assertTrue(answer.startswith(b"HTTP/1.1 %d" % (303 if status == 200 else status)), (host, answer[:60]))
        # HTTP/1.0 with no Host at all.
        answer = raw_request(self.port, "GET /api/state HTTP/1.0\r\nAuthorization: Bearer %s\r\n\r\n" % TOKEN)
        self.assertTrue(answer.startswith(b"HTTP/1.0 421"), answer[:60])

    def test_too_large_or_malformed_gets_a_status_and_why(self):
        host = "Host: 127.0.0.1\r\nAuthorization: Bearer %s\r\n" % TOKEN
        for request, status in [("GET / HTTP/1.1\r\n%sX-Big: %s\r\n\r\n" % (host, "a" * 9000), 431),
                                ("GET / HTTP/1.1\r\n%sContent-Length: 5000\r\n\r\n%s" % (host, "b" * 5000), 413),
                                ("GET / HTTP/1.1\r\n%sContent-Length: nope\r\n\r\n" % host, 400),
                                ("NOT HTTP AT ALL\r\n\r\n", 400),
                                ("GET / HTTP/1.1\r\nBad Header Line\r\n\r\n", 400)]:
            answer = raw_request(self.port, request)
            self.assertTrue(answer.startswith(b"HTTP/1.1 %d" % status), (request[:40], answer[:60]))
            body = answer.split(b"\r\n\r\n", 1)[1]
            self.assertEqual(body.count(b"\n"), 1, body)
            self.assertNotIn(b"left", answer)

    def test_no_secret_in_logs_and_logs_for_their_owner(self):
        logs = self.bench.path("logs")
        written = [os.path.join(logs, "left.log"), self.bench.path("traces/left.trace")]
        deadline = time.time() + 10
        while not all(os.path.exists(path) for path in written) and time.time() < deadline:
            time.sleep(0.05)
        for path in written + [os.path.join(logs, name) for name in os.listdir(logs)]:
            self.assertEqual(os.stat(path).st_mode & 0o007, 0, path)
            with open(path, "rb") as f:
                text = f.read()
            self.assertNotIn(TOKEN.encode(), text, path)
        for path in written:
            with open(path, "rb") as f:
                self.assertIn(b"--dashboard-token ****", f.read(), path)
        # A link in the log folder is never served: right never wrote its log.
        secret = self.bench.write_file("secret.txt", b"TOP-SECRET\n")
        right = os.path.join(logs, "right.log")
        if os.path.exists(right):
            os.remove(right)
        os.symlink(secret, right)
        try:
            response, body = self.get("/logs/right", self.auth)
            self.assertEqual(response.status, 404)
            self.assertNotIn(b"TOP-SECRET", body)
        finally:
            os.remove(right)

    def test_no_lock_out_before_the_token(self):
        """Idle and one-byte-a-second connections, renewed as they close, leave a browser with the token served."""
        stop = threading.Event()
        held = {"idle": [], "slow": []}
        drips = [0]

        def attack():
            request = b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            sent = {}
            last_drip = time.time()
            while not stop.is_set():
                for kind in held:
                    alive = []
                    for sock in held[kind]:
                        readable, _, _ = select.select([sock], [], [], 0)
                        if readable:
                            try:
                                closed = not sock.recv(4096)
                            except OSError:
                                closed = True
                            if closed:
                                sock.close()
                                continue
                        alive.append(sock)
                    while len(alive) < 200 and not stop.is_set():
                        try:
                            alive.append(socket.create_connection(("127.0.0.1", self.port), timeout=2))
                        except OSError:
                            break
                    held[kind] = alive
                if time.time() - last_drip >= 1:
                    last_drip = time.time()
                    for sock in held["slow"]:
                        at = sent.get(sock.fileno(), 0)
                        try:
                            sock.send(request[at % len(request):at % len(request) + 1])
                        except OSError:
                            pass
                        sent[sock.fileno()] = at + 1
                    drips[0] += 1
                stop.wait(0.05)
            for kind in held:
                for sock in held[kind]:
                    sock.close()

        thread = threading.Thread(target=attack)
        thread.start()
        try:
            deadline = time.time() + 10
            while len(held["idle"]) + len(held["slow"]) < 400 and time.time() < deadline:
                time.sleep(0.05)
            for _ in range(5):
                started = time.time()
                response, body = self.get("/", self.auth)
                self.assertEqual(response.status, 200)
                sock = socket.create_connection(("127.0.0.1", self.port), timeout=5)
                sock.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\n\r\n"
                              % TOKEN).encode())
                data = b""
                while b"event: state" not in data and time.time() - started < 5:
                    chunk = sock.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                sock.close()
                self.assertIn(b"event: state", data)
                self.assertLess(time.time() - started, 2.0)
                # The next try after the slow ones have dripped again.
                drip = drips[0]
                deadline = time.time() + 10
                while drips[0] == drip and time.time() < deadline:
                    time.sleep(0.05)
        finally:
            stop.set()
            thread.join()

    def test_state_shape(self):
        deadline = time.time() + 15
        state = self.state()
        while state["printers"][0]["state"] == "waiting" and time.time() < deadline:
            time.sleep(0.05)
            state = self.state()
        self.assertEqual(state["version"], 1)
        self.assertTrue(state["station"])
        self.assertEqual(state["job"]["command"], "firmware")
        self.assertEqual([p["label"] for p in state["printers"]], ["left", "right"])
        left, right = state["printers"]
        for key in ["port", "state", "detail", "step", "steps", "sent", "total", "bytes", "rate", "secondsLeft",
                    "crc", "error", "lastError", "passes", "failures", "log"]:
            self.assertIn(key, left)
        # Sending, or already through (the virtual printer then leaves: gone).
        self.assertIn(left["state"], ["sending", "done", "gone"])
        self.assertEqual(right["state"], "waiting")
        self.assertEqual(state["totals"]["printers"], 2)
        self.assertEqual(state["job"]["file"], "fw.bin")
        self.assertEqual(state["job"]["size"], 24 * 1024)
        self.assertEqual(len(state["job"]["sha256"]), 64)

    def test_read_only(self):
        for method in ["POST", "PUT", "DELETE", "PATCH", "OPTIONS"]:
            response, _ = self.get("/api/state", self.auth, method)
            self.assertEqual(response.status, 405, method)
            self.assertEqual(response.getheader("Allow"), "GET, HEAD")
        response, body = self.get("/api/state", self.auth, "HEAD")
        self.assertEqual(response.status, 200)
        self.assertEqual(body, b"")

    def test_logs_only_of_the_bench_printers(self):
        response, body = self.get("/logs/left", self.auth)
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "text/plain; charset=utf-8")
        self.assertEqual(response.getheader("X-Content-Type-Options"), "nosniff")
        self.assertIn(b"left", body)
        for target in ["/logs/../etc/passwd", "/logs/..%2F..%2F..%2Fetc%2Fpasswd", "/logs/%2Fetc%2Fpasswd",
                       "/logs/left.log", "/logs/nobody", "/logs/", "/logs/summary", "/../../etc/passwd"]:
            answer = raw_request(self.port, "GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\n"
                                 "Connection: close\r\n\r\n" % (target, TOKEN))
            self.assertRegex(answer.split(b"\r\n")[0], rb"HTTP/1.1 40[04]", target)
            self.assertNotIn(b"root:", answer)

    def test_events_then_at_most_32_clients(self):
        streams = []
        try:
            for _ in range(32):
                sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
                sock.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\n\r\n"
                              % TOKEN).encode())
                head = b""
                while b"event: state" not in head:
                    chunk = sock.recv(65536)
                    self.assertTrue(chunk, "a stream closed early")
                    head += chunk
                self.assertTrue(head.startswith(b"HTTP/1.1 200"))
                self.assertIn(b"text/event-stream", head)
                streams.append(sock)
            answer = raw_request(self.port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s"
                                 "\r\nConnection: close\r\n\r\n" % TOKEN)
            self.assertTrue(answer.startswith(b"HTTP/1.1 503"), answer[:40])
            self.assertNotIn(b"left", answer)
            # Only who passed the token takes a place: the others are told so, not 503.
            answer = raw_request(self.port, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            self.assertTrue(answer.startswith(b"HTTP/1.1 401"), answer[:40])
            # One leaves: the next is served.
            streams.pop().close()
            deadline = time.time() + 5
            while True:
                response, _ = self.get("/api/state", self.auth)
                if response.status == 200 or time.time() > deadline:
                    break
                time.sleep(0.05)
            self.assertEqual(response.status, 200)
            # The streams carry the --progress json lines and tiles.
            data = b""
            deadline = time.time() + 10
            while b"event: bench" not in data and time.time() < deadline:
                data += streams[0].recv(65536)
            self.assertIn(b"event: bench", data)
        finally:
            for sock in streams:
                sock.close()

    def test_token_from_a_file_or_the_environment_never_in_the_process_list(self):
        secret = "from-elsewhere-0123456789"
        for how in ["file", "environment"]:
            bench = Bench(ARGS.dl, ARGS.sim)
            try:
                printers = bench.write_printers(["nobody"])  # never there: the station waits
                args = ["--printers", printers, "--station"]
                if how == "file":
                    args += ["--dashboard-token-file", bench.write_file("token.txt", (secret + "\n").encode())]
                else:
                    bench.env["ZELT_DASHBOARD_TOKEN"] = secret
                url = bench.start_dl(args + ["firmware", bench.write_file("fw.bin", firmware_image(1024))])
                port = urlparse(url).port
                with open("/proc/%d/cmdline" % bench.run.pid, "rb") as f:
                    self.assertNotIn(secret.encode(), f.read())
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                conn.request("GET", "/api/state")
                self.assertEqual(conn.getresponse().status, 401, how)
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                conn.request("GET", "/api/state", headers={"Authorization": "Bearer " + secret})
                self.assertEqual(conn.getresponse().status, 200, how)
                conn.close()
                self.assertNotIn(secret, bench.stderr())
            finally:
                bench.stop_dl()
                bench.close()

    def test_several_benches_on_one_screen(self):
        """The screen passes on a bench's answers with its token and says why one is not answering."""
        bench = "http://127.0.0.1:%d/" % self.port
        screen_token = "screen-token-0123"
        screen = Screen(ARGS.dl, [bench + "?token=" + TOKEN, bench, "http://127.0.0.1:1/"], self.bench.work,
                        ["--token", screen_token])
        try:
            port = urlparse(screen.url).port
            auth = {"Authorization": "Bearer " + screen_token}

            def get(path, headers=None, method="GET"):
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
                conn.request(method, path, headers=headers if headers is not None else auth)
                response = conn.getresponse()
                body = response.read()
                conn.close()
                return response, body

            # The screen asks for its own token, never the bench's.
            for path in ["/", "/api/stations", "/api/events", "/stations/0/api/state"]:
                self.assertEqual(get(path, {})[0].status, 401, path)
                self.assertEqual(get(path, {"Authorization": "Bearer " + TOKEN})[0].status, 401, path)
            response, body = get("/api/stations")
            listed = json.loads(body)
            self.assertEqual([s["name"] for s in listed["stations"]],
                             ["127.0.0.1:%d" % self.port] * 2 + ["127.0.0.1:1"])
            self.assertNotIn(TOKEN.encode(), body)

            response, body = get("/stations/0/api/state")
            self.assertEqual(response.status, 200)
            self.assertEqual(response.getheader("Content-Type"), "application/json")
            self.assertIsNone(response.getheader("Set-Cookie"))
            self.assertEqual([p["label"] for p in json.loads(body)["printers"]], ["left", "right"])
            response, body = get("/stations/0/logs/left")
            self.assertEqual((response.status, response.getheader("Content-Type")), (200, "text/plain; charset=utf-8"))
            self.assertIn(b"left", body)
            for target in ["/stations/0/logs/..%2F..%2Fetc%2Fpasswd", "/stations/0/../../etc/passwd",
                           "/stations/0/", "/stations/3/api/state"]:
                answer = raw_request(port, "GET %s HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer %s\r\n"
                                     "Connection: close\r\n\r\n" % (target, screen_token))
                self.assertTrue(answer.startswith(b"HTTP/1.1 404"), (target, answer[:40]))
                self.assertNotIn(b"root:", answer)
            self.assertEqual(get("/stations/0/api/state", auth, "POST")[0].status, 405)

            # Without its token the bench refuses; a bench not there is not answering.
            response, body = get("/stations/1/api/state")
            self.assertEqual(response.status, 502)
            self.assertIn(b"asks for a token", body)
            response, body = get("/stations/2/api/state")
            self.assertEqual(response.status, 502)
            self.assertIn(b"127.0.0.1:1 is not answering", body)

            # One stream carries every bench: the first's state, why the others are not answering.
            sock = socket.create_connection(("127.0.0.1", port), timeout=10)
            sock.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\n\r\n"
                          % screen_token).encode())
            seen = {}
            data = b""
            deadline = time.time() + 10
            while len(seen) < 3 and time.time() < deadline:
                data += sock.recv(65536)
                for found in re.finditer(rb"event: station\ndata: (.*)\n\n", data):
                    event = json.loads(found.group(1))
                    seen.setdefault(event["station"], event)
            sock.close()
            self.assertEqual(seen[0]["type"], "state", seen)
            self.assertEqual(seen[0]["data"]["printers"][0]["label"], "left")
            self.assertIn("token", seen[1]["down"])
            self.assertIn("no connection", seen[2]["down"])
        finally:
            self.assertEqual(screen.close(), 0)

    def test_a_screen_reads_each_bench_once(self):
        """32 browsers on the screen hold one place on the bench: it still answers its own."""
        screen = Screen(ARGS.dl, ["http://127.0.0.1:%d/?token=%s" % (self.port, TOKEN)], self.bench.work)
        viewers = []
        try:
            port = urlparse(screen.url).port
            for _ in range(32):
                sock = socket.create_connection(("127.0.0.1", port), timeout=10)
                sock.sendall(b"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                data = b""
                # Each one, the first too, gets the bench's state.
                while b'"type":"state"' not in data:
                    chunk = sock.recv(65536)
                    self.assertTrue(chunk, "a viewer's stream closed early")
                    data += chunk
                viewers.append(sock)
            response, _ = self.get("/api/state", self.auth)
            self.assertEqual(response.status, 200)
        finally:
            for sock in viewers:
                sock.close()
            self.assertEqual(screen.close(), 0)

    def test_a_screen_takes_its_benches_from_a_file(self):
        """The benches' tokens stay out of the process list; the screen checks the Host too."""
        benches = self.bench.write_file("benches.txt", ("# the line\nhttp://127.0.0.1:%d/?token=%s  # left bench\n"
                                                        % (self.port, TOKEN)).encode())
        screen = Screen(ARGS.dl, [], self.bench.work, ["--benches", benches])
        try:
            port = urlparse(screen.url).port
            with open("/proc/%d/cmdline" % screen.proc.pid, "rb") as f:
                self.assertNotIn(TOKEN.encode(), f.read())
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
            conn.request("GET", "/stations/0/api/state")
            response = conn.getresponse()
            self.assertEqual(response.status, 200)
            self.assertEqual([p["label"] for p in json.loads(response.read())["printers"]], ["left", "right"])
            conn.close()
            answer = raw_request(port, "GET /stations/0/api/state HTTP/1.1\r\nHost: evil.example:%d\r\n"
                                 "Connection: close\r\n\r\n" % port)
            self.assertTrue(answer.startswith(b"HTTP/1.1 421"), answer[:60])
            self.assertNotIn(b"left", answer)
        finally:
            self.assertEqual(screen.close(), 0)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dl", required=True)
    parser.add_argument("--sim", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
