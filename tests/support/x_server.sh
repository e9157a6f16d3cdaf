# A private X server for the black-box tests. Source it, then
#
#   x_server_run 1600x1200x24 command args...
#
# starts an Xvfb of the command's own, runs the command with DISPLAY set to
# it and stops the server afterwards, returning the command's status. The
# server takes its display number itself (-displayfd): picking a free number
# first and starting the server after, as xvfb-run -a does, lets two tests
# started in the same moment pick the same one, and one of them fails. The
# server never resets when its last client leaves: a command that opens and
# closes the display again and again (a window per screen size) would
# otherwise, on a loaded machine, knock while the server is resetting and
# be turned away.

x_server_run() {
    local geometry="$1"
    shift
    local dir n="" i xpid status
    dir="$(mktemp -d)"
    # Made before the server starts, so that the first look finds it empty.
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
    xpid=$!
    # The number arrives once the server accepts connections; on a loaded
    # machine that can take a while, so the bound is generous (120 s).
    for ((i = 0; i < 2400; ++i)); do
        IFS= read -r n <"$dir/display" && [[ -n "$n" ]] && break
        n=""
        kill -0 "$xpid" 2>/dev/null || break
        sleep 0.05
    done
    if [[ -z "$n" ]]; then
        echo "FAIL the X server did not start:" >&2
        sed 's/^/    /' "$dir/log" >&2
        kill "$xpid" 2>/dev/null
        wait "$xpid" 2>/dev/null
        rm -rf "$dir"
        return 1
    fi
    # Caught, not left to a caller's errexit, so the server is stopped
    # either way.
    status=0
    DISPLAY=":$n" "$@" || status=$?
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    rm -rf "$dir"
    return "$status"
}
