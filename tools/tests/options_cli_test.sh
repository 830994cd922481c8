#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli --help and --version as the applet has them, and options
# that lack their value or contradict each other.
#   options_cli_test.sh NIMBOLO_CLI
set -u
cli=$1
XDG_CONFIG_HOME=$(mktemp -d /tmp/nimbolo-options-cli-XXXXXX)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
. "$(dirname "$0")/cli_checks.sh"

# run ARGS...: "rc=N out=LINES err=TEXT" of one call.
run() {
    out=$("$cli" "$@" 2>"$XDG_CONFIG_HOME/err")
    rc=$?
    printf 'rc=%s out=%s err=%s' "$rc" "$(printf '%s' "$out" | grep -c '')" "$(cat "$XDG_CONFIG_HOME/err")"
}

for flag in --help -h; do
    out=$("$cli" $flag 2>"$XDG_CONFIG_HOME/err")
    check "$flag exits 0 with nothing on stderr" "rc=$? err=$(cat "$XDG_CONFIG_HOME/err")" "rc=0 err="
    check "$flag starts with the usage" "$(printf '%s\n' "$out" | head -1)" \
        "Usage: nimbolo-cli COMMAND [ARGUMENTS]"
    check "$flag names every command" \
        "$(printf '%s\n' "$out" | grep -c -E '^  nimbolo-cli (alerts|decode|forecast|fetch|serve|settings|weather)')" 8
done
for flag in --version -V; do
    check "$flag" "$(run $flag)" "rc=0 out=1 err="
    check "$flag prints the version" "$("$cli" $flag)" "nimbolo-cli 1.5"
done
check "a command's --help" "$("$cli" weather --help; echo "rc=$?")" \
    "$(printf '%s\n%s' 'Usage: nimbolo-cli weather [--station CODE] [--zone ZONE] [--metric|--imperial] [--units LIST] [--updates N [--pause SECONDS]]' rc=0)"
check "--help with more" "$(run --help extra)" \
    'rc=2 out=0 err=nimbolo-cli: unexpected argument "extra" (try nimbolo-cli --help)'
check "unknown option" "$(run --what)" \
    'rc=2 out=0 err=nimbolo-cli: unknown option "--what" (try nimbolo-cli --help)'
check "unknown command" "$(run what)" \
    'rc=2 out=0 err=nimbolo-cli: unknown command "what" (try nimbolo-cli --help)'
check "no command: the usage on stderr" "$("$cli" 2>&1 >/dev/null | head -1; echo "rc=$?")" \
    "$(printf '%s\n%s' 'Usage: nimbolo-cli COMMAND [ARGUMENTS]' rc=0)"

# Each option that takes a value names itself when the value is missing.
check "weather --zone" "$(run weather --zone)" "rc=2 out=0 err=nimbolo-cli weather: --zone needs a value"
check "weather --station" "$(run weather --metric --station)" \
    "rc=2 out=0 err=nimbolo-cli weather: --station needs a value"
check "alerts --zone" "$(run alerts --zone)" "rc=2 out=0 err=nimbolo-cli alerts: --zone needs a value"
check "fetch --proxy" "$(run fetch http://127.0.0.1:1/ --proxy)" \
    "rc=2 out=0 err=nimbolo-cli fetch: --proxy needs a value"
check "fetch --max-time" "$(run fetch --max-time)" \
    "rc=2 out=0 err=nimbolo-cli fetch: --max-time needs a value"
check "serve --bind" "$(run serve --bind)" "rc=2 out=0 err=nimbolo-cli serve: --bind needs a value"

# Units: one or the other.
check "--metric --imperial" "$(run weather --metric --imperial)" \
    "rc=2 out=0 err=nimbolo-cli weather: --metric and --imperial exclude each other (usage: weather [--station CODE] [--zone ZONE] [--metric|--imperial] [--units LIST] [--updates N [--pause SECONDS]])"
check "--imperial --metric" "$(run weather --imperial --station KSEA --metric)" \
    "rc=2 out=0 err=nimbolo-cli weather: --metric and --imperial exclude each other (usage: weather [--station CODE] [--zone ZONE] [--metric|--imperial] [--units LIST] [--updates N [--pause SECONDS]])"

# The number of updates and the pause between them: bounded numbers only.
usage_tail="(usage: weather [--station CODE] [--zone ZONE] [--metric|--imperial] [--units LIST] [--updates N [--pause SECONDS]])"
for bad in 0 101 1.5 2x "" -1; do
    check "--updates '$bad'" "$(run weather --updates "$bad")" \
        "rc=2 out=0 err=nimbolo-cli weather: --updates takes a number from 1 to 100 $usage_tail"
done
for bad in -0.5 3601 nan 1s; do
    check "--pause '$bad'" "$(run weather --pause "$bad")" \
        "rc=2 out=0 err=nimbolo-cli weather: --pause takes seconds from 0 to 3600 $usage_tail"
done
check "weather --updates" "$(run weather --updates)" "rc=2 out=0 err=nimbolo-cli weather: --updates needs a value"

# A unit for each quantity; a bad one is refused with those allowed.
check "weather --units" "$(run weather --units)" "rc=2 out=0 err=nimbolo-cli weather: --units needs a value"
check "--units: an unknown wind unit" "$(run weather --units temp=C,wind=knots)" \
    "rc=2 out=0 err=nimbolo-cli weather: --units: unknown wind unit \"knots\" (kmh, ms, kn, mph or bft)"
check "--units: an unknown quantity" "$(run weather --units temperature=C)" \
    "rc=2 out=0 err=nimbolo-cli weather: --units: unknown quantity \"temperature\" (one of temp, wind, pressure, vis, precip)"
check "--units: no unit" "$(run weather --units pressure)" \
    "rc=2 out=0 err=nimbolo-cli weather: --units: unknown pressure unit \"\" (hPa, mmHg or inHg)"
check "decode --units: an unknown unit" \
    "$(run decode KXYZ --units vis=furlongs </dev/null)" \
    "rc=2 out=0 err=nimbolo-cli decode: --units: unknown vis unit \"furlongs\" (km or mi)"
check "decode --units" "$(run decode KXYZ --units)" "rc=2 out=0 err=nimbolo-cli decode: --units needs a value"
check "--units: an empty list" "$(run weather --units '')" \
    "rc=2 out=0 err=nimbolo-cli weather: --units: no unit given (such as temp=C,wind=kn,pressure=hPa)"
check "--units: a trailing comma" "$(run weather --units temp=F,)" \
    "rc=2 out=0 err=nimbolo-cli weather: --units: unknown quantity \"\" (one of temp, wind, pressure, vis, precip)"

# A failed write of the output says why.
"$cli" --help >/dev/full 2>"$XDG_CONFIG_HOME/err"
check "--help to a full device" "rc=$? $(cat "$XDG_CONFIG_HOME/err")" \
    "rc=1 nimbolo-cli: cannot write the output: No space left on device"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "all passed"
