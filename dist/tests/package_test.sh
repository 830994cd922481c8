#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: built from the tree by its one command, clean under
# lintian, and (as root, where packages may be installed) installed with
# apt-get, run from the installed paths against the sample service it
# ships, and removed again.
#   package_test.sh SOURCE_DIR
# Exits 77 (skipped) after the lintian check when not root.
set -u
source_dir=$1
. "$source_dir/tools/tests/cli_checks.sh"
work=$(mktemp -d)
server=""
installed=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 nimbolo >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
cd "$source_dir" || exit 1
if ! cmake --workflow --preset package >"$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    echo "FAIL cmake --workflow --preset package"
    exit 1
fi
version=$(sed -n 's/^project(Nimbolo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$source_dir/build-package/nimbolo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL no package at $deb"; exit 1; }
echo "ok   built $(basename "$deb")"

# Depends: computed from the programs, so the C library is named with its version.
check "Depends from dpkg-shlibdeps" \
    "$(dpkg-deb -f "$deb" Depends | grep -c -E 'libc6 \(>= [0-9.]+\)')" 1
lintian_out=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v 'running with root privileges')
check "lintian: no error, no warning" "$(printf '%s\n' "$lintian_out" | grep -E '^[EW]:')" ""

if [ "$(id -u)" -ne 0 ]; then
    echo "skip installing: not root"
    [ "$failures" -eq 0 ] || exit 1
    exit 77
fi
# The package is installed system-wide: another run of this test (from
# another checkout) installs and purges the same package. Runs take turns
# on a machine-wide lock, held from the check below until the purge; the
# wait for the lock is bounded, well inside the test's time limit.
lock=/run/lock/nimbolo-package-test.lock
exec 9>>"$lock" || { echo "FAIL cannot open the lock $lock"; exit 1; }
if ! flock -w 300 9; then
    echo "FAIL another run held $lock for 300 s"
    exit 1
fi
if dpkg-query -W -f='${Status}' nimbolo 2>/dev/null | grep -q 'install ok installed'; then
    echo "skip installing: a nimbolo package is installed on this machine already"
    [ "$failures" -eq 0 ] || exit 1
    exit 77
fi

if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1; then
    cat "$work/apt.log"
    echo "FAIL apt-get install ./$(basename "$deb")"
    exit 1
fi
installed=yes
check "nimbolo --version" "$(/usr/bin/nimbolo --version)" "nimbolo $version"
for file in /usr/share/man/man1/nimbolo.1.gz /usr/share/man/man1/nimbolo-cli.1.gz \
    /usr/share/metainfo/org.nimbolo.nimbolo.metainfo.xml /usr/share/applications/nimbolo.desktop \
    /usr/share/icons/hicolor/symbolic/apps/nimbolo-symbolic.svg \
    /usr/share/bash-completion/completions/nimbolo-cli /usr/share/doc/nimbolo/copyright; do
    check "installed $file" "$([ -s "$file" ] && echo yes)" yes
done
# A catalogue for every language the tree ships.
for lang in $(sed 's/#.*//' "$source_dir/po/LINGUAS"); do
    file=/usr/share/locale/$lang/LC_MESSAGES/nimbolo.mo
    check "installed $file" "$([ -s "$file" ] && echo yes)" yes
done

export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
start_sample_service /usr/bin/nimbolo-cli /usr/share/nimbolo/sample-service "$work/serve.log" ||
    { echo "FAIL the installed sample service did not start"; exit 1; }
base="http://127.0.0.1:$port"
/usr/bin/nimbolo-cli settings set opMetarServer "$base/data/observations/metar/stations/{STATION}.TXT"
/usr/bin/nimbolo-cli settings set opIwinServer "$base/data/forecasts/zone/{st}/{zone}.txt"
/usr/bin/nimbolo-cli settings set opAlertServer "$base/alerts/active?zone={ZONE}"
/usr/bin/nimbolo-cli settings set opForecastServer ""
out=$(/usr/bin/nimbolo-cli weather --station KSEA --zone WAZ558 2>"$work/weather.err")
check "nimbolo-cli weather exits 0" "$?" 0
check "with the decoded report" "$(printf '%s\n' "$out" | grep -c '^Temperature: [0-9-]')" 1

kill "$server" 2>/dev/null
server=""
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 nimbolo >"$work/apt.log" 2>&1
check "apt-get purge" "$?" 0
installed=""
check "removed" "$([ -e /usr/bin/nimbolo ] || [ -e /usr/share/nimbolo ] && echo left)" ""
[ "$failures" -eq 0 ]
