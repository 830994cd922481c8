#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed po/nimbolo.pot holds every text marked in the sources
# today: a fresh extraction gives the same messages, comments and flags
# (the header and the source lines aside, which change at every run and
# every edit). Regenerate with: cmake --build build --target nimbolo-pot
#   template_test.sh CMAKE SOURCE_DIR
set -u
cmake=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" -DSOURCE_DIR="$source_dir" -DOUTPUT="$work/fresh.pot" -P "$source_dir/po/extract.cmake" || exit 1
# Messages sorted, without locations, the header dropped.
messages() {
    msgcat --no-location --sort-output --no-wrap "$1" | sed '1,/^$/d'
}
messages "$work/fresh.pot" >"$work/fresh" || exit 1
messages "$source_dir/po/nimbolo.pot" >"$work/committed" || exit 1
if ! diff -u "$work/committed" "$work/fresh" >"$work/diff"; then
    echo "FAIL po/nimbolo.pot is not what the sources mark today (- committed, + fresh):"
    cat "$work/diff"
    echo "Regenerate it: cmake --build build --target nimbolo-pot"
    exit 1
fi
echo "ok   po/nimbolo.pot matches a fresh extraction ($(grep -c '^msgid ' "$work/fresh") messages)"
