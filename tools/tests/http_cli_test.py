#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""nimbolo-cli serve with curl as its client, and nimbolo-cli fetch.

usage: http_cli_test.py PATH-TO-nimbolo-cli
"""

import datetime
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

CLI = None
TIMEOUT = 20


def curl(*args):
    if shutil.which("curl") is None:
        raise AssertionError("curl is not installed (tools/install-deps installs it)")
    return subprocess.run(["curl", "-sS", "--max-time", "10", *args],
                          capture_output=True, timeout=TIMEOUT)


def raw_exchange(port, data, read_timeout=5.0):
    """Sends raw bytes, returns everything the server answers until it closes."""
    with socket.create_connection(("127.0.0.1", port), timeout=read_timeout) as s:
        s.sendall(data)
        chunks = []
        while True:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


class Server:
    """nimbolo-cli serve on a free port, stopped at the end."""

    def __init__(self, root):
        self.process = subprocess.Popen(
            [CLI, "serve", "--port", "0", "--root", root, "--bind", "127.0.0.1"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise AssertionError("serve did not start: %r %r" % (line, self.process.stderr.read()))
        self.port = int(match.group(1))

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=TIMEOUT)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.process.stdout.close()
            self.process.stderr.close()


def make_root():
    root = tempfile.mkdtemp(prefix="nimbolo-serve-")
    outside = tempfile.mkdtemp(prefix="nimbolo-outside-")
    with open(os.path.join(outside, "secret.txt"), "w") as f:
        f.write("do not serve\n")
    os.makedirs(os.path.join(root, "metar"))
    os.makedirs(os.path.join(root, "iwin", "AK"))
    os.makedirs(os.path.join(root, "sub"))
    with open(os.path.join(root, "hello.txt"), "w") as f:
        f.write("hello, world\n")
    with open(os.path.join(root, "sub", "index.html"), "w") as f:
        f.write("<p>index</p>\n")
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.write(bytes(range(256)) * 12000)
    with open(os.path.join(root, "metar", "KXYZ.txt"), "w") as f:
        f.write("KXYZ 121651Z 19011KT 10SM FEW020 BKN250 28/17 A3002 RMK AO2\r\n")
    with open(os.path.join(root, "iwin", "AK", "zone.html"), "w") as f:
        f.write("<PRE>\r\nAKZ020>022-221200-\r\n.TONIGHT...SNOW.\r\n$$\r\n</PRE>\r\n")
    with open(os.path.join(root, "iwin", "AK", "state.html"), "w") as f:
        f.write("<PRE>state</PRE>\r\n")
    stations = os.path.join(root, "data", "observations", "metar", "stations")
    os.makedirs(stations)
    with open(os.path.join(stations, "KXYZ.TXT"), "w") as f:
        f.write("2026/12/12 16:51\nKXYZ 121651Z 19011KT 10SM FEW020 BKN250 28/17 A3002 RMK AO2\n")
    with open(os.path.join(stations, "KNOD.TXT"), "w") as f:
        f.write("no date line here\n")
    os.symlink(os.path.join(outside, "secret.txt"), os.path.join(root, "escape.txt"))
    os.symlink(outside, os.path.join(root, "escape-dir"))
    os.symlink("hello.txt", os.path.join(root, "inside.txt"))
    os.mkfifo(os.path.join(root, "fifo"))
    return root, outside


class WithServer(unittest.TestCase):
    """A test class with one sample folder served for all its tests."""

    @classmethod
    def setUpClass(cls):
        cls.root, cls.outside = make_root()
        cls.server = Server(cls.root)

    @classmethod
    def tearDownClass(cls):
        code = cls.server.stop()
        shutil.rmtree(cls.root)
        shutil.rmtree(cls.outside)
        assert code == 0, "serve ended with %d" % code


class ServeTest(WithServer):

    def get(self, path, *args):
        result = curl("-i", *args, self.server.url(path))
        self.assertEqual(result.returncode, 0, result.stderr)
        head, _, body = result.stdout.partition(b"\r\n\r\n")
        return head.decode("latin-1"), body

    def test_get_file(self):
        head, body = self.get("/hello.txt")
        self.assertTrue(head.startswith("HTTP/1.1 200 OK"), head)
        self.assertIn("Content-Length: 13", head)
        self.assertIn("Content-Type: text/plain", head)
        self.assertEqual(body, b"hello, world\n")

    def test_head_gives_headers_only(self):
        result = curl("-I", self.server.url("/big.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout.decode()
        self.assertIn("Content-Length: 3072000", text)
        self.assertIn("Content-Type: application/octet-stream", text)
        self.assertTrue(text.endswith("\r\n\r\n"), "no body after a HEAD")

    def test_range_and_unsatisfiable_range(self):
        head, body = self.get("/big.bin", "-r", "3000000-")
        self.assertTrue(head.startswith("HTTP/1.1 206 Partial Content"), head)
        self.assertIn("Content-Range: bytes 3000000-3071999/3072000", head)
        self.assertEqual(body, (bytes(range(256)) * 12000)[3000000:])
        head, body = self.get("/hello.txt", "-r", "13-")
        self.assertTrue(head.startswith("HTTP/1.1 416 "), head)
        self.assertIn("Content-Range: bytes */13", head)
        self.assertEqual(body, b"")

    def test_curl_resumes_a_partial_download(self):
        target = os.path.join(self.outside, "partial.bin")
        with open(target, "wb") as f:
            f.write((bytes(range(256)) * 12000)[:1000000])
        result = curl("-C", "-", "-o", target, self.server.url("/big.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), bytes(range(256)) * 12000)

    def test_not_found_page_escapes_the_path(self):
        head, body = self.get("/%3Cscript%3Ealert(1)%3C/script%3E")
        self.assertTrue(head.startswith("HTTP/1.1 404 Not Found"), head)
        self.assertIn("Content-Type: text/html", head)
        self.assertNotIn(b"<script>", body)
        self.assertIn(b"&lt;script&gt;", body)
        self.assertTrue(body.startswith(b"<HTML>\r\n<HEAD><TITLE>Error</TITLE></HEAD>"))

    def test_paths_outside_the_root_are_refused(self):
        for path in ["/../" + os.path.basename(self.outside) + "/secret.txt",
                     "/%2e%2e/" + os.path.basename(self.outside) + "/secret.txt",
                     "/sub/../../etc/passwd", "/escape.txt", "/escape-dir/secret.txt"]:
            head, body = self.get(path, "--path-as-is")
            self.assertRegex(head, r"^HTTP/1.1 (403|404) ", path)
            self.assertNotIn(b"do not serve", body, path)
        head, body = self.get("/inside.txt")
        self.assertEqual(body, b"hello, world\n", "a link that stays inside is fine")
        head, _ = self.get("/fifo")
        self.assertTrue(head.startswith("HTTP/1.1 403"), head)

    def test_directory_serves_its_index(self):
        for path in ["/sub/", "/sub"]:
            head, body = self.get(path)
            self.assertEqual(body, b"<p>index</p>\n")
            self.assertIn("Content-Type: text/html", head, "typed by the index's name")
        head, _ = self.get("/metar")
        self.assertTrue(head.startswith("HTTP/1.1 404"), head)

    def test_metar_service(self):
        head, body = self.get("/cgi-bin/mgetmetar.pl?cccc=kxyz")
        self.assertTrue(head.startswith("HTTP/1.1 200 OK"), head)
        self.assertIn("Content-Type: text/html", head)
        self.assertIn(b"\nKXYZ 121651Z 19011KT 10SM FEW020 BKN250 28/17 A3002 RMK AO2\n\n", body)
        self.assertIn(b"</html>", body)
        self.assertNotIn(b"\r", body)
        head, _ = self.get("/cgi-bin/mgetmetar.pl?cccc=KABC")
        self.assertTrue(head.startswith("HTTP/1.1 404"), head)
        for query in ["cccc=../x", "cccc=KX", "other=1", "cccc=%3Cb%3E12"]:
            head, body = self.get("/cgi-bin/mgetmetar.pl?" + query)
            self.assertTrue(head.startswith("HTTP/1.1 400"), query)
            self.assertNotIn(b"<b>", body)

    def test_station_files_are_dated_just_before_the_request(self):
        head, body = self.get("/data/observations/metar/stations/KXYZ.TXT")
        self.assertTrue(head.startswith("HTTP/1.1 200 OK"), head)
        self.assertIn("Content-Type: text/plain", head)
        date, report, rest = body.decode().split("\n")
        self.assertEqual(rest, "")
        when = datetime.datetime.strptime(date, "%Y/%m/%d %H:%M").replace(
            tzinfo=datetime.timezone.utc)
        age = datetime.datetime.now(datetime.timezone.utc) - when
        self.assertGreater(age, datetime.timedelta(minutes=5))
        self.assertLess(age, datetime.timedelta(minutes=9))
        self.assertEqual(report, "KXYZ " + when.strftime("%d%H%M") +
                         "Z 19011KT 10SM FEW020 BKN250 28/17 A3002 RMK AO2")
        # A file of another form is served as it is; a missing one is 404.
        _, body = self.get("/data/observations/metar/stations/KNOD.TXT")
        self.assertEqual(body, b"no date line here\n")
        head, _ = self.get("/data/observations/metar/stations/KABC.TXT")
        self.assertTrue(head.startswith("HTTP/1.1 404"), head)
        head, _ = self.get("/data/observations/metar/stations/../../../../escape.txt")
        self.assertFalse(head.startswith("HTTP/1.1 200"), head)

    def test_forecast_pages(self):
        _, body = self.get("/iwin/AK/zone.html")
        self.assertIn(b"AKZ020>022-221200-", body)
        _, body = self.get("/iwin/AK/state.html")
        self.assertIn(b"state", body)
        for path in ["/iwin/XX/zone.html", "/iwin/AK/other.html", "/iwin/ABC/zone.html"]:
            head, _ = self.get(path)
            self.assertTrue(head.startswith("HTTP/1.1 404"), path)

    def test_malformed_requests_get_an_answer_and_do_not_stop_the_server(self):
        cases = [
            (b"\x00\x01\x02garbage\r\n\r\n", b"HTTP/1.1 400"),
            (b"GET /hello.txt HTTP/9.9\r\n\r\n", b"HTTP/1.1 400"),
            (b"BREW /pot HTTP/1.1\r\n\r\n", b"HTTP/1.1 501"),
            (b"BREW" * 5 + b" /pot HTTP/1.1\r\n\r\n", b"HTTP/1.1 501"),
            (b"X" * 3000 + b" /pot HTTP/1.1\r\n\r\n", b"HTTP/1.1 501"),
            (b"GET /hello.txt HTTP/1.1 extra\r\n\r\n", b"HTTP/1.1 400"),
            (b"GET /hello.txt HTTP/1.1 HTTP/1.1\r\n\r\n", b"HTTP/1.1 400"),
            (b"GET /" + b"a" * 5000 + b" HTTP/1.1\r\n\r\n", b"HTTP/1.1 414"),
            (b"GET / HTTP/1.1\r\n" + b"X-Big: " + b"b" * 20000 + b"\r\n\r\n", b"HTTP/1.1 431"),
            (b"GET / HTTP/1.1\r\n" + b"X: y\r\n" * 150 + b"\r\n", b"HTTP/1.1 400"),
            (b"GET relative HTTP/1.1\r\nConnection: close\r\n\r\n", b"HTTP/1.1 400"),
            (b"GET /%zz HTTP/1.1\r\nConnection: close\r\n\r\n", b"HTTP/1.1 400"),
            (b"GET /a%00b HTTP/1.1\r\nConnection: close\r\n\r\n", b"HTTP/1.1 400"),
            (b"GET /hello.txt HTTP/1.1\r\nHost: x", b""),  # cut off: the server waits, then gives up
        ]
        for request, status in cases:
            answer = raw_exchange(self.server.port, request, read_timeout=1.0 if not status else 5.0)
            self.assertTrue(answer.startswith(status), (request[:40], answer[:80]))
        _, body = self.get("/hello.txt")
        self.assertEqual(body, b"hello, world\n")

    def test_heads_that_could_pass_for_two_messages_are_refused_once(self):
        # Each would, read loosely, turn its tail into a second request (or
        # make a hidden field count): one refusal, then the connection ends.
        long_line = lambda n: b"X-Long: " + b"a" * (n - 8)
        cases = [
            (long_line(4093) + b"\r\n", b"HTTP/1.1 206"),
            (long_line(4094) + b"\r\n", b"HTTP/1.1 206"),
            (long_line(4095) + b"\r\n", b"HTTP/1.1 431"),
            (long_line(4096) + b"\r\n", b"HTTP/1.1 431"),
            (long_line(4095) + b"Range: bytes=0-1\r\n", b"HTTP/1.1 431"),
            (b"Content-Length: 0\r\nContent-Length: 40\r\n", b"HTTP/1.1 400"),
            (b"Content-Length : 40\r\n", b"HTTP/1.1 400"),
            (b"Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", b"HTTP/1.1 400"),
            (b"X-A: a\x00b\r\n", b"HTTP/1.1 400"),
        ]
        for fields, status in cases:
            request = (b"GET /hello.txt HTTP/1.1\r\nHost: x\r\n" + fields + b"Range: bytes=1-\r\n\r\n"
                       b"GET /hello.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            answer = raw_exchange(self.server.port, request)
            self.assertTrue(answer.startswith(status), (fields[:40], answer[:80]))
            if status != b"HTTP/1.1 206":
                self.assertEqual(answer.count(b"HTTP/1.1 "), 1, (fields[:40], answer[:200]))
        for line in [b"GET /hello.txt\x00 HTTP/1.1\r\n\r\n", b"GET /hello.txt\x07 HTTP/1.1\r\n\r\n"]:
            answer = raw_exchange(self.server.port, line)
            self.assertTrue(answer.startswith(b"HTTP/1.1 400"), (line, answer[:80]))

    def test_simple_request_gets_the_body_alone(self):
        self.assertEqual(raw_exchange(self.server.port, b"GET /hello.txt\r\n"), b"hello, world\n")

    def test_keep_alive_serves_several_requests_on_one_connection(self):
        answer = raw_exchange(self.server.port,
                              b"GET /hello.txt HTTP/1.1\r\nHost: x\r\n\r\n"
                              b"HEAD /hello.txt HTTP/1.1\r\nHost: x\r\n\r\n"
                              b"GET /hello.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertEqual(answer.count(b"HTTP/1.1 200 OK"), 3)
        self.assertEqual(answer.count(b"hello, world\n"), 2)
        self.assertIn(b"Connection: close", answer)

    def test_several_connections_at_once(self):
        idle = []
        for _ in range(5):
            s = socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
            s.sendall(b"GET /hello.txt HTTP/1.1\r\n")  # an unfinished request
            idle.append(s)
        try:
            results = [None] * 16

            def fetch(i):
                results[i] = curl(self.server.url("/big.bin")).stdout

            threads = [threading.Thread(target=fetch, args=(i,)) for i in range(16)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(TIMEOUT)
            for r in results:
                self.assertEqual(r, bytes(range(256)) * 12000)
        finally:
            for s in idle:
                s.close()


class StopTest(unittest.TestCase):
    def test_signals_end_the_server_cleanly_with_open_connections(self):
        root, outside = make_root()
        try:
            for sig in (signal.SIGTERM, signal.SIGINT):
                server = Server(root)
                idle = socket.create_connection(("127.0.0.1", server.port), timeout=5)
                idle.sendall(b"GET /hello.txt HTTP/1.1\r\nHost: x\r\n\r\n")
                idle.recv(4096)  # answered; the connection now waits for more
                started = time.monotonic()
                self.assertEqual(server.stop(sig), 0)
                self.assertLess(time.monotonic() - started, 5)
                idle.close()
        finally:
            shutil.rmtree(root)
            shutil.rmtree(outside)

    def test_bad_arguments(self):
        for args in (["--port", "70000"], ["--port", "x"], ["--bind", "nowhere"],
                     ["--root", "/no/such/folder"], ["--what"], ["--port"], ["--root"]):
            result = subprocess.run([CLI, "serve", *args], capture_output=True, text=True,
                                    timeout=TIMEOUT)
            self.assertNotEqual(result.returncode, 0, args)
            self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        result = subprocess.run([CLI, "serve", "--root", ".", "--port"], capture_output=True,
                                text=True, timeout=TIMEOUT)
        self.assertEqual(result.stderr, "nimbolo-cli serve: --port needs a value\n")

    def test_an_address_or_port_it_cannot_have_is_refused(self):
        # Never another port, never every interface: the reason and exit 1.
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen(1)
        try:
            cases = [
                (["--port", str(busy.getsockname()[1])], "Address already in use"),
                (["--port", "0", "--bind", "192.0.2.1"], "Cannot assign requested address"),
            ]
            for args, reason in cases:
                try:
                    result = subprocess.run([CLI, "serve", "--root", ".", *args],
                                            capture_output=True, text=True, timeout=5)
                except subprocess.TimeoutExpired as e:
                    self.fail("serve %s listened instead of failing: %r" % (args, e.stdout))
                self.assertEqual(result.returncode, 1, (args, result.stderr))
                self.assertEqual(result.stdout, "", args)
                self.assertIn(reason, result.stderr, args)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        finally:
            busy.close()


def dropping_server(body, announced):
    """A one-shot server that announces `announced` bytes, sends `body`, and closes."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)

    def run():
        for _ in range(4):  # the client may come back to resume
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            with conn:
                conn.recv(65536)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % announced + body)

    threading.Thread(target=run, daemon=True).start()
    return listener


def kept_alive_server(reply):
    """Answers every request with `reply` and keeps each connection open."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    held = []

    def run():
        for _ in range(8):
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            conn.recv(65536)
            conn.sendall(reply)
            held.append(conn)

    threading.Thread(target=run, daemon=True).start()
    return listener


class SlowClientTest(unittest.TestCase):
    """serve under twice as many trickling clients as it has room for."""

    SLOW = 1024  # the server holds 512 connections

    def setUp(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = min(hard, 4 * self.SLOW)
        if soft < wanted:
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
        self.root, self.outside = make_root()
        self.server = Server(self.root)

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.root)
        shutil.rmtree(self.outside)

    def test_a_fresh_request_is_answered_while_slow_clients_wait(self):
        slow = []
        try:
            for _ in range(self.SLOW):
                s = socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
                s.sendall(b"GET /hello.txt HTTP/1.1\r\nX-Slow: ")
                slow.append(s)
            for s in slow:
                try:
                    s.send(b"a")
                except OSError:
                    pass
            start = time.monotonic()
            answer = raw_exchange(self.server.port,
                                  b"GET /hello.txt HTTP/1.1\r\nConnection: close\r\n\r\n")
            self.assertLess(time.monotonic() - start, 1.0)
            self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK"), answer[:80])
            self.assertTrue(answer.endswith(b"hello, world\n"), answer[-40:])
            # None of the trickling heads is let to arrive for longer than
            # the head's limit (10 s), whether the server closed it early to
            # make room or at its limit.
            deadline = time.monotonic() + 15
            for s in slow:
                s.settimeout(max(0.1, deadline - time.monotonic()))
                try:
                    while True:
                        s.send(b"a")
                        if not s.recv(65536):
                            break
                except socket.timeout:
                    self.fail("a trickling client was kept past the head's limit")
                except OSError:
                    pass
        finally:
            for s in slow:
                s.close()


class FetchTest(WithServer):
    def fetch(self, *args):
        return subprocess.run([CLI, "fetch", *args], capture_output=True, timeout=TIMEOUT)

    def test_body_goes_to_stdout(self):
        result = self.fetch(self.server.url("/big.bin"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, bytes(range(256)) * 12000)
        self.assertEqual(result.stderr, b"")

    def test_head_prints_status_and_headers_to_stderr(self):
        result = self.fetch("--head", self.server.url("/hello.txt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"")
        lines = result.stderr.decode().splitlines()
        self.assertEqual(lines[0], "HTTP/1.1 200 OK")
        self.assertIn("Content-Length: 13", lines)

    def test_a_server_s_words_reach_the_terminal_escaped(self):
        # The reader refuses C0 controls in a head; C1 sequences (a CSI that
        # clears the screen) and bytes that are not UTF-8 pass it. A plain
        # header, tabs and UTF-8 included, is written as it came.
        plain = "X-Plain: caf\u00e9\tau lait, \u2013 ok".encode()
        cases = [
            (["--head"], b"HTTP/1.1 200 Fine \xc2\x9b2J\r\n" + plain +
             b"\r\nX-Odd: \x9b31m \xff\xfe\r\nContent-Length: 0\r\n\r\n",
             0, [b"HTTP/1.1 200 Fine \\xc2\\x9b2J", plain, b"X-Odd: \\x9b31m \\xff\\xfe"]),
            ([], b"HTTP/1.1 404 Not \xc2\x9b2J Here\r\nContent-Length: 0\r\n\r\n",
             1, [b"HTTP 404 Not \\xc2\\x9b2J Here"]),
        ]
        for args, reply, code, shown in cases:
            listener = kept_alive_server(reply)
            try:
                port = listener.getsockname()[1]
                result = self.fetch(*args, "http://127.0.0.1:%d/x" % port)
                self.assertEqual(result.returncode, code, (reply, result.stderr))
                self.assertNotIn(b"\x9b", result.stderr, reply)
                self.assertNotIn(b"\xff", result.stderr, reply)
                lines = result.stderr.splitlines()
                for words in shown:
                    self.assertTrue(any(words in line for line in lines), (words, result.stderr))
                if args:
                    self.assertEqual(lines[:3], shown)
            finally:
                listener.close()

    def test_compressed_asks_for_gzip_and_writes_the_body_inflated(self):
        import gzip
        import http.server
        body = b"KSEA 221553Z 19014G24KT 6SM -RA BR BKN014 OVC025 09/07 A2967\n" * 50
        asked = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                encoding = self.headers.get("Accept-Encoding", "")
                asked.append(encoding)
                data = gzip.compress(body) if "gzip" in encoding else body
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                if "gzip" in encoding:
                    self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            url = "http://127.0.0.1:%d/KSEA.TXT" % server.server_address[1]
            for args in (["--compressed", url], [url]):
                result = self.fetch(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, body, args)
        finally:
            server.shutdown()
            server.server_close()
        self.assertIn("gzip", asked[0])
        self.assertNotIn("gzip", asked[1])

    def test_proxy_form_reaches_the_proxy(self):
        # serve takes an absolute request target by its path, so it can
        # stand in for a proxy here; the host name is never looked up.
        result = self.fetch("--proxy", "127.0.0.1:%d" % self.server.port,
                            "http://weather.invalid/hello.txt")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"hello, world\n")

    def test_failures_give_one_line_and_non_zero(self):
        free = socket.socket()
        free.bind(("127.0.0.1", 0))
        unused = free.getsockname()[1]
        free.close()
        cases = [
            ["ftp://example/x"],
            ["http://127.0.0.1:%d/x" % unused],
            ["--head", "http://127.0.0.1:%d/x" % unused],
            ["--proxy", "nohost", self.server.url("/hello.txt")],
            ["--proxy", "h:99999", self.server.url("/hello.txt")],
            [],
        ]
        for args in cases:
            result = self.fetch(*args)
            self.assertNotEqual(result.returncode, 0, args)
            self.assertEqual(len(result.stderr.strip().splitlines()), 1, (args, result.stderr))

    def test_connection_lost_mid_body_is_a_failure(self):
        listener = dropping_server(b"x" * 1000, 5000)
        try:
            port = listener.getsockname()[1]
            result = self.fetch("http://127.0.0.1:%d/cut" % port)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"ended inside its body", result.stderr)
            self.assertEqual(len(result.stderr.strip().splitlines()), 1)
        finally:
            listener.close()

    def test_a_trickling_server_cannot_keep_fetch(self):
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)

        def trickle():
            conn, _ = listener.accept()
            with conn:
                conn.recv(65536)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
                try:
                    for _ in range(100):
                        conn.sendall(b"x")
                        time.sleep(0.1)
                except OSError:
                    pass

        threading.Thread(target=trickle, daemon=True).start()
        try:
            start = time.monotonic()
            result = self.fetch("--max-time", "1", "http://127.0.0.1:%d/" % listener.getsockname()[1])
            self.assertLess(time.monotonic() - start, 5)
            self.assertEqual(result.returncode, 1)
            self.assertIn(b"did not answer in time", result.stderr)
        finally:
            listener.close()

    def test_replies_of_todays_servers(self):
        # (reply, exit code, stdout, words on stderr); the server keeps the
        # connection open afterwards, as a kept-alive one does, so a reply
        # whose end is not seen would wait for the time-out.
        cases = [
            (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
             b"5\r\nKSEA \r\n7;x=y\r\n251753Z\r\n0\r\nX-Trailer: 1\r\n\r\n",
             0, b"KSEA 251753Z", b""),
            (b"HTTP/1.1 204 No Content\r\n\r\n", 1, b"", b"HTTP 204"),
            (b"HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 14\r\n\r\n"
             b"<h1>404</h1>\r\n", 1, b"", b"HTTP 404 Not Found"),
            (b"HTTP/1.1 301 Moved Permanently\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n",
             1, b"", b"redirected"),
        ]
        for reply, code, body, words in cases:
            listener = kept_alive_server(reply)
            try:
                port = listener.getsockname()[1]
                start = time.monotonic()
                result = self.fetch("http://127.0.0.1:%d/x" % port)
                self.assertLess(time.monotonic() - start, 5, reply)
                self.assertEqual(result.returncode, code, (reply, result.stderr))
                self.assertEqual(result.stdout, body, reply)
                self.assertIn(words, result.stderr, reply)
                self.assertLessEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
            finally:
                listener.close()


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
