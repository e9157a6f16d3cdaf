#!/usr/bin/env bash
# Black-box start-up tests of the executable: command line, environment,
# their exact messages and exit statuses (Linux keeps 8 bits: -1 is 255).
# game runs: 2
set -u
exe="$1"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export SDL_VIDEODRIVER=offscreen
unset KAVRIN_REPLAY_PATH KAVRIN_REPLAY_IMPORT_ERROR KAVRIN_ASSET_VERIFICATION_ERROR
failures=0
passes=0

# expect NAME STATUS TEXT -- command...: each of these runs stops by itself
# within a second or so; the bound only ends one that hangs, and is wide
# enough for a machine several times slower than a quiet one.
expect() {
    local name="$1" status="$2" text="$3"
    shift 4
    local err="$work/stderr"
    timeout 300 "$@" >/dev/null 2>"$err"
    local got=$?
    if [[ "$got" != "$status" ]] || ! grep -qF -- "$text" "$err"; then
        echo "FAIL $name: status $got (want $status), stderr:"
        sed 's/^/    /' "$err"
        failures=$((failures + 1))
    else
        passes=$((passes + 1))
    fi
}

opt_msg="Kavrin packaged --replay requires exactly one file path"
expect replay-last-arg 255 "$opt_msg" -- "$exe" --replay
expect replay-equals-empty 255 "$opt_msg" -- "$exe" --replay=
expect replay-empty-arg 255 "$opt_msg" -- "$exe" --replay ""
expect replay-twice 255 "$opt_msg" -- "$exe" --replay a --replay=b
expect replay-twice-equals 255 "$opt_msg" -- "$exe" --replay=a --replay=b
expect import-error 255 "the import failed" -- env KAVRIN_REPLAY_IMPORT_ERROR="the import failed" "$exe"
expect missing-file 255 "Kavrin could not open the packaged replay file" -- "$exe" --replay "$work/none.json"
: >"$work/empty.json"
expect empty-file 255 "Kavrin packaged replay exceeds its bounded file limit" -- "$exe" --replay="$work/empty.json"
expect empty-env-file 255 "Kavrin packaged replay exceeds its bounded file limit" -- \
    env KAVRIN_REPLAY_PATH="$work/empty.json" "$exe"
# The command line wins over the variable.
expect option-wins 255 "Kavrin could not open the packaged replay file" -- \
    env KAVRIN_REPLAY_PATH="$work/empty.json" "$exe" --replay "$work/none.json"
expect verification 255 "Kavrin IT-022 asset verification rejected package: tampered" -- \
    env KAVRIN_ASSET_VERIFICATION_ERROR=tampered "$exe"
# The option check comes before the asset root and the verification gate.
expect option-before-gate 255 "$opt_msg" -- env KAVRIN_ASSET_VERIFICATION_ERROR=tampered "$exe" --replay

# The size bound: 2^28 bytes are read (and then refused by the replay
# loader, with its receipt), one byte more is not.
truncate -s 268435456 "$work/max.json"
expect max-size-read 255 "Kavrin replay receipt: code=invalid_json" -- "$exe" --replay "$work/max.json"
if grep -qF "Kavrin mobile initialization stopped with status -1" "$work/stderr"; then
    passes=$((passes + 1))
else
    echo "FAIL max-size-init: no initialisation-stopped line"; failures=$((failures + 1))
fi
truncate -s 268435457 "$work/max.json"
expect over-size 255 "Kavrin packaged replay exceeds its bounded file limit" -- "$exe" --replay "$work/max.json"
expect over-size-reason 255 "Kavrin packaged replay file has 268435457 bytes, more than 268435456" -- \
    "$exe" --replay "$work/max.json"
rm -f "$work/max.json"
expect empty-file-reason 255 "Kavrin packaged replay file is empty" -- "$exe" --replay="$work/empty.json"

# Anything but a regular file is refused for what it is, before a byte is
# read; a FIFO without a writer is refused at once instead of waiting.
mkfifo "$work/replay.fifo"
not_regular="Kavrin packaged replay is not a regular file"
expect replay-fifo 255 "$not_regular" -- "$exe" --replay "$work/replay.fifo"
expect replay-folder 255 "$not_regular" -- "$exe" --replay "$work"
expect replay-zero-device 255 "$not_regular" -- "$exe" --replay /dev/zero
expect replay-random-device 255 "$not_regular" -- env KAVRIN_REPLAY_PATH=/dev/urandom "$exe"

# A normal start (an empty verification value has no effect): the
# provenance line is logged and the loop keeps running until stopped.
err="$work/run.err"
. "$src/tests/support/log_checks.sh"
env KAVRIN_ASSET_VERIFICATION_ERROR= KAVRIN_REPLAY_PATH= WOLDRUN_TRACE_INPUT=1 "$exe" unrelated --args \
    2>"$err" >/dev/null &
pid=$!
if ! wait_for "Kavrin input trace: tick=0 first frame"; then
    fail "normal start: no first frame"
elif ! sleep 1 || ! kill -0 "$pid" 2>/dev/null; then
    fail "normal start exited early"
elif grep -qF "Kavrin provenance: production-monolith tag=direct-bound commit=unknown renderer=gfx_cmd schema=7" "$err"; then
    passes=$((passes + 1))
else
    fail "provenance line missing"
fi
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
