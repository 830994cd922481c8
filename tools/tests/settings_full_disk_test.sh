#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings file on a full file system (a small tmpfs, in a mount
# namespace of its own): a save that cannot be made leaves the old file
# whole and says why in words. Skipped (77) where no tmpfs can be mounted.
#   settings_full_disk_test.sh NIMBOLO_CLI
set -u
if [ "${1:-}" != "--inside" ]; then
    command -v unshare >/dev/null 2>&1 || { echo "skip: no unshare"; exit 77; }
    unshare -m true 2>/dev/null || { echo "skip: no mount namespace here"; exit 77; }
    exec unshare -m sh "$0" --inside "$@"
fi
cli=$2
. "$(dirname "$0")/cli_checks.sh"
disk=$(mktemp -d)
trap 'umount "$disk" 2>/dev/null; rmdir "$disk"' EXIT
mount --make-rprivate / 2>/dev/null
mount -t tmpfs -o size=64k,nr_inodes=16 nimbolo-test "$disk" || { echo "skip: no tmpfs"; exit 77; }
export XDG_CONFIG_HOME="$disk/config"

"$cli" settings set opLocCode KSEA
check "a first save on room enough" "$?" 0
# Fill every block and every inode.
dd if=/dev/zero of="$disk/fill" bs=4k 2>/dev/null
i=0
while touch "$disk/inode$i" 2>/dev/null; do i=$((i + 1)); done

err=$("$cli" settings set opLocCode KDEN 2>&1 >/dev/null)
check "the save fails" "$?" 1
check "saying why" "$(printf '%s\n' "$err" | grep -c 'No space left on device')" 1
check "the old value stays" "$("$cli" settings get opLocCode)" KSEA
check "every setting still reads" "$("$cli" settings list | wc -l)" \
    "$("$cli" settings list 2>/dev/null | grep -c -E '^[A-Za-z]+ [A-Z]{4} ')"
check "no temporary file left" "$(ls -A "$XDG_CONFIG_HOME" | grep -c -v -x -e Nimbolo_settings -e .Nimbolo_settings.attr)" 0
[ "$failures" -eq 0 ]
