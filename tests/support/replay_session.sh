# Shared start of the black-box replay tests. Source it after setting exe
# and src: it leaves the executable's folder in $bin, a private work folder
# in $work (removed at exit) with a temporary XDG_DATA_HOME inside it, the
# dummy video driver, none of the replay variables of the caller's
# environment, the pass and failure counters and the log checks.
bin="$(dirname "$exe")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
export SDL_VIDEODRIVER=dummy
unset KAVRIN_REPLAY_PATH KAVRIN_REPLAY_IMPORT_ERROR KAVRIN_ASSET_VERIFICATION_ERROR
failures=0
passes=0
err="$work/stderr"
source "$src/tests/support/log_checks.sh"
