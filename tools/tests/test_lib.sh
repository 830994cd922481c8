# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the shell tests: sourced, never run.

failures=0

# check NAME GOT WANT: one line of "ok" or "FAIL" with both values.
check() {
    if [ "$2" != "$3" ]; then
        echo "FAIL $1"
        printf '  got:  %s\n  want: %s\n' "$2" "$3"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

# start_sample_service CLI ROOT LOG: `CLI serve` of ROOT on a free loopback
# port, in the background; sets $server (its pid) and $port, or returns 1
# with the log on stdout when it did not start within five seconds.
start_sample_service() {
    "$1" serve --port 0 --root "$2" >"$3" 2>&1 &
    server=$!
    port=""
    for _ in $(seq 100); do
        port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$3")
        [ -n "$port" ] && return 0
        sleep 0.05
    done
    cat "$3"
    return 1
}
