# Shared start of the black-box tests that need a real X server. Source it
# after setting exe and src; it re-runs the calling script once with an X
# server of its own (Xvfb, a 1600x1200 screen unless x11_screen names
# another), then leaves a private work folder in $work
# (removed at exit, with the game process in $pid killed) and a temporary
# XDG_DATA_HOME, so no test touches the real preference folder.
#
#   x11_tools="xdotool xwininfo"   # tools the script needs besides Xvfb
#   x11_screen=2560x1440x24        # the screen, when not 1600x1200x24
#   . "$src/tests/support/x11_session.sh"

if [[ "${WOLDRUN_X11_INNER:-}" != 1 ]]; then
    for tool in Xvfb ${x11_tools:-}; do
        if ! command -v "$tool" >/dev/null; then
            echo "FAIL $tool is missing (scripts/setup.sh installs it)"
            echo "0 passed, 1 failed"
            exit 1
        fi
    done
    . "$src/tests/support/x_server.sh"
    WOLDRUN_X11_INNER=1 x_server_run "${x11_screen:-1600x1200x24}" bash "$0" "$exe" "$src"
    exit $?
fi

work="$(mktemp -d)"
pid=""
x11_cleanup() {
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap x11_cleanup EXIT
export XDG_DATA_HOME="$work/data"
export SDL_VIDEODRIVER=x11
# The GL client libraries leak a few kilobytes at exit (a bare SDL program
# that opens and closes a GL renderer shows the same) and are unloaded
# before LeakSanitizer reports, so they cannot be suppressed by name. The
# program's own allocations are leak-checked by the unit tests instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
