#!/usr/bin/env bash
# Process CPU time per presented frame of the game itself, course 30 in play
# in a 1600 x 900 window under a virtual X display, for builds side by side
# and the SDL renderers named, interleaved round by round so that a change
# in the machine's load falls on every build alike.
#
#   scripts/live_frame_cpu.sh [-s SECONDS] [-r ROUNDS] [-d DRIVERS] LABEL=BUILD-DIR ...
#       SECONDS of play measured per run (20), ROUNDS of every build and
#       driver (2), DRIVERS a comma list of SDL render drivers
#       (software,opengl). Prints one line per run: label, driver, frames
#       presented, CPU ms per frame (user + system time of the process from
#       /proc/PID/stat over the frames rendered meanwhile), frames per
#       second.
#
# Course 30 is unlocked by a saved progress of courses 1 to 29 with one star
# each in a temporary preference folder; the game then opens on the course
# screen, where a click on the last tile starts it.
# The frame count is the game's own render counter (app.render.frame), read
# like every other state value by tests/screens/read_state.py.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=20
rounds=2
drivers=software,opengl
while getopts "s:r:d:" opt; do
    case $opt in
        s) seconds=$OPTARG ;;
        r) rounds=$OPTARG ;;
        d) drivers=$OPTARG ;;
        *) sed -n '2,17p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -ge 1 ]] || { sed -n '2,17p' "$0"; exit 2; }

if [[ "${WOLDRUN_LIVE_INNER:-}" != 1 ]]; then
    for tool in Xvfb xdotool python3 nm; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)"; exit 1; }
    done
    source "$(dirname "${BASH_SOURCE[0]}")/../tests/support/x_server.sh"
    WOLDRUN_LIVE_INNER=1 x_server_run 1600x900x24 \
        bash "$0" -s "$seconds" -r "$rounds" -d "$drivers" "$@"
    exit $?
fi

py=python3
[[ -x /usr/bin/python3 ]] && py=/usr/bin/python3
work=$(mktemp -d)
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

# Courses 1 to 29 finished with one star each: 30 courses unlocked.
unlock() {
    local prefs="$1/KavrinLang/woldrun"
    mkdir -p "$prefs"
    echo 30 >"$prefs/unlocked.i32"
    for ((i = 0; i < 29; ++i)); do
        printf '1\n' >"$prefs/stars-$(printf %02d $i).i32"
        printf '3000\n' >"$prefs/best-$(printf %02d $i).i32"
    done
}

state() { "$py" "$here/tests/screens/read_state.py" "$pid" "$exe" "$@"; }
wait_state() {
    local i
    for ((i = 0; i < 600; ++i)); do
        [[ "$(state "$1" 2>/dev/null)" == "$2" ]] && return 0
        sleep 0.05
    done
    return 1
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

run_one() {  # label exe driver
    local label=$1 driver=$3
    exe=$2
    local data="$work/data-$label-$driver"
    rm -rf "$data"
    unlock "$data"
    XDG_DATA_HOME="$data" SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER="$driver" "$exe" >/dev/null 2>"$work/stderr" &
    pid=$!
    if ! wait_state app__ui__screen 2; then
        echo "$label $driver: the course screen never came"; tail -5 "$work/stderr"; kill -9 "$pid"; pid=""; return
    fi
    local wid
    wid=$(xdotool search --sync --pid "$pid" --name '^Woldrun$' | head -1)
    xdotool windowsize --sync "$wid" 1600 900 2>/dev/null || true
    sleep 0.5
    # The centre of the last tile, (1329, 494) of the 1600 x 720 view
    # letterboxed into 1600 x 900.
    xdotool mousemove --window "$wid" 1329 584 click 1
    if ! wait_state app__ui__screen 4 || [[ "$(state app__world__level_index)" != 29 ]]; then
        echo "$label $driver: course 30 did not start"; kill -9 "$pid"; pid=""; return
    fi
    # The pointer held on the field keeps the dog (and so the flock) moving.
    xdotool mousemove --window "$wid" 1100 500 mousedown 1
    sleep 1
    local f0 c0 t0 f1 c1 t1
    f0=$(state app__render__frame); c0=$(cpu_ticks); t0=$(date +%s.%N)
    sleep "$seconds"
    f1=$(state app__render__frame); c1=$(cpu_ticks); t1=$(date +%s.%N)
    xdotool mouseup 1
    kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
    "$py" -c "
f = $f1 - $f0
cpu = ($c1 - $c0) / $hz * 1000.0
wall = $t1 - $t0
print('%-10s %-9s frames %5d  cpu %6.1f ms/frame  %5.1f fps' % ('$label', '$driver', f, cpu / max(f, 1), f / wall))"
}

for ((r = 1; r <= rounds; ++r)); do
    for driver in ${drivers//,/ }; do
        for pair in "$@"; do
            label=${pair%%=*}
            build=${pair#*=}
            run_one "$label" "$(cd "$build" && pwd)/woldrun" "$driver"
        done
    done
done
