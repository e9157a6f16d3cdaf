#!/usr/bin/env bash
# Course 1 played to its results, recorded and then verified by the
# executable: exit 0 and the receipt of a complete, verified replay. When the
# other build type (optimised or sanitizer) of the same sources has left its
# recording, each build also verifies the other's.
# game runs: 10
set -u
exe="$1"
src="$2"
source "$src/tests/support/replay_session.sh"

# verify NAME EXE REPLAY LOG: exit 0 with the complete receipt. Runs in the
# background (a replay plays at 60 Hz); check waits for it. A sanitizer
# build's replay of the whole course takes some 150 s on a quiet machine,
# and past 600 s beside three other full builds, so each gets 1200 s.
verify() {
    local name="$1" program="$2" replay="$3" log="$4"
    ( timeout 1200 "$program" --replay "$replay" >/dev/null 2>"$log"; echo "$?" >"$log.status" ) &
}
check() {
    local name="$1" replay="$2" log="$3" ticks got
    ticks="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["total_ticks"])' "$replay")"
    got="$(cat "$log.status")"
    local want="Kavrin replay receipt: code=replay_complete tick=$ticks interval_start=0 verified=1 completed=1 diagnostic="
    if [[ "$got" != 0 ]] || ! grep -qxF -- "$want" "$log" || grep -qF "Kavrin replay replay" "$log"; then
        err="$log"
        fail "$name: status $got (want 0) and '$want'"
    else
        passes=$((passes + 1))
    fi
}

mkdir -p "$bin/replays"
mine="$bin/replays/course1.json"
if ! "$bin/woldrun_replay_record" "$bin/woldrun.replay-identity.json" "$src/tests/replay/course1.script" \
    "$mine.tmp" >"$work/record.log" 2>&1; then
    cat "$work/record.log"
    echo "0 passed, 1 failed"
    exit 1
fi
# Whole, for the other build's test to read, with the identity it was made
# for beside it: the other build may have been rebuilt since this recording
# was made, and then its identity no longer says what this file holds.
cp "$bin/woldrun.replay-identity.json" "$mine.identity.tmp"
mv "$mine.tmp" "$mine"
mv "$mine.identity.tmp" "$mine.identity"
# The recording ends on the results screen (screen 6).
if grep -q "screen 6$" "$work/record.log"; then passes=$((passes + 1)); else
    echo "FAIL the recording did not reach the results: $(cat "$work/record.log")"; failures=$((failures + 1)); fi
verify own "$exe" "$mine" "$work/own.log"

checks=("own $mine $work/own.log")
for other in "$src/build" "$src/build-asan"; do
    [[ "$(cd "$other" 2>/dev/null && pwd)" == "$(cd "$bin" && pwd)" ]] && continue
    [[ -x "$other/woldrun" && -f "$other/replays/course1.json" ]] || continue
    if ! cmp -s "$other/woldrun.replay-identity.json" "$bin/woldrun.replay-identity.json"; then
        echo "note: $other was built from other sources; no cross-check"
        continue
    fi
    if ! cmp -s "$other/replays/course1.json.identity" "$bin/woldrun.replay-identity.json"; then
        echo "note: the recording in $other was made before its last build; no cross-check"
        continue
    fi
    cp "$other/replays/course1.json" "$work/theirs.json"
    verify theirs "$exe" "$work/theirs.json" "$work/theirs.log"
    verify ours-there "$other/woldrun" "$mine" "$work/ours-there.log"
    checks+=("this-build-on-${other##*/}-recording $work/theirs.json $work/theirs.log"
        "${other##*/}-build-on-this-recording $mine $work/ours-there.log")
    echo "cross-checking with $other"
done
wait
for c in "${checks[@]}"; do
    # shellcheck disable=SC2086
    check $c
done

echo "$passes passed, $failures failed"
[[ "$failures" == 0 ]]
