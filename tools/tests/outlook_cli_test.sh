#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli forecast --hourly and --daily against the sample service's
# forecasts, which are moved to the present as they are served.
#   outlook_cli_test.sh NIMBOLO_CLI SAMPLE_SERVICE_DIR
set -u
cli=$1
root=$2
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/cli_checks.sh"

start_sample_service "$cli" "$root" "$work/serve.log" || { echo "the sample service did not start"; exit 1; }

base="http://127.0.0.1:$port"
use_sample_services "$cli" "$base"
"$cli" settings set opForecastServer "$base/v1/forecast?latitude={LAT}&longitude={LON}&timezone=auto"

out=$("$cli" forecast --hourly --hours 6 --station KSEA --metric 2>/dev/null)
check "hourly exit 0" "$?" 0
check "the place and its clock" "$(printf '%s\n' "$out" | head -1)" \
    "Forecast for Seattle-Tacoma Intl (KSEA), times at UTC-8:00"
check "six hours and the heading" "$(printf '%s\n' "$out" | grep -c -E '(am|pm) ')" 6
check "the hour now first" "$(printf '%s\n' "$out" | sed -n 4p | awk '{print $3, $4}')" \
    "$(TZ=PST8 date +'%-I %P')"
check "metric columns" "$(printf '%s\n' "$out" | sed -n 4p | grep -c -E '°C .* % .* mm .* kph .* kph$')" 1
check "the attribution" "$(printf '%s\n' "$out" | tail -1)" "Weather data by Open-Meteo.com"

out=$("$cli" forecast --daily --station LSZH --imperial 2>/dev/null)
check "daily exit 0" "$?" 0
check "seven days" "$(printf '%s\n' "$out" | grep -c -E '^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) ')" 7
check "today first, on Zurich's clock" "$(printf '%s\n' "$out" | sed -n 4p | cut -d' ' -f1-2 | tr -s ' ')" \
    "$(TZ=CET-1 date +'%a %-d')"
check "imperial columns and sunrise" \
    "$(printf '%s\n' "$out" | sed -n 4p | grep -c -E '°F .* in .* knots +[0-9]+:[0-9]{2} am +[0-9]+:[0-9]{2} pm$')" 1

# The right-aligned columns line up in characters, not bytes ("°C", "ö",
# "é" take one column each): where each of the last N headings ends, every
# row has a cell ending too.
lined_up() {
    python3 -c '
import sys
n = int(sys.argv[1])
lines = sys.stdin.read().split("\n")[2:]
lines = lines[:lines.index("")]
ends = lambda line: {i for i, c in enumerate(line) if c != " " and (i + 1 == len(line) or line[i + 1] == " ")}
edges = sorted(ends(lines[0]))[-n:]
bad = [line for line in lines[1:] if not set(edges) <= ends(line)]
print("lined up" if len(lines) > 1 and not bad else "shifted: " + repr(lines[0]) + " " + repr(bad[:1]))
' "$1"
}
for language in C de fr; do
    check "the hourly columns line up ($language)" "$(LANGUAGE=$language LANG=de_DE.UTF-8 \
        "$cli" forecast --hourly --hours 6 --station KSEA --metric 2>/dev/null | lined_up 6)" "lined up"
    check "the daily columns line up ($language)" "$(LANGUAGE=$language LANG=fr_FR.UTF-8 \
        "$cli" forecast --daily --station LSZH --metric 2>/dev/null | lined_up 7)" "lined up"
done

err=$("$cli" forecast --daily --station LSZH --hours 3 2>&1)
check "--hours needs --hourly" "rc=$? $err" \
    "rc=2 nimbolo-cli forecast: --hours goes with --hourly (usage: forecast --hourly [--hours N] | --daily [--station CODE] [--metric|--imperial])"
err=$("$cli" forecast --hourly --daily 2>&1)
check "one table at a time" "rc=$?" "rc=2"
err=$("$cli" forecast --hourly --hours 0 2>&1)
check "hours in range" "rc=$?" "rc=2"

"$cli" settings set opForecastServer ""
err=$("$cli" forecast --daily --station KSEA 2>&1)
check "turned off" "rc=$? $err" "rc=1 nimbolo-cli forecast: no forecast service is set (opForecastServer)"

"$cli" settings set opForecastServer "$base/v1/forecast?latitude={LAT}&longitude={LON}"
err=$("$cli" forecast --daily --station ZUCK 2>/dev/null; echo "rc=$?")
check "a station of the sample service" "$(printf '%s\n' "$err" | tail -1)" "rc=0"
# A place the sample service has no forecast for: its answer is refused.
"$cli" settings set opForecastServer "$base/v1/forecast?latitude=89&longitude={LON}"
err=$("$cli" forecast --daily --station KSEA 2>&1 >/dev/null | tail -1)
check "the reason on stderr" "$err" \
    "nimbolo-cli forecast: Cannot read the hourly forecast for KSEA: 127.0.0.1 refused the request (HTTP 400)"

# A town of the list with no station near has the forecast of its place
# (the address here is fixed to a point the sample service has).
"$cli" places add kabul >/dev/null
"$cli" settings set opForecastServer "$base/v1/forecast?latitude=47.45&longitude=-122.3167&timezone=auto"
out=$("$cli" forecast --hourly --hours 2 2>&1)
check "no station near: the forecast of its place" "rc=$? $(printf '%s\n' "$out" | head -1)" \
    "rc=0 Forecast for Kabul, times at UTC-8:00"
err=$("$cli" weather 2>&1 >/dev/null)
check "and the status says no station is near" "rc=$? $err" \
    "rc=1 nimbolo-cli weather: No weather station within 100 km of Kabul"

# The zone text form stays as it was.
check "forecast ZONE" "$(printf '' | "$cli" forecast AKZ021 | head -1)" "$(cat "$(dirname "$0")/weather/not-available.expected" | head -1)"
[ "$failures" -eq 0 ]
