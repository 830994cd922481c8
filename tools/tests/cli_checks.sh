# Shared by the shell tests of nimbolo-cli (sourced): the checks and their
# count of failures.

failures=0

# check NAME ACTUAL WANTED
check() {
    if [ "$2" = "$3" ]; then
        echo "ok   $1"
    else
        echo "FAIL $1"
        printf 'wanted: %s\nactual: %s\n' "$3" "$2"
        failures=$((failures + 1))
    fi
}

# raw_controls FILE: the bytes of FILE a terminal would act on (ESC, BEL,
# CR, BS, DEL, the C1 controls as UTF-8), as hex; nothing when there are none.
raw_controls() {
    od -An -v -tx1 "$1" | tr -s ' \n' '  ' | grep -o -E ' (1b|07|0d|08|7f|c2 [89][0-9a-f])( |$)'
}
