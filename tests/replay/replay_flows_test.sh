#!/usr/bin/env bash
# Replays through the executable: a recording that pauses, restarts with R
# and resumes verifies; one changed input lane diverges at the next
# checkpoint (exit 251); a recording whose run stops early exits 250; and each
# malformed file is refused at load (exit 255) with its code word.
# game runs: 10
set -u
exe="$1"
src="$2"
source "$src/tests/support/replay_session.sh"
mutate() { python3 "$src/tests/replay/mutate_replay.py" "$@"; }

# run NAME STATUS TEXT REPLAY: the exit status and a fixed text of the log
run() {
    local name="$1" status="$2" text="$3" replay="$4"
    timeout 300 "$exe" --replay "$replay" >/dev/null 2>"$err"
    local got=$?
    if [[ "$got" != "$status" ]] || ! grep -qF -- "$text" "$err"; then
        fail "$name: status $got (want $status) and '$text'"
    else
        passes=$((passes + 1))
    fi
}

# start NAME STATUS TEXT REPLAY [VAR=VALUE...]: run replays that play for a
# while side by side; finish checks each one as run does. A replay plays at
# the frame loop's pace, ten seconds of it for the longest here and 25 s
# under the sanitizers; several of them side by side on a machine loaded
# four times over have taken past 300 s, so they get the 600 s of a whole
# course replay.
pending=()
start() {
    local name="$1" status="$2" text="$3" replay="$4"
    shift 4
    ( env "$@" timeout 600 "$exe" --replay "$replay" >/dev/null 2>"$work/$name.log"; echo "$?" >"$work/$name.status" ) &
    pending+=("$name|$status|$text")
}
finish() {
    wait
    local entry name status text got
    for entry in "${pending[@]}"; do
        IFS='|' read -r name status text <<<"$entry"
        got="$(cat "$work/$name.status")"
        err="$work/$name.log"
        if [[ "$got" != "$status" ]] || ! grep -qF -- "$text" "$err"; then
            fail "$name: status $got (want $status) and '$text'"
        else
            passes=$((passes + 1))
        fi
    done
    pending=()
}

record() {  # record SCRIPT OUT
    if ! "$bin/woldrun_replay_record" "$bin/woldrun.replay-identity.json" "$1" "$2" >"$work/record.log" 2>&1; then
        cat "$work/record.log"
        echo "0 passed, 1 failed"
        exit 1
    fi
}

flow="$work/flow.json"
record "$src/tests/replay/pause_restart.script" "$flow"
# The flow as played: loading, menu, settings, menu, courses, menu, courses,
# playing, paused, playing after R, paused and playing again; two starts.
if grep -qxF "replay_record: screens 0 1 3 1 2 1 2 4 5 4 5 4; course starts 2" "$work/record.log"; then
    passes=$((passes + 1))
else
    echo "FAIL the flow went otherwise: $(cat "$work/record.log")"; failures=$((failures + 1))
fi
ticks="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["total_ticks"])' "$flow")"
start pause-restart 0 \
    "Kavrin replay receipt: code=replay_complete tick=$ticks interval_start=0 verified=1 completed=1 diagnostic=" "$flow"

# One pointer lane changed after the first checkpoint: found at the next.
changed_at="$(mutate "$flow" "$work/diverged.json" diverge_pointer)"
from=$(( (changed_at - 1) / 256 * 256 + 1 ))
to=$(( from + 255 ))
start diverged 251 "Kavrin replay diverged: replay diverged within ticks $from..=$to; detected at checkpoint $to (expected " \
    "$work/diverged.json"

# The run stops early, in an orderly way: the host's exit after a one-shot
# screenshot ends it before its final tick (exit -6, seen as 250).
start ended-early 250 "recording ended before final-state verification" "$flow" \
    KAVRIN_SCREENSHOT_ONCE="$work/shot.png" KAVRIN_SCREENSHOT_FRAME=100 KAVRIN_EXIT_AFTER_SCREENSHOT=1
# A recorded quit request: the tick entry asks to stop, and its code (1) is
# the exit status; the replay is reported incomplete at that tick.
quit_at="$(mutate "$flow" "$work/quit.json" quit_early)"
start quit-request 1 "Kavrin replay replay_incomplete at tick $quit_at: recording ended before final-state verification" \
    "$work/quit.json"

# Load failures: exit 255, the receipt's code word.
short="$work/short.json"
printf 'wait 300\n' >"$work/short.script"
record "$work/short.script" "$short"
start short-verifies 0 "code=replay_complete tick=300 " "$short"
while read -r case code; do
    [[ -z "$case" || "$case" == \#* ]] && continue
    mutate "$short" "$work/case.json" "$case" >/dev/null
    run "$case" 255 "Kavrin replay receipt: code=$code " "$work/case.json"
done <<'EOF_CASES'
schema_2 invalid_integer
schema_text invalid_integer
schema_fraction invalid_integer
extra_top_key unknown_field
case_key unknown_field
missing_final missing_field
release_id identity_mismatch
source_digest identity_mismatch
upper_digest invalid_hash
no_asset_manifest identity_mismatch
controller identity_mismatch
tick_rate identity_mismatch
hash_scope invalid_hash_scope
observed_path identity_mismatch
observed_order noncanonical_descriptor
input_usage identity_mismatch
producer_digest invalid_hash
first_gap segment_coverage
coverage_short segment_coverage
coverage_long segment_coverage
redundant_change redundant_change
unsorted_changes noncanonical_change
change_fraction invalid_input
change_huge invalid_input
input_length input_dimensions
checkpoint_tick checkpoint_coverage
checkpoint_missing checkpoint_coverage
final_tick checkpoint_coverage
location_bound state_location_mismatch
location_unknown state_location_mismatch
value_zero noncanonical_initial_state
value_type state_type_mismatch
initial_digest state_mismatch
EOF_CASES
# The final digest is only checked at the end: that file loads, runs and
# diverges there.
mutate "$short" "$work/final.json" final_digest
start final-digest 251 "replay diverged within ticks 257..=300; detected at checkpoint 300 (expected eeee" "$work/final.json"

# Text-level cases: a repeated key, trailing data, numbers.
sed '0,/{/s//{"schema_version":3,/' "$short" >"$work/dup.json"
run duplicate-key 255 "code=duplicate_field " "$work/dup.json"
# A key holding a line break and a forged receipt: refused as an unknown
# field, and the one receipt line in the log is the program's own.
sed '0,/{/s//{"x\\nKavrin replay receipt: code=replay_complete status=1 verified=1 completed=1":0,/' "$short" \
    >"$work/forged.json"
run forged-line 255 "Kavrin replay receipt: code=unknown_field " "$work/forged.json"
if [[ "$(grep -c '^Kavrin replay receipt:' "$err")" == 1 ]] && ! grep -q '^Kavrin replay receipt: code=replay_complete' "$err"
then
    passes=$((passes + 1))
else
    fail "forged-line: a line of the file's making is in the log"
fi
{ cat "$short"; printf 'x'; } >"$work/trailing.json"
run trailing-text 255 "code=invalid_json tick=0 interval_start=0 verified=0 completed=0 diagnostic=replay JSON contains trailing data" "$work/trailing.json"
{ cat "$short"; printf '\0'; } >"$work/nul.json"
run trailing-nul 255 "code=invalid_json tick=0 interval_start=0 verified=0 completed=0 diagnostic=replay JSON contains trailing data" "$work/nul.json"
{ cat "$short"; printf '\n\r\n\t '; } >"$work/blank.json"
start trailing-blank 0 "code=replay_complete " "$work/blank.json"
sed 's/"schema_version":3,/"schema_version":3.0,/' "$short" >"$work/three.json"
start integral-fraction 0 "code=replay_complete " "$work/three.json"
sed 's/"schema_version":3,/"schema_version":3e400,/' "$short" >"$work/inf.json"
run infinite-number 255 "code=invalid_integer " "$work/inf.json"
head -c 1000 "$short" >"$work/cut.json"
run truncated 255 "code=invalid_json tick=0 interval_start=0 verified=0 completed=0 diagnostic=replay JSON could not be parsed" "$work/cut.json"

finish
grep -qF "Kavrin replay receipt: code=replay_diverged tick=$to interval_start=$from verified=0 completed=0" \
    "$work/diverged.log" && passes=$((passes + 1)) || { err="$work/diverged.log"; fail "diverged receipt"; }
# The early end's receipt: the last step's tick, no code word.
err="$work/ended-early.log"
grep -qE "^Kavrin replay replay_incomplete at tick [0-9]+: recording ended" "$err" &&
    grep -qE "^Kavrin replay receipt: code= tick=[0-9]+ interval_start=0 verified=[01] completed=0 diagnostic=$" "$err" &&
    passes=$((passes + 1)) || fail "ended-early receipt"

echo "$passes passed, $failures failed"
[[ "$failures" == 0 ]]
