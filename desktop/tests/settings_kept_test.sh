#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Settings that are never lost, with the real program under Xvfb:
# - a station saved in the preferences, then SIGTERM, SIGHUP or the X
#   server ended at once: the program ends as Quit does (status 0, within
#   a second or two), and a fresh start fetches the saved station;
# - a `nimbolo-cli settings set` of another station while the applet runs
#   is fetched within two seconds and is still there after the applet quit.
#   settings_kept_test.sh NIMBOLO NIMBOLO_CLI SAMPLE_SERVICE_DIR
set -u
nimbolo=$1
cli=$2
root=$3
. "$(dirname "$0")/../../tools/tests/cli_checks.sh"
# How long an orderly end may take: a second or two, ten for a program built
# with a sanitizer, which runs several times slower.
ending=2
ldd "$nimbolo" 2>/dev/null | grep -q -E 'lib(t|a)san' && ending=10
work=$(mktemp -d)
xvfb=""
service=""
app=""
cleanup() {
    for pid in $app $service $xvfb; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_x() {
    number=70
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 1024x768x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.05
    done
    export DISPLAY=":$number"
}

# The sample service, each request it answers written to $work/service.log.
start_service() {
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$root" >"$work/service.out" 2>"$work/service.log" &
    service=$!
    port=""
    for _ in $(seq 100); do
        port=$(sed -n 's|.* port \([0-9]*\) .*|\1|p' "$work/service.out")
        [ -n "$port" ] && break
        sleep 0.05
    done
    [ -n "$port" ] || { echo "FAIL the service did not start"; exit 1; }
}

# asked STATION: how many times the service was asked for its report.
asked() {
    grep -c "GET /data/observations/metar/stations/$1.TXT" "$work/service.log"
}

# waits SECONDS COMMAND...: until the command succeeds, at most that long.
waits() {
    limit=$(($1 * 20))
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

window_of() {
    xdotool search --name "$1" 2>/dev/null | head -1
}
has_window() { [ -n "$(window_of "$1")" ]; }
no_window() { [ -z "$(window_of "$1")" ]; }

start_applet() {
    "$nimbolo" >"$work/app.log" 2>&1 &
    app=$!
    waits 10 has_window '^Nimbolo$' || { echo "FAIL no applet window"; cat "$work/app.log"; exit 1; }
}

# ends_within SECONDS: the applet ends by then; its status in $status.
ends_within() {
    for _ in $(seq $(($1 * 100))); do
        if ! kill -0 "$app" 2>/dev/null; then
            wait "$app"
            status=$?
            app=""
            return 0
        fi
        sleep 0.01
    done
    return 1
}

start_service
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
"$cli" settings set opMetarServer "http://127.0.0.1:$port/data/observations/metar/stations/{STATION}.TXT" >/dev/null
"$cli" settings set opIwinServer "http://127.0.0.1:$port/data/forecasts/zone/{st}/{zone}.txt" >/dev/null
"$cli" settings set opAlertServer "" >/dev/null
"$cli" settings set opFirstOpen false >/dev/null

for how in TERM HUP X; do
    "$cli" settings set opLocCode KSEA >/dev/null
    "$cli" settings set opLocName "Seattle-Tacoma Intl" >/dev/null
    start_x
    start_applet
    xdotool windowfocus --sync "$(window_of '^Nimbolo$')" key alt+p
    waits 10 has_window 'Nimbolo Preferences' || { echo "FAIL $how: no preferences window"; exit 1; }
    # Keys that come before the window has drawn itself are not taken:
    # typed again until the window goes (a slow build draws late).
    for _ in 1 2 3 4 5; do
        prefs=$(window_of 'Nimbolo Preferences')
        [ -n "$prefs" ] || break
        xdotool windowfocus --sync "$prefs" type --delay 40 kden
        xdotool key alt+s
        waits 2 no_window 'Nimbolo Preferences' && break
    done
    no_window 'Nimbolo Preferences' || { echo "FAIL $how: the preferences stayed"; exit 1; }
    if [ "$how" = X ]; then
        kill "$xvfb"
        wait "$xvfb" 2>/dev/null
        xvfb=""
    else
        kill -"$how" "$app"
    fi
    if ends_within "$ending"; then
        check "$how right after Save: the applet ends with status 0" "$status" 0
    else
        check "$how right after Save: the applet ends within $ending s" "still running" "ended"
        kill -9 "$app"
        app=""
    fi
    check "$how right after Save: the saved station is in the file" "$("$cli" settings get opLocCode)" KDEN
    [ -n "$xvfb" ] || start_x
    before=$(asked KDEN)
    start_applet
    waits 10 sh -c "[ \$(grep -c 'stations/KDEN.TXT' '$work/service.log') -gt $before ]"
    check "$how: a fresh start fetches the saved station" "$?" 0
    kill -TERM "$app"
    ends_within "$ending" || kill -9 "$app"
    app=""
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null
    xvfb=""
done

# The X server's end with an alert box open (nobody can answer it now), in
# the applet's window and in the tray's host: each ends by itself.
"$cli" settings set opLocCode KDEN >/dev/null
start_x
start_applet
xdotool windowfocus --sync "$(window_of '^Nimbolo$')" key alt+a
waits 10 has_window 'About Nimbolo' || { echo "FAIL no About box"; exit 1; }
kill "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=""
if ends_within "$ending"; then
    check "the X server's end with an alert open: the applet ends with status 0" "$status" 0
else
    check "the X server's end with an alert open: the applet ends within $ending s" "still running" "ended"
    kill -9 "$app"
    app=""
fi
# In the tray (a stand-in window, as no tray runs): the host the applet starts.
"$cli" settings set opInDeskbar true >/dev/null
start_x
"$nimbolo" >"$work/app.log" 2>&1
host=""
for _ in $(seq 100); do
    for pid in $(pgrep -f -- '--deskbar-host' || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "XDG_CONFIG_HOME=$XDG_CONFIG_HOME" && host=$pid
    done
    [ -n "$host" ] && has_window '^Nimbolo$' && break
    sleep 0.05
done
[ -n "$host" ] || { echo "FAIL no tray host"; exit 1; }
kill "$xvfb"
wait "$xvfb" 2>/dev/null
xvfb=""
gone() { ! kill -0 "$host" 2>/dev/null; }
waits "$ending" gone
check "the X server's end: the tray's host ends by itself" "$?" 0
gone || kill -9 "$host"
"$cli" settings set opInDeskbar false >/dev/null

# Changed by another program while the applet runs.
"$cli" settings set opLocCode KSEA >/dev/null
start_x
start_applet
waits 10 sh -c "grep -q 'stations/KSEA.TXT' '$work/service.log'"
before=$(asked KDEN)
"$cli" settings set opLocCode KDEN >/dev/null
"$cli" settings set opLocName "Denver Intl" >/dev/null
waits 2 sh -c "[ \$(grep -c 'stations/KDEN.TXT' '$work/service.log') -gt $before ]"
check "a settings set while the applet runs is fetched within 2 s" "$?" 0
kill -TERM "$app"
ends_within "$ending" || kill -9 "$app"
app=""
check "and is still there after the applet quit" "$("$cli" settings get opLocCode) $("$cli" settings get opLocName)" "KDEN Denver Intl"
[ "$failures" -eq 0 ]
