#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages format without a warning, and they name every option and
# command the programs' --help names and every setting key nimbolo-cli knows.
#   manuals_test.sh NIMBOLO NIMBOLO_CLI MAN_DIR
set -u
nimbolo=$1
cli=$2
man=$3
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work"

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

for page in "$man/nimbolo.1" "$man/nimbolo-cli.1"; do
    warnings=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") formats with warnings: $warnings"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): man --warnings: $warnings"
done

# What the page says, as a reader sees it: groff's escapes taken out.
plain() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"
}
plain "$man/nimbolo.1" >"$work/nimbolo.txt"
plain "$man/nimbolo-cli.1" >"$work/nimbolo-cli.txt"

# Every --option and -x the help names.
options() {
    grep -o -E '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[^-]+//' | sort -u
}
"$nimbolo" --help >"$work/nimbolo.help" 2>&1
"$cli" --help >"$work/cli.help" 2>&1
[ -s "$work/nimbolo.help" ] || fail "nimbolo --help printed nothing"
[ -s "$work/cli.help" ] || fail "nimbolo-cli --help printed nothing"
for option in $(options <"$work/nimbolo.help"); do
    grep -q -e "$option" "$work/nimbolo.txt" || fail "nimbolo(1) lacks $option"
done
for option in $(options <"$work/cli.help"); do
    grep -q -e "$option" "$work/nimbolo-cli.txt" || fail "nimbolo-cli(1) lacks $option"
done
# The commands: the first word after "nimbolo-cli" on each usage line.
for command in $(sed -n -E 's/^ *nimbolo-cli ([a-z]+).*/\1/p' "$work/cli.help" | sort -u); do
    grep -q -E "^\.B nimbolo-cli $command( |\$)" "$work/nimbolo-cli.txt" ||
        fail "nimbolo-cli(1) has no synopsis of $command"
done
for key in $("$cli" settings list | cut -d' ' -f1); do
    grep -q -w -e "$key" "$work/nimbolo-cli.txt" || fail "nimbolo-cli(1) lacks the setting $key"
done
[ "$failures" -eq 0 ] && echo "ok   the manuals"
[ "$failures" -eq 0 ]
