# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the shell tests of nimbolo-cli (sourced): the checks and their
# count of failures.

failures=0

# check NAME ACTUAL WANTED
check() {
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
    else
        echo "FAIL $1"
        printf 'wanted: %s\nactual: %s\n' "$3" "$2"
        failures=$((failures + 1))
    fi
}

# raw_controls FILE: the bytes of FILE a terminal would act on (ESC, BEL,
# CR, BS, DEL, the C1 controls as UTF-8), as hex; nothing when there are none.
raw_controls() {
    od -An -v -tx1 "$1" | tr -s ' \n' '  ' | grep -o -E ' (1b|07|0d|08|7f|c2 [89][0-9a-f])( |$)'
}

# use_sample_services CLI BASE: the report and zone forecast services of
# the sample service at BASE in the settings, no alerts, no outlook.
use_sample_services() {
    "$1" settings set opMetarServer "$2/data/observations/metar/stations/{STATION}.TXT"
    "$1" settings set opIwinServer "$2/data/forecasts/zone/{st}/{zone}.txt"
    "$1" settings set opAlertServer ""
    "$1" settings set opForecastServer ""
}

# start_sample_service CLI ROOT LOG: `CLI serve` of ROOT on a free loopback
# port, in the background, ending the one started before; sets $server (its
# pid) and $port, or returns 1 with the log on stdout when it did not start
# within five seconds.
start_sample_service() {
    [ -n "${server:-}" ] && kill "$server" 2>/dev/null
    "$1" serve --port 0 --root "$2" >"$3" 2>&1 &
    server=$!
    port=""
    for _ in $(seq 100); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$3")
        [ -n "$port" ] && return 0
        sleep 0.05
    done
    cat "$3"
    return 1
}
