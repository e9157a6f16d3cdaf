#!/usr/bin/env bash
# Black-box runs of the executable under a file-size limit: a write past the
# limit fails as a write (the old file kept whole, no temporary file left,
# the failure reported) instead of ending the game by SIGXFSZ.
# game runs: 4
set -u
exe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy
unset KAVRIN_RECORDING_PRESENTATION KAVRIN_SCREENSHOT_FRAME KAVRIN_PARITY_CAPTURE_STAGE KAVRIN_REPLAY_PATH
passes=0
failures=0
err="$work/stderr"

fail() {
    echo "FAIL $1"
    sed 's/^/    /' "$err"
    failures=$((failures + 1))
}

if ! command -v prlimit >/dev/null 2>&1; then
    echo "file_limits: prlimit not found" >&2
    exit 1
fi

# run NAME FSIZE SHOT: the game with its file-size limit, stopping itself
# after the one screenshot to SHOT; fails the case unless it exits 0.
run() {
    local name="$1" fsize="$2" shot="$3"
    timeout 300 prlimit --fsize="$fsize" env KAVRIN_SCREENSHOT_ONCE="$shot" KAVRIN_EXIT_AFTER_SCREENSHOT=1 \
        "$exe" >/dev/null 2>"$err"
    local got=$?
    if [[ "$got" != 0 ]]; then
        fail "$name: exit status $got (want 0)"
        return 1
    fi
    return 0
}

no_temporaries() {  # no_temporaries NAME FOLDER
    if [[ -n "$(find "$2" -name '*.tmp')" ]]; then
        fail "$1: temporary files left: $(find "$2" -name '*.tmp')"
    else
        passes=$((passes + 1))
    fi
}

# A screenshot larger than the limit: the picture that was there stays.
export XDG_DATA_HOME="$work/data1"
mkdir -p "$work/shots"
printf 'the earlier picture' >"$work/shots/shot.png"
if run screenshot 1000000 "$work/shots/shot.png"; then
    if ! grep -qF "failed to capture screenshot: $work/shots/shot.png" "$err"; then
        fail "screenshot: no failure line"
    elif [[ "$(cat "$work/shots/shot.png")" != "the earlier picture" ]]; then
        fail "screenshot: the earlier picture changed"
    else
        passes=$((passes + 1))
    fi
fi
no_temporaries screenshot "$work/shots"
# The same picture within the limit is written.
if run screenshot-fits 100000000 "$work/shots/shot.png"; then
    if [[ "$(head -c 4 "$work/shots/shot.png" | od -An -c | tr -d ' ')" != "211PNG" ]]; then
        fail "screenshot-fits: no PNG written"
    else
        passes=$((passes + 1))
    fi
fi

# The start-up save: progress in the older per-course layout is imported
# and saved at start; with no room for any byte the save fails and the
# older keys are all there is, as before.
export XDG_DATA_HOME="$work/data2"
prefs="$XDG_DATA_HOME/KavrinLang/woldrun"
mkdir -p "$prefs"
printf '2\n' >"$prefs/unlocked.i32"
printf '3\n' >"$prefs/stars-00.i32"
printf '100\n' >"$prefs/best-00.i32"
if run startup-save 0 "$work/shots/none.png"; then
    if [[ -e "$prefs/progress-a.ascii" || -e "$prefs/progress-a-commit.i32" ]]; then
        fail "startup-save: a slot was written with no room for it"
    elif [[ -e "$work/shots/none.png" ]]; then
        fail "startup-save: a screenshot was written with no room for it"
    else
        passes=$((passes + 1))
    fi
fi
no_temporaries startup-save "$XDG_DATA_HOME"
# With room, the same start saves the imported progress into slot A.
if run startup-save-fits 100000000 "$work/shots/none.png"; then
    if [[ ! -s "$prefs/progress-a.ascii" || "$(cat "$prefs/progress-a-commit.i32")" != 1 ]]; then
        fail "startup-save-fits: slot A not saved"
    else
        passes=$((passes + 1))
    fi
fi

echo "file_limits: $passes passed, $failures failed"
[[ "$failures" == 0 ]]
