#!/usr/bin/env bash
# Black-box test of the asset watch switch: the watch thread runs exactly
# when the switches ask for it (seen in the process's thread names), and a
# run with it stops and exits cleanly (the thread joined at shutdown).
# game runs: 5
set -u
exe="$1"
src="$2"
work="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
unset KAVRIN_GFX_WATCH_ASSETS KAVRIN_DEV KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_SCREENSHOT_ONCE
passes=0
failures=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"

# watch_case NAME WANT [VAR=VALUE...]: WANT is 1 when the thread should run.
watch_case() {
    local name="$1" want="$2" seen=0 task status
    shift 2
    : >"$err"
    env SDL_VIDEODRIVER=dummy WOLDRUN_TRACE_INPUT=1 KAVRIN_SCREENSHOT_ONCE="$work/shot.bmp" \
        KAVRIN_SCREENSHOT_FRAME=120 KAVRIN_EXIT_AFTER_SCREENSHOT=1 "$@" "$exe" 2>"$err" >/dev/null &
    pid=$!
    if ! wait_for "Kavrin input trace: tick=0 first frame"; then
        fail "$name: no first frame"
    else
        for task in /proc/"$pid"/task/*/comm; do
            [[ "$(cat "$task" 2>/dev/null)" == kavrin-watch ]] && seen=1
        done
        if [[ $seen == "$want" ]]; then passes=$((passes + 1)); else fail "$name: watch thread seen=$seen, want $want"; fi
    fi
    timeout 300 tail --pid="$pid" -f /dev/null
    wait "$pid"
    status=$?
    pid=""
    if [[ $status == 0 ]]; then passes=$((passes + 1)); else fail "$name: exit status $status"; fi
}

watch_case dev 1 KAVRIN_DEV=1
watch_case switch-on 1 KAVRIN_GFX_WATCH_ASSETS=1
watch_case switch-off-wins 0 KAVRIN_GFX_WATCH_ASSETS=0 KAVRIN_DEV=1
watch_case unset 0
watch_case dev-not-one 0 KAVRIN_DEV=yes

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
