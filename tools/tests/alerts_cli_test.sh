#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli alerts and weather against the sample service's alerts.
#   alerts_cli_test.sh NIMBOLO_CLI SAMPLE_SERVICE_DIR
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
"$cli" settings set opMetarServer "$base/data/observations/metar/stations/{STATION}.TXT"
"$cli" settings set opIwinServer "$base/data/forecasts/zone/{st}/{zone}.txt"
"$cli" settings set opAlertServer "$base/alerts/active?zone={ZONE}"
"$cli" settings set opForecastServer ""

out=$("$cli" alerts --zone WAZ558 2>/dev/null)
check "alerts exit 0" "$?" 0
check "the severe warning first, the advisory second; no expired, no test" \
    "$(printf '%s\n' "$out" | grep -E '^(Winter Storm Warning|Wind Advisory|Dense Fog Advisory|Test Message)$')" \
    "$(printf 'Winter Storm Warning\nWind Advisory')"
check "event, headline, description" "$(printf '%s\n' "$out" | head -3)" \
    "$(printf '%s\n%s\n%s' 'Winter Storm Warning' \
        'Winter Storm Warning issued December 22 at 3:12AM PST until December 23 at 10:00AM PST by NWS Seattle WA' \
        '* WHAT...Heavy snow. Total snow accumulations of 6 to 10 inches,')"
check "none" "$("$cli" alerts --zone akz101; echo "rc=$?")" "$(printf 'No active alerts for AKZ101\nrc=0')"
check "weather appends them" \
    "$("$cli" weather --station KSEA 2>/dev/null | grep -c -E '^(Winter Storm Warning|Wind Advisory)$')" 2

"$cli" settings set opAlertServer "$base/data/forecasts/zone/wa/waz558.txt?z={ZONE}"
err=$("$cli" alerts --zone WAZ558 2>&1 >/dev/null)
check "a failure exits 1 with the reason" "rc=$? $err" \
    "rc=1 nimbolo-cli alerts: Cannot read the alerts for WAZ558: the reply is text/plain, not JSON"
"$cli" settings set opAlertServer ""
err=$("$cli" alerts --zone WAZ558 2>&1 >/dev/null)
check "turned off" "rc=$? $err" "rc=1 nimbolo-cli alerts: no alert service is set (opAlertServer)"
check "bad zone" "$("$cli" alerts --zone WA 2>/dev/null; echo "rc=$?")" "rc=2"

# The service's words with control bytes: a title change, a screen clear,
# a line overwritten, C1 sequences. They reach the terminal escaped, the
# description's line breaks kept.
hostile="$work/hostile"
cp -r "$root" "$hostile"
python3 - "$hostile/alerts/active/WAZ558.json" <<'EOF'
import json, sys
path = sys.argv[1]
with open(path) as f:
    doc = json.load(f)
alert = doc["features"][0]["properties"]
alert["event"] = "Winter \u001b]0;owned\u0007Storm\u009b2J Warning"
alert["headline"] = "Headline\rOverwritten\b\b\u001b[2J\u007f"
alert["description"] = "Line one\nLine two\r\nLine three \u001b[31mred\u0085 \u00e9t\u00e9 \u2013 ok"
with open(path, "w") as f:
    json.dump(doc, f)
EOF
start_sample_service "$cli" "$hostile" "$work/serve.log" || { echo "the sample service did not start"; exit 1; }
"$cli" settings set opMetarServer "http://127.0.0.1:$port/data/observations/metar/stations/{STATION}.TXT"
"$cli" settings set opIwinServer "http://127.0.0.1:$port/data/forecasts/zone/{st}/{zone}.txt"
"$cli" settings set opAlertServer "http://127.0.0.1:$port/alerts/active?zone={ZONE}"
"$cli" settings set opForecastServer ""
"$cli" alerts --zone WAZ558 >"$work/alerts.out" 2>&1
check "hostile alerts exit 0" "$?" 0
"$cli" weather --station KSEA >"$work/weather.out" 2>/dev/null
check "weather with hostile alerts exits 0" "$?" 0
for out in alerts weather; do
    check "no raw control bytes in $out (od)" "$(raw_controls "$work/$out.out")" ""
done
check "the event escaped" "$(grep -F 'Storm' "$work/alerts.out" | head -1)" \
    'Winter \x1b]0;owned\x07Storm\xc2\x9b2J Warning'
check "the headline escaped" "$(grep -F 'Headline' "$work/alerts.out")" \
    'Headline\rOverwritten\x08\x08\x1b[2J\x7f'
check "the description's lines kept, UTF-8 kept" "$(grep -F 'Line ' "$work/alerts.out")" \
    "$(printf '%s\n%s\n%s' 'Line one' 'Line two' 'Line three \x1b[31mred\xc2\x85 été – ok')"

# The stored place's name, written by another program, escaped in its row.
"$cli" settings set opLocCode KSEA && "$cli" settings set opLocZone WAZ558
name_hex=$(printf 'Seattle\033[2J\r' | od -An -v -tx1 | tr -d ' \n')
if setfattr -n user.opLocName -v "0x43535452${name_hex}00" "$work/Nimbolo_settings" 2>/dev/null; then
    "$cli" weather >"$work/weather.out" 2>/dev/null
    check "the stored name escaped" "$(grep '^Location:' "$work/weather.out")" 'Location: Seattle\x1b[2J\r'
    check "no raw control bytes in weather's rows (od)" "$(raw_controls "$work/weather.out")" ""
fi

# A stored zone another program wrote, answered by a service that has no
# alerts for it: the zone is named escaped.
printf '{"type": "FeatureCollection", "features": []}' >"$hostile/no-alerts.json"
"$cli" settings set opAlertServer "http://127.0.0.1:$port/no-alerts.json?z={ZONE}"
zone_hex=$(printf 'A\302\2332JZ' | od -An -v -tx1 | tr -d ' \n')
if setfattr -n user.opLocZone -v "0x43535452${zone_hex}00" "$work/Nimbolo_settings" 2>/dev/null; then
    "$cli" alerts >"$work/alerts.out" 2>&1
    check "the stored zone escaped" "rc=$? $(cat "$work/alerts.out")" \
        'rc=0 No active alerts for A\xc2\x9b2JZ'
fi

[ "$failures" -eq 0 ]
