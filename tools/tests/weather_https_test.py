#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""nimbolo-cli weather against an HTTPS service on loopback whose certificate
comes from a throw-away CA, trusted through SSL_CERT_FILE.

usage: weather_https_test.py PATH-TO-nimbolo-cli SOURCE-DIR
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CLI = None
SOURCE = None
TIMEOUT = 30


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, timeout=TIMEOUT, **kwargs)


class WeatherOverHttps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="nimbolo-https-")
        d = cls.dir
        # The CA, and a certificate for 127.0.0.1 that it signs.
        steps = [
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
             "-subj", "/CN=Nimbolo test CA", "-keyout", d + "/ca.key", "-out", d + "/ca.pem"],
            ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
             "-keyout", d + "/server.key", "-out", d + "/server.csr"],
        ]
        for step in steps:
            result = run(*step)
            assert result.returncode == 0, result.stderr.decode()
        with open(d + "/san.ext", "w") as ext:
            ext.write("subjectAltName=IP:127.0.0.1\n")
        result = run("openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem",
                     "-CAkey", d + "/ca.key", "-CAcreateserial", "-days", "2",
                     "-extfile", d + "/san.ext", "-out", d + "/server.pem")
        assert result.returncode == 0, result.stderr.decode()

        # The NWS file layout: the sample service's forecasts, and a
        # Seattle report of ten minutes ago.
        www = d + "/www"
        shutil.copytree(os.path.join(SOURCE, "data/sample-service/data"), www + "/data")
        when = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(minutes=10)
        with open(www + "/data/observations/metar/stations/KSEA.TXT", "w") as f:
            f.write(when.strftime("%Y/%m/%d %H:%M") + "\n")
            f.write("KSEA " + when.strftime("%d%H%M") +
                    "Z 19014G24KT 6SM -RA BR BKN014 OVC025 09/07 A2967 RMK AO2\n")

        cls.log = open(d + "/service.log", "w")
        cls.service = subprocess.Popen(
            [sys.executable, os.path.join(SOURCE, "tools/tests/https_service.py"),
             "--root", www, "--cert", d + "/server.pem", "--key", d + "/server.key"],
            stdout=subprocess.PIPE, stderr=cls.log, text=True)
        line = cls.service.stdout.readline()
        match = re.search(r"https://127\.0\.0\.1:(\d+)/", line)
        assert match, "the service did not start: " + line
        cls.port = int(match.group(1))

        cls.env = dict(os.environ)
        cls.env["XDG_CONFIG_HOME"] = d + "/config"
        cls.env["SSL_CERT_FILE"] = d + "/ca.pem"
        for proxy in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"):
            cls.env.pop(proxy, None)
        cls.env.pop("NIMBOLO_DEBUG", None)
        os.makedirs(cls.env["XDG_CONFIG_HOME"])
        base = "https://127.0.0.1:%d/data" % cls.port
        for key, value in (
                ("opMetarServer", base + "/observations/metar/stations/{STATION}.TXT"),
                ("opIwinServer", base + "/forecasts/zone/{st}/{zone}.txt"),
                ("opAlertServer", ""),
                ("opForecastServer", "")):
            result = run(CLI, "settings", "set", key, value, env=cls.env)
            assert result.returncode == 0, result.stderr.decode()

    @classmethod
    def tearDownClass(cls):
        cls.service.terminate()
        cls.service.wait(timeout=10)
        cls.log.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def weather(self, *args, env=None):
        result = run(CLI, "weather", *args, env=env or self.env)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_rows_status_line_and_forecast(self):
        code, out, err = self.weather("--station", "KSEA")
        self.assertEqual(code, 0, err)
        lines = out.split("\n")
        # 9 °C in a wind of 14 knots (25 km/h): the wind chill under the
        # temperature.
        labels = [l.split(":")[0] for l in lines[:11]]
        self.assertEqual(labels, ["Location", "METAR Time", "Temperature", "Feels Like", "Dew",
                                  "Sky", "Conditions", "Wind", "Visibility", "Pressure",
                                  "Humidity"])
        self.assertEqual(lines[0], "Location: Seattle-Tacoma Intl")
        self.assertEqual(lines[2], "Temperature: 9 \u00b0C")
        time_shown = lines[1][len("METAR Time: "):]
        self.assertEqual(lines[3], "Feels Like: 6 \u00b0C")
        self.assertRegex(lines[11], r"^Observed " + re.escape(time_shown) + r", 1[01] min ago$")
        self.assertEqual(lines[12], "")
        self.assertIn("Today: Rain.", out)
        self.assertNotIn("unknown metar token", out + err, "diagnostics only when asked for")

    def test_diagnostics_when_asked_for(self):
        env = dict(self.env)
        env["NIMBOLO_DEBUG"] = "1"
        code, out, err = self.weather("--station", "KSEA", env=env)
        self.assertEqual(code, 0, err)
        self.assertNotIn("unknown metar token", out, "diagnostics belong on stderr")
        # The second present weather, the remarks.
        self.assertEqual(re.findall(r'unknown metar token "([^"]*)"', err), ["BR", "RMK", "AO2"])

    def test_units_of_the_options(self):
        code, out, _ = self.weather("--station", "KSEA", "--imperial")
        self.assertEqual(code, 0)
        self.assertIn("Temperature: 48 \u00b0F\n", out)
        code, out, _ = self.weather("--station", "ksea", "--metric")
        self.assertIn("Temperature: 9 \u00b0C\n", out)
        # 19014G24KT, A2967: the gusts in the wind's unit.
        self.assertIn("Wind: 25 kph South, gusts 44\n", out)
        code, out, err = self.weather("--station", "KSEA", "--imperial", "--units",
                                      "temp=C,wind=kn,pressure=hPa")
        self.assertEqual(code, 0, err)
        self.assertIn("Temperature: 9 \u00b0C\n", out)
        self.assertIn("Wind: 14 knots South, gusts 24\n", out)
        self.assertIn("Visibility: 6.0 miles\n", out)
        self.assertIn("Pressure: 1004.7 hPa\n", out)
        code, out, err = self.weather("--station", "KSEA", "--units", "wind=bft,vis=km,pressure=mmHg")
        self.assertIn("Wind: Beaufort 4 South, gusts 6\n", out)
        self.assertIn("Visibility: 9.7 kilometers\n", out)
        self.assertIn("Pressure: 753.6 mmHg\n", out)

    def test_a_zone_without_a_file_says_so(self):
        code, out, err = self.weather("--station", "KSEA", "--zone", "WAZ999")
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"\nObserved [^\n]*min ago\. No forecast for WAZ999 at this service "
                              r"\(HTTP 404\)\n\nNo forecast for WAZ999 at this service \(HTTP 404\)\.")

    def test_failures_exit_1_with_the_reason(self):
        code, out, err = self.weather("--station", "KXYZ")
        self.assertEqual(code, 1)
        self.assertEqual(out, "")
        self.assertEqual(err.strip().split("\n")[-1],
                         "nimbolo-cli weather: No report for KXYZ at this service (HTTP 404)")
        # Without the CA the certificate is not trusted.
        env = dict(self.env)
        env["SSL_CERT_FILE"] = os.path.join(self.dir, "server.pem")
        code, out, err = self.weather("--station", "KSEA", env=env)
        self.assertEqual(code, 1)
        self.assertEqual(err.strip().split("\n")[-1],
                         "nimbolo-cli weather: Certificate of 127.0.0.1 not trusted "
                         "(unknown issuer)")

    def test_later_updates_ask_if_changed(self):
        # Two updates of one record: the second asks with the validators
        # the first kept, and the unchanged service answers 304 to both
        # pages; what is printed is the same record as one update shows.
        self.log.flush()
        seen = os.path.getsize(self.log.name)
        code, out, err = self.weather("--station", "KSEA", "--updates", "2", "--pause", "0.1")
        self.assertEqual(code, 0, err)
        self.assertRegex(err, r"^nimbolo-cli weather: update 1 of 2 over: Observed [^\n]*\n$")
        self.assertIn("Temperature: 9 \u00b0C\n", out)
        self.assertIn("Today: Rain.", out)
        with open(self.log.name) as f:
            f.seek(seen)
            statuses = re.findall(r'"GET (\S+) [^"]*" (\d+)', f.read())
        pages = ["/data/observations/metar/stations/KSEA.TXT",
                 "/data/forecasts/zone/wa/waz558.txt"]
        self.assertEqual(statuses, [(pages[0], "200"), (pages[1], "200"),
                                    (pages[0], "304"), (pages[1], "304")])

    def test_bad_options(self):
        for args in (["--station", "KSEATTLE"], ["--zone", "WA558"], ["--fast"], ["KSEA"]):
            code, _, err = self.weather(*args)
            self.assertEqual(code, 2, args)
            self.assertIn("usage: weather", err)


if __name__ == "__main__":
    CLI = sys.argv[1]
    SOURCE = sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
