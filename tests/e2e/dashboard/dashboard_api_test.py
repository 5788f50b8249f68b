#!/usr/bin/env python3
"""The dashboard's HTTP side against a station of virtual printers, on loopback.

dashboard_api_test.py --dl PATH --sim PATH
"""

import argparse
import http.client
import json
import re
import socket
import sys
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
                                  "--dashboard-token", TOKEN, "firmware", image])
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
            for headers in [{}, {"Authorization": "Bearer wrong-token-000"}, {"Cookie": "zelt_dashboard=nope"}]:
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
        self.assertIn("HttpOnly", cookie)
        self.assertIn("SameSite=Strict", cookie)
        response, body = self.get("/", {"Cookie": cookie.split(";")[0]})
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "text/html; charset=utf-8")
        self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))
        page = body.decode("utf-8")
        # Works on a network without internet: nothing is loaded from elsewhere.
        for outside in ["http://", "https://", "src=\"", "<link"]:
            self.assertNotIn(outside, page)
        self.assertNotIn("innerHTML", page)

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
            answer = raw_request(self.port, "GET %s HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\n"
                                 "Connection: close\r\n\r\n" % (target, TOKEN))
            self.assertRegex(answer.split(b"\r\n")[0], rb"HTTP/1.1 40[04]", target)
            self.assertNotIn(b"root:", answer)

    def test_events_then_at_most_32_clients(self):
        streams = []
        try:
            for _ in range(32):
                sock = socket.create_connection(("127.0.0.1", self.port), timeout=10)
                sock.sendall(("GET /api/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\n\r\n"
                              % TOKEN).encode())
                head = b""
                while b"event: state" not in head:
                    chunk = sock.recv(65536)
                    self.assertTrue(chunk, "a stream closed early")
                    head += chunk
                self.assertTrue(head.startswith(b"HTTP/1.1 200"))
                self.assertIn(b"text/event-stream", head)
                streams.append(sock)
            answer = raw_request(self.port, "GET /api/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            self.assertTrue(answer.startswith(b"HTTP/1.1 503"), answer[:40])
            self.assertNotIn(b"left", answer)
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
                answer = raw_request(port, "GET %s HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\n"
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
            sock.sendall(("GET /api/events HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %s\r\n\r\n"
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


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dl", required=True)
    parser.add_argument("--sim", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
