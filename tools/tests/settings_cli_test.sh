#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli settings list / get / set in a temporary settings directory.
#   settings_cli_test.sh NIMBOLO_CLI
set -u
cli=$1
XDG_CONFIG_HOME=$(mktemp -d /tmp/nimbolo-settings-cli-XXXXXX)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
. "$(dirname "$0")/cli_checks.sh"

# refused NAME ARGS...: exit status 2, one line on stderr, nothing on stdout,
# and the settings file unchanged.
refused() {
    name=$1
    shift
    before=$("$cli" settings list 2>&1)
    out=$("$cli" settings "$@" 2>"$XDG_CONFIG_HOME/err")
    rc=$?
    lines=$(wc -l < "$XDG_CONFIG_HOME/err")
    after=$("$cli" settings list 2>&1)
    check "$name" "rc=$rc lines=$lines out=$out same=$([ "$before" = "$after" ] && echo y)" \
        "rc=2 lines=1 out= same=y"
}

# Without a file: the defaults, and no file is made by reading.
list=$("$cli" settings list)
check "list has every setting" "$(printf '%s\n' "$list" | wc -l)" 27
check "list starts with the version" "$(printf '%s\n' "$list" | head -1)" "version LONG 150"
check "the proxy port ends the first settings" "$(printf '%s\n' "$list" | sed -n 19p)" \
    "opProxyPort LONG 0"
check "the alert server follows" "$(printf '%s\n' "$list" | sed -n 20p)" \
    "opAlertServer CSTR https://api.weather.gov/alerts/active?zone={ZONE}"
check "then the forecast server" "$(printf '%s\n' "$list" | sed -n 21p | cut -c1-80)" \
    "opForecastServer CSTR https://api.open-meteo.com/v1/forecast?latitude={LAT}&long"
check "then the places" "$(printf '%s\n' "$list" | sed -n 22p)" "opPlaces CSTR "
check "the units end the list, following opMetric" "$(printf '%s\n' "$list" | tail -5 | tr '\n' ' ')" \
    "opTempUnit LONG 0 opWindUnit LONG 0 opPressureUnit LONG 0 opVisUnit LONG 0 opPrecipUnit LONG 0 "
check "default colour" "$(printf '%s\n' "$list" | grep '^rgb ')" "rgb LONG #d8d8d8ff"
check "default rectangle" "$(printf '%s\n' "$list" | grep '^opInfoRect ')" \
    "opInfoRect RECT 200 200 600 434"
check "reading makes no file" "$(ls -A "$XDG_CONFIG_HOME")" ""

# set, then get, by type.
"$cli" settings set opProxyServer "proxy.example.org" &&
"$cli" settings set opUseProxy true &&
"$cli" settings set opProxyPort 3128 &&
"$cli" settings set opWinRect 1 2 300 400.5 &&
"$cli" settings set opPrefRect "5,6,7,8" &&
"$cli" settings set rgb "#010203ff" &&
"$cli" settings set opLocName "Anchorage - Merrill Field"
check "set exits 0" "$?" 0
check "get text" "$("$cli" settings get opProxyServer)" "proxy.example.org"
check "get text with spaces" "$("$cli" settings get opLocName)" "Anchorage - Merrill Field"
"$cli" settings set opAlertServer ""
check "alerts turned off" "rc=$? value=$("$cli" settings get opAlertServer)" "rc=0 value="
"$cli" settings set opForecastServer ""
check "hourly forecast turned off" "rc=$? value=$("$cli" settings get opForecastServer)" "rc=0 value="
check "get bool" "$("$cli" settings get opUseProxy)" "true"
check "get long" "$("$cli" settings get opProxyPort)" "3128"
check "get rect" "$("$cli" settings get opWinRect)" "1 2 300 400.5"
check "get rect from commas" "$("$cli" settings get opPrefRect)" "5 6 7 8"
check "get colour" "$("$cli" settings get rgb)" "#010203ff"
check "the file has a version" "$("$cli" settings get version)" "150"
check "others keep their defaults" "$("$cli" settings get opUpdateSpeed)" "15"
"$cli" settings set opUseProxy 0
check "set bool as 0" "$("$cli" settings get opUseProxy)" "false"
"$cli" settings set opWindUnit 3
check "a unit by its number" "$("$cli" settings get opWindUnit)" "3"

refused "unknown key" set opNothing 1
refused "unknown key for get" get opNothing
refused "bool that does not parse" set opMetric yes
refused "long that does not parse" set opUpdateSpeed 12abc
refused "long out of range" set opProxyPort 4294967296
refused "a wind unit past the last" set opWindUnit 6
refused "a negative unit" set opTempUnit -1
refused "a pressure unit past the last" set opPressureUnit 4
refused "rect with three numbers" set opWinRect 1 2 3
refused "rect with a word" set opWinRect 1 2 3 four
refused "colour without alpha" set rgb "#010203"
refused "text too long for its field" set opLocCode ABCDE
refused "version is the applet's" set version 100
refused "missing value" set opMetric
refused "unknown subcommand" remove opMetric
refused "rect that is not a number" set opWinRect nan 2 3 4
refused "rect past any screen" set opWinRect 0 0 40000 40000
refused "inverted rect" set opWinRect 300 400 1 2

# Values the applet cannot use are refused, the allowed ones named.
refused "update speed past an hour" set opUpdateSpeed 61
refused "negative update speed" set opUpdateSpeed -5
refused "proxy port past 16 bits" set opProxyPort 70000
refused "proxy port 65536" set opProxyPort 65536
refused "negative proxy port" set opProxyPort -1
refused "station code of three" set opLocCode KSE
refused "station code with a sign" set opLocCode 'K$EA'
refused "zone of another form" set opLocZone WA558X
refused "radar code" set opLocRadar 'A B'
refused "ftp source" set opMetarServer 'ftp://example.org/{STATION}.TXT'
refused "file source" set opIwinServer 'file:///etc/passwd'
refused "source without a scheme" set opMetarServer 'example.org/metar/'
refused "empty report source" set opMetarServer ''
refused "alert source of another scheme" set opAlertServer 'gopher://example.org/'
refused "forecast source of another scheme" set opForecastServer 'ftp://example.org/?{LAT},{LON}'
refused "proxy with a scheme" set opProxyServer 'http://proxy.example.org'
refused "proxy with its port" set opProxyServer 'proxy.example.org:3128'
refused "control bytes in a name" set opLocName "$(printf 'Seattle\033[2J')"
check "the range in the message" "$("$cli" settings set opProxyPort 70000 2>&1)" \
    'nimbolo-cli settings: bad value for opProxyPort (a port from 1 to 65535, or 0 for none): "70000"'
check "the update range in the message" "$("$cli" settings set opUpdateSpeed 90 2>&1)" \
    'nimbolo-cli settings: bad value for opUpdateSpeed (minutes from 0 (never) to 60): "90"'
for args in "opUpdateSpeed 0" "opUpdateSpeed 60" "opProxyPort 65535" "opProxyPort 0" \
    "opLocCode ----" "opLocCode ksea" "opLocZone ------" "opLocRadar ---" \
    "opMetarServer HTTPS://example.org/{STATION}" "opIwinServer http://127.0.0.1:8080/{zone}" \
    "opLocName Zürich-Kloten" "opProxyServer 10.0.0.1"; do
    # shellcheck disable=SC2086 # the words are the arguments
    "$cli" settings set $args 2>"$XDG_CONFIG_HOME/err"
    check "accepted: $args" "rc=$? $(cat "$XDG_CONFIG_HOME/err")" "rc=0 "
done

# Stored values and arguments with control bytes reach the terminal escaped.
# A name written by another program: ESC ] 0 ; x BEL, CR, BS, C1 CSI.
name_hex=$(printf 'Evil\033]0;x\007\rname\010\302\2332J' | od -An -v -tx1 | tr -d ' \n')
if setfattr -n user.opLocName -v "0x43535452${name_hex}00" "$XDG_CONFIG_HOME/Nimbolo_settings" 2>/dev/null; then
    "$cli" settings get opLocName >"$XDG_CONFIG_HOME/out"
    check "get: no raw control bytes (od)" "$(raw_controls "$XDG_CONFIG_HOME/out")" ""
    check "get: escaped" "$(cat "$XDG_CONFIG_HOME/out")" 'Evil\x1b]0;x\x07\rname\x08\xc2\x9b2J'
    "$cli" settings list >"$XDG_CONFIG_HOME/out"
    check "list: no raw control bytes (od)" "$(raw_controls "$XDG_CONFIG_HOME/out")" ""
fi
"$cli" settings set "$(printf 'op\033[2J')" 1 2>"$XDG_CONFIG_HOME/err"
check "error line: no raw control bytes (od)" "$(raw_controls "$XDG_CONFIG_HOME/err")" ""
"$cli" settings set opLocCode "$(printf '\033[2J')" 2>"$XDG_CONFIG_HOME/err"
check "error line of a value escaped" "$(cat "$XDG_CONFIG_HOME/err")" \
    'nimbolo-cli settings: bad value for opLocCode (four letters or digits (KSEA), or ---- for none): "\x1b[2J"'

# A failed write of the output says why.
"$cli" settings list >/dev/full 2>"$XDG_CONFIG_HOME/err"
check "output to a full device" "rc=$? $(cat "$XDG_CONFIG_HOME/err")" \
    "rc=1 nimbolo-cli settings: cannot write the output: No space left on device"

# A frame the applet cannot use reads as its default.
"$cli" settings set opWinRect 1 2 300 400.5
setfattr -n user.opWinRect -v 0sUkVDVAAAwH8AAMB/AADAfwAAwH8= "$XDG_CONFIG_HOME/Nimbolo_settings" 2>/dev/null &&
    check "NaN rect reads as the default" "$("$cli" settings get opWinRect)" "10 30 110 110"

# Anything but a regular file at the path: one line, status 1, left alone.
rm -f "$XDG_CONFIG_HOME/Nimbolo_settings" "$XDG_CONFIG_HOME/.Nimbolo_settings.attr"
mkfifo "$XDG_CONFIG_HOME/Nimbolo_settings"
for args in "list" "get opMetric" "set opMetric false"; do
    # shellcheck disable=SC2086 # the words are the arguments
    "$cli" settings $args >/dev/null 2>"$XDG_CONFIG_HOME/err"
    rc=$?
    check "FIFO refused by $args" "rc=$rc lines=$(wc -l < "$XDG_CONFIG_HOME/err") fifo=$([ -p "$XDG_CONFIG_HOME/Nimbolo_settings" ] && echo y)" \
        "rc=1 lines=1 fifo=y"
done
check "FIFO message" "$(cat "$XDG_CONFIG_HOME/err")" \
    "nimbolo-cli settings: the settings file is a named pipe (FIFO): $XDG_CONFIG_HOME/Nimbolo_settings"
rm -f "$XDG_CONFIG_HOME/Nimbolo_settings"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
