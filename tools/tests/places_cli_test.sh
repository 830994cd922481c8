#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli search and places in a temporary settings directory.
#   places_cli_test.sh NIMBOLO_CLI
set -u
cli=$1
XDG_CONFIG_HOME=$(mktemp -d /tmp/nimbolo-places-cli-XXXXXX)
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
. "$(dirname "$0")/cli_checks.sh"

tab=$(printf '\t')

# search: the towns with their stations, as the preferences offer them.
out=$("$cli" search lyon --limit 1)
check "search lyon" "$out" "Lyon, Auvergne-Rhône-Alpes, France  45.7485 4.8467  Europe/Paris
  LFLY  Lyon / Bron  8.8 km
  LFLL  Lyon / Satolas  18.4 km
  LFMH  St-Etienne Boutheon  48.8 km"
out=$("$cli" search "SPRINGFIELD, IL" --limit 1)
check "search a US town: its zone" "$(printf '%s\n' "$out" | sed -n '1p;2p;$p')" \
    "Springfield, Illinois, United States of America  39.8017 -89.6437  America/Chicago
  KSPI  Abraham Lincoln Capital  6.3 km
  zone ILZ051"
check "search ranks equal names by population" \
    "$("$cli" search springfield --limit 3 | grep -v '^ ' | cut -d, -f2)" " Missouri
 Massachusetts
 Illinois"
check "a town far from any station" "$("$cli" search kabul --limit 1 | sed -n 2p)" \
    "  no station within 100 km"
check "nothing found" "$("$cli" search qqqqzz 2>&1; echo "rc=$?")" \
    "nimbolo-cli search: no town matches \"qqqqzz\"
rc=1"
check "a bad limit" "$("$cli" search lyon --limit 0 2>&1; echo "rc=$?")" \
    "nimbolo-cli search: --limit takes 1 to 100
rc=2"
check "no town" "$("$cli" search 2>&1; echo "rc=$?")" \
    "nimbolo-cli search: usage: search TOWN [--limit N]
rc=2"
if [ -r /usr/share/locale/de/LC_MESSAGES/geonames.mo ]; then
    check "names in the user's language" \
        "$(LANGUAGE=de "$cli" search munich --limit 1 | head -1 | cut -d' ' -f1-3)" \
        "München, Bayern, Deutschland"
fi

# places: an empty list, then towns added, shown, removed.
check "no places at first" "$("$cli" places list)" "no places"
check "add a town" "$("$cli" places add zürich)" \
    "added 1: Zurich, Canton of Zurich, Switzerland - observed at Dübendorf Air Base (LSMD), 8.2 km"
check "add with a station of choice" "$("$cli" places add "springfield, illinois" --station KSPI)" \
    "added 2: Springfield, Illinois, United States of America - observed at Abraham Lincoln Capital (KSPI), 6.3 km"
check "the list" "$("$cli" places list)" "* 1${tab}Zurich${tab}LSMD${tab}------${tab}47.3667 8.5500${tab}Europe/Zurich
  2${tab}Springfield${tab}KSPI${tab}ILZ051${tab}39.8017 -89.6437${tab}America/Chicago"
check "the first place is the location" "$("$cli" settings get opLocCode)" "LSMD"
"$cli" places show 2 >/dev/null
check "show 2: the location follows" \
    "$("$cli" settings get opLocName) $("$cli" settings get opLocCode) $("$cli" settings get opLocZone)" \
    "Springfield KSPI ILZ051"
check "show: the place shown and its stations" "$("$cli" places show | head -2)" \
    "* 2${tab}Springfield${tab}KSPI${tab}ILZ051${tab}39.8017 -89.6437${tab}America/Chicago
  KSPI  Abraham Lincoln Capital  6.3 km  (observed here)"

# A location set as an earlier version sets it takes the place shown.
"$cli" settings set opLocName "Honolulu Intl" && "$cli" settings set opLocCode PHNL &&
    "$cli" settings set opLocZone HIZ033
check "an earlier version's change of location" "$("$cli" places list | cut -f1-4)" \
    "  1${tab}Zurich${tab}LSMD${tab}------
* 2${tab}Honolulu Intl${tab}PHNL${tab}HIZ033"

check "remove the place shown: the first left is shown" "$("$cli" places remove 2 | cut -f1-3)" \
    "* 1${tab}Zurich${tab}LSMD"
check "remove the last: no location" "$("$cli" places remove 1; "$cli" settings get opLocCode)" \
    "no places
----"

for bad in "remove 0" "remove 1" "show 3" "add" "add lyon --station" "frobnicate"; do
    # shellcheck disable=SC2086
    "$cli" places $bad >/dev/null 2>&1
    rc=$?
    check "refused: places $bad" "$([ $rc -ne 0 ] && echo refused)" refused
done
check "an unknown station" "$("$cli" places add lyon --station QQQQ 2>&1; echo "rc=$?")" \
    "nimbolo-cli places: no station \"QQQQ\"
rc=2"

# A town far from any station has none: no current conditions there.
check "add a town far from any station" "$("$cli" places add kabul)" \
    "added 1: Kabul, Afghanistan - no station within 100 km"
check "its place has no station" "$("$cli" places list | cut -f2-4)" "Kabul${tab}----${tab}------"
# (Its forecast, which would come from the internet, is not asked for here.)
"$cli" settings set opForecastServer ""
check "the status says no station is near" "$("$cli" weather 2>&1 | head -1)" \
    "nimbolo-cli weather: No weather station within 100 km of Kabul"
"$cli" places remove 1 >/dev/null

# A list another program stored, with C1 controls in its codes: escaped.
places_hex=$(printf '\tHere\tK\302\233X\tW\302\2332J\t---\t\t\t\n' | od -An -v -tx1 | tr -d ' \n')
if setfattr -n user.opPlaces -v "0x43535452${places_hex}00" "$XDG_CONFIG_HOME/Nimbolo_settings" \
    2>/dev/null; then
    check "a stored list's codes escaped" "$("$cli" places list)" \
        "  1${tab}Here${tab}K\\xc2\\x9bX${tab}W\\xc2\\x9b2J${tab}-${tab}-"
    "$cli" places remove 1 >/dev/null
fi

# Ten places at most.
for i in 1 2 3 4 5 6 7 8 9 10; do "$cli" places add lyon >/dev/null; done
check "a full list" "$("$cli" places add paris 2>&1; echo "rc=$?")" \
    "nimbolo-cli places: the list is full (10 places)
rc=1"

[ "$failures" -eq 0 ]
