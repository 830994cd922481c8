#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every station the README names has its weather in the sample service.

The README's examples are tried in the demo (tools/run), which reads the
sample service: a station the README names by its name in the station list
(Zurich-Kloten) or by its code in backticks (`ksea`) must have a report
there, and, where it has a US zone, its forecast. Each is checked with one
update of nimbolo-cli weather against nimbolo-cli serve, as tools/run sets
them up.

usage: readme_stations_test.py NIMBOLO_CLI SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import tempfile


def stations(source):
    """(name, code, zone) of every station of the built-in list, but those
    named as a state or region is (Washington): such a name in the README
    is the state's."""
    found = []
    regions = set()
    with open(os.path.join(source, "data", "locations.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("name="):
                regions.add(line[5:])
            match = re.match(r"^loc\d+=(.*) (\S{4}) (\S{6}) (\S{3})$", line)
            if match:
                found.append((match.group(1).replace("\\ ", " "), match.group(2), match.group(3)))
    return [station for station in found if station[0] not in regions]


def named_in(readme, listed):
    text = open(readme, encoding="utf-8").read()
    quoted = {word.upper() for word in re.findall(r"`([A-Za-z0-9]{4})`", text)}
    named = {}
    for name, code, zone in listed:
        by_name = len(name) >= 6 and re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", text)
        if by_name or code in quoted:
            named[code] = (name, zone)
    return named


def main():
    cli, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    named = named_in(os.path.join(source, "README.md"), stations(source))
    if not named:
        print("FAIL no station found in the README")
        return 1
    server = subprocess.Popen([cli, "serve", "--port", "0", "--root",
                               os.path.join(source, "data", "sample-service")],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    failures = 0
    try:
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
        if not match:
            print("FAIL the sample service did not start")
            return 1
        base = "http://127.0.0.1:%s" % match.group(1)
        with tempfile.TemporaryDirectory() as config:
            env = dict(os.environ, XDG_CONFIG_HOME=config)
            for key, value in [
                    ("opMetarServer", base + "/data/observations/metar/stations/{STATION}.TXT"),
                    ("opIwinServer", base + "/data/forecasts/zone/{st}/{zone}.txt"),
                    ("opAlertServer", base + "/alerts/active?zone={ZONE}"),
                    ("opForecastServer", "")]:
                subprocess.run([cli, "settings", "set", key, value], env=env, check=True,
                               timeout=20)
            for code, (name, zone) in sorted(named.items()):
                result = subprocess.run([cli, "weather", "--station", code], env=env,
                                        capture_output=True, text=True, timeout=30)
                problems = []
                if result.returncode != 0:
                    problems.append("no report: " + result.stderr.strip().splitlines()[-1:][0]
                                    if result.stderr.strip() else "no report")
                elif "Location: " + name not in result.stdout:
                    problems.append("another place: " + result.stdout.splitlines()[0])
                elif zone != "------" and "Forecast not available" in result.stdout:
                    problems.append("no forecast for " + zone)
                print("%s %s %s%s" % ("FAIL" if problems else "ok  ", code, name,
                                      (": " + "; ".join(problems)) if problems else ""))
                failures += bool(problems)
    finally:
        server.terminate()
        server.wait(timeout=20)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
