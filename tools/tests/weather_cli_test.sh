#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs nimbolo-cli decode and forecast over the fixtures beside this script
# and compares their output byte for byte.
#   weather_cli_test.sh NIMBOLO_CLI
set -u
cli=$1
here=$(dirname "$0")/weather
failures=0
TZ=UTC0
export TZ

# expect NAME EXPECTED_STATUS EXPECTED_FILE INPUT_FILE ARGS...
expect() {
    name=$1 status=$2 expected=$3 input=$4
    shift 4
    actual=$("$cli" "$@" < "$input"; echo "rc=$?")
    wanted=$(cat "$expected"; echo "rc=$status")
    if [ "$actual" != "$wanted" ]; then
        echo "FAIL $name"
        printf '%s\n' "$actual" | diff "$expected" - | head -20
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# expect_error NAME INPUT_FILE ARGS...: non-zero status, one line on stderr,
# nothing on stdout.
expect_error() {
    name=$1 input=$2
    shift 2
    out=$("$cli" "$@" < "$input" 2>/dev/null)
    rc=$?
    err_lines=$("$cli" "$@" < "$input" 2>&1 >/dev/null | wc -l)
    if [ "$rc" -eq 0 ] || [ -n "$out" ] || [ "$err_lines" -ne 1 ]; then
        echo "FAIL $name (status $rc, stdout \"$out\", $err_lines stderr lines)"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# expect_no_report NAME EXPECTED_STDOUT INPUT_FILE ARGS...: status 1, the
# groups that were not decoded on stdout (byte for byte) and the one line
# that no report was found on stderr.
expect_no_report() {
    name=$1 expected=$2 input=$3
    shift 3
    actual=$("$cli" "$@" < "$input" 2>/dev/null; echo "rc=$?")
    wanted=$(cat "$expected"; echo "rc=1")
    err=$("$cli" "$@" < "$input" 2>&1 >/dev/null)
    if [ "$actual" != "$wanted" ] ||
        [ "$err" != "nimbolo-cli decode: no report for KXYZ found in the input" ]; then
        echo "FAIL $name (stderr \"$err\")"
        printf '%s\n' "$actual" | diff "$expected" - | head -20
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

expect decode-metric 0 "$here/kxyz-metric.expected" "$here/kxyz-reply.txt" decode KXYZ
expect decode-imperial 0 "$here/kxyz-imperial.expected" "$here/kxyz-reply.txt" decode KXYZ --imperial
expect decode-lower-case-code 0 "$here/kxyz-metric.expected" "$here/kxyz-reply.txt" decode kxyz
# A unit per quantity named, the others metric.
expect decode-units 0 "$here/kxyz-units.expected" "$here/kxyz-reply.txt" \
    decode KXYZ --units wind=kn,pressure=hPa,vis=mi
# A station of the built-in list is shown by its name; carriage returns are
# no separators, so a CR LF reply runs on to its end (the CRs of its groups
# written escaped).
expect decode-station-name 0 "$here/padk-imperial.expected" "$here/padk-reply.txt" decode PADK --imperial
# The NWS file (a date line first), raw replies after METAR or SPECI, and
# the world-wide forms.
expect decode-nws-file 0 "$here/ulmm-metric.expected" "$here/ulmm-file.txt" decode ULMM
expect decode-raw-metar 0 "$here/cyvm-imperial.expected" "$here/cyvm-raw.txt" decode CYVM --imperial
expect decode-raw-speci 0 "$here/klzu-metric.expected" "$here/klzu-raw.txt" decode KLZU
# Gusts and a range of directions; a variable wind.
expect decode-varying-range 0 "$here/kgwb-metric.expected" "$here/varying-raw.txt" decode KGWB
expect decode-varying-vrb 0 "$here/khlb-imperial.expected" "$here/varying-raw.txt" decode KHLB \
    --imperial
# Terminal escape sequences in groups are written escaped, a long group cut.
expect decode-hostile-groups 0 "$here/hostile.expected" "$here/hostile-reply.txt" decode KXYZ
# A reply without the station's report, or whose report holds nothing that
# decodes (NIL, a station code that runs on), is no report.
expect_no_report decode-no-station /dev/null "$here/zone-page.txt" decode KXYZ
expect_no_report decode-empty-input /dev/null /dev/null decode KXYZ
expect_no_report decode-garbage "$here/garbage.expected" "$here/garbage-reply.txt" decode KXYZ
expect forecast-zone 0 "$here/akz021.expected" "$here/zone-page.txt" forecast AKZ021
# Today's zone file: mixed case, no <PRE>, the heading before the zone line.
expect forecast-mixed-case-file 0 "$here/mez023.expected" \
    "$(dirname "$0")/../../weather/tests/data/mez023.txt" forecast MEZ023
# A page's control bytes, C1 sequences and bytes that are not UTF-8 are
# written escaped; its line breaks and UTF-8 stay.
expect forecast-hostile-page 0 "$here/akz021-hostile.expected" "$here/hostile-zone-page.txt" \
    forecast AKZ021
expect forecast-not-covered 0 "$here/not-available.expected" "$here/zone-page.txt" forecast AKZ023
expect forecast-no-zone 0 "$here/not-available.expected" "$here/zone-page.txt" forecast ------
expect forecast-empty-input 0 "$here/not-available.expected" /dev/null forecast AKZ021

expect_error decode-missing-station /dev/null decode
expect_error decode-bad-station /dev/null decode KXYZW
expect_error decode-unknown-option /dev/null decode KXYZ --metric
expect_error decode-two-stations /dev/null decode KXYZ KABC
expect_error forecast-missing-zone /dev/null forecast
expect_error forecast-bad-zone /dev/null forecast AKZ02
expect_error forecast-two-zones /dev/null forecast AKZ020 AKZ021

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
