# Checks over a program's captured log, for the black-box tests. Source it
# with err (the log file), passes and failures set.

fail() {  # fail TEXT: count a failure and show the log
    echo "FAIL $1"
    sed 's/^/    /' "$err"
    failures=$((failures + 1))
}

# The waits below end as soon as what they wait for has happened; their
# bound (300 s, the most one run of the game may take) only decides when a
# test gives up, and is counted in seconds rather than polls, so that a
# machine loaded several times over still passes.

wait_for() {  # wait_for TEXT: until a fixed text is in the log; 1 when it never came
    local deadline=$((SECONDS + 300))
    while ((SECONDS < deadline)); do
        grep -qF -- "$1" "$err" && return 0
        sleep 0.05
    done
    grep -qF -- "$1" "$err"
}

wait_gone() {  # wait_gone PID: until the process has ended; 1 when it is still running
    local deadline=$((SECONDS + 300))
    while ((SECONDS < deadline)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    ! kill -0 "$1" 2>/dev/null
}

in_order() {  # in_order NAME LINE...: every line is in the log, each after the one before
    local name="$1" last=0 n line
    shift
    for line in "$@"; do
        n="$(grep -nF -- "$line" "$err" | head -1 | cut -d: -f1)"
        if [[ -z "$n" || "$n" -le "$last" ]]; then
            fail "$name: '$line' missing or out of order"
            return
        fi
        last="$n"
    done
    passes=$((passes + 1))
}
