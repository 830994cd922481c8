#!/bin/sh
# nimbolo-cli alerts and weather against the sample service's alerts.
#   alerts_cli_test.sh NIMBOLO_CLI SAMPLE_SERVICE_DIR
set -u
cli=$1
root=$2
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work"
failures=0
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1"
        printf '  got:  %s\n  want: %s\n' "$2" "$3"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

"$cli" serve --port 0 --root "$root" >"$work/serve.log" 2>&1 &
server=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/serve.log")
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || { echo "the sample service did not start"; exit 1; }

base="http://127.0.0.1:$port"
"$cli" settings set opMetarServer "$base/data/observations/metar/stations/{STATION}.TXT"
"$cli" settings set opIwinServer "$base/data/forecasts/zone/{st}/{zone}.txt"
"$cli" settings set opAlertServer "$base/alerts/active?zone={ZONE}"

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

[ "$failures" -eq 0 ]
