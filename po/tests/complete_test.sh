#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A shipped language translates every text the sources mark today: its
# catalogue merged with a fresh extraction has nothing untranslated and
# nothing fuzzy, and passes msgfmt's checks (format strings, plurals,
# header).
#   complete_test.sh CMAKE SOURCE_DIR LANGUAGE
set -u
cmake=$1
source_dir=$2
lang=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" -DSOURCE_DIR="$source_dir" -DOUTPUT="$work/fresh.pot" -P "$source_dir/po/extract.cmake" || exit 1
msgmerge --quiet --no-fuzzy-matching -o "$work/merged.po" "$source_dir/po/$lang.po" "$work/fresh.pot" || exit 1
stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$work/merged.po" 2>&1) || {
    printf '%s\n' "$stats"
    echo "FAIL msgfmt --check po/$lang.po"
    exit 1
}
case "$stats" in
    *untranslated* | *fuzzy*)
        printf '%s\n' "$stats"
        echo "FAIL po/$lang.po is not complete against the sources; the messages left:"
        msgattrib --untranslated --no-obsolete "$work/merged.po" | sed '1,/^$/d'
        msgattrib --only-fuzzy --no-obsolete "$work/merged.po" | sed '1,/^$/d'
        exit 1
        ;;
esac
echo "ok   $lang: $stats"
