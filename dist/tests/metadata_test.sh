#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metadata and the desktop entry pass their validators with
# nothing to say, not even a pedantic hint.
#   metadata_test.sh METAINFO DESKTOP_FILE
set -u
failures=0
out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || printf '%s\n' "$out" | grep -q '^[EWIP]:'; then
    echo "FAIL appstreamcli validate --pedantic (exit $rc):"
    printf '%s\n' "$out"
    failures=$((failures + 1))
else
    echo "ok   appstreamcli validate --pedantic"
fi
out=$(desktop-file-validate "$2" 2>&1)
rc=$?
if [ "$rc" -ne 0 ] || [ -n "$out" ]; then
    echo "FAIL desktop-file-validate (exit $rc):"
    printf '%s\n' "$out"
    failures=$((failures + 1))
else
    echo "ok   desktop-file-validate"
fi
[ "$failures" -eq 0 ]
