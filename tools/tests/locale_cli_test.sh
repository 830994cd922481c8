#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The bytes nimbolo-cli writes to the settings file and to the network do
# not follow the user's locale: a settings file written under de_DE.UTF-8
# reads back the same under C, and the sample service's HTTP dates stay
# English under LC_ALL=de_DE.UTF-8; what the user reads does: the clock and
# the decimal separator of en_US, de_DE, fr_FR, and C's own forms.
#   locale_cli_test.sh NIMBOLO_CLI
set -u
cli=$1
work=$(mktemp -d /tmp/nimbolo-locale-cli-XXXXXX)
XDG_CONFIG_HOME=$work/config
export XDG_CONFIG_HOME
mkdir -p "$XDG_CONFIG_HOME" "$work/root"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/cli_checks.sh"

if ! LC_ALL=de_DE.UTF-8 locale 2>&1 | grep -q '^LC_NUMERIC="de_DE.UTF-8"$' ||
    LC_ALL=de_DE.UTF-8 locale 2>&1 | grep -q 'Cannot set'; then
    echo "FAIL the de_DE.UTF-8 locale is not generated (tools/install-deps generates it)"
    exit 1
fi
german() { LC_ALL=de_DE.UTF-8 LANGUAGE= "$@"; }

# Written in German, read in C: a frame with fractions, a place with its
# coordinates (written as text in the file).
german "$cli" settings set opWinRect "10.5 20 300.25 400" >/dev/null
check "a frame set under de_DE reads back under C" \
    "$(LC_ALL=C "$cli" settings get opWinRect)" "10.5 20 300.25 400"
check "and the same under de_DE" "$(german "$cli" settings get opWinRect)" "10.5 20 300.25 400"
german "$cli" places add zürich >/dev/null
check "a place added under de_DE keeps points in its coordinates" \
    "$(LC_ALL=C "$cli" places list | cut -f5)" "47.3667 8.5500"

# What the user reads takes the locale's forms: the report's time by its
# clock, the decimal separator; C keeps the applet's own.
report="KXYZ 121651Z 19011KT 9999 FEW020 BKN250 28/17 Q1013"
# The rows' labels stay English (LC_MESSAGES=C) so that they can be found.
decoded() { printf '%s\n' "$report" | TZ=UTC0 LC_ALL= LANG=$1 LC_MESSAGES=C LANGUAGE= "$cli" decode KXYZ; }
for pair in "C|4:51 pm|10.0" "en_US.UTF-8|4:51 PM|10.0" "de_DE.UTF-8|16:51|10,0" "fr_FR.UTF-8|16:51|10,0"; do
    locale=${pair%%|*}
    rest=${pair#*|}
    out=$(decoded "$locale")
    check "the report's time under $locale" "$(printf '%s\n' "$out" | sed -n 's/^METAR Time: //p')" \
        "${rest%|*}"
    check "the visibility under $locale" "$(printf '%s\n' "$out" | sed -n 's/^Visibility: //p')" \
        "${rest#*|} kilometers"
done

# The sample service under de_DE: its Date and Last-Modified are HTTP's
# English, and the client reads them the same way.
echo hello >"$work/root/hello.txt"
LC_ALL=de_DE.UTF-8 start_sample_service "$cli" "$work/root" "$work/serve.log" ||
    { echo "FAIL the sample service did not start"; exit 1; }
head=$(german "$cli" fetch --head "http://127.0.0.1:$port/hello.txt" 2>&1 >/dev/null)
http_date='(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} GMT'
check "the Date header is English under de_DE" \
    "$(printf '%s\n' "$head" | grep -c -E "^Date: $http_date\$")" 1
[ "$failures" -eq 0 ]
