#!/usr/bin/env bash
# Black-box test of the performance overlay under a real X server (Xvfb):
# a real F3 key press switches it on, the window's picture (read from the X
# server) shows the panel and its text over the game's top-left corner, and
# the next F3 takes it away again; both switches are logged.
set -u
exe="$1"
src="$2"

x11_tools="xdotool import"
. "$src/tests/support/x11_session.sh"
unset KAVRIN_REPLAY_PATH KAVRIN_RECORDING_PRESENTATION KAVRIN_WINDOW_HIDDEN KAVRIN_SCREENSHOT_ONCE
failures=0
passes=0
err="$work/stderr"
. "$src/tests/support/log_checks.sh"

WOLDRUN_TRACE_INPUT=1 "$exe" 2>"$err" >/dev/null &
pid=$!
if ! wait_for "Kavrin input trace: tick=0 first frame"; then
    fail "no first frame"
    echo "$passes passed, $failures failed"
    exit 1
fi
wid="$(xdotool search --name '^Woldrun$' | head -1)"
# The game's logical size, letterboxed into the window.
logical="$(sed -n 's/^Kavrin window presentation: .* logical=\([0-9]*x[0-9]*\) .*/\1/p' "$err" | tail -1)"

shot() {  # NAME: the window's picture as a binary PPM, a few frames after a change
    sleep 0.5
    import -window "$wid" -depth 8 "ppm:$work/$1.ppm"
}
shot before
xdotool key F3
wait_for "performance HUD on (F3 toggles)" || fail "no on line"
shot on
xdotool key F3
wait_for "performance HUD off (F3 toggles)" || fail "no off line"
shot off
xdotool key Escape
for ((i = 0; i < 200; ++i)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
wait "$pid"
status=$?
pid=""
[[ $status == 0 ]] && passes=$((passes + 1)) || fail "exit status $status (want 0)"
in_order log-lines "performance HUD on (F3 toggles)" "performance HUD off (F3 toggles)" \
    "Kavrin quit requested: Escape key"
if [[ "$(grep -c 'performance HUD' "$err")" == 2 ]]; then passes=$((passes + 1)); else fail "one line per F3"; fi

# The panel covers logical (8, 8) to (758, 116) and the first text line
# "SDL  [F3]" starts at (12, 11) in 8-pixel debug glyphs.
if out="$(python3 - "$work" "$logical" <<'EOF'
import sys

def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:]

work, logical = sys.argv[1], sys.argv[2]
lw, lh = (int(v) for v in logical.split("x"))
shots = {name: ppm("%s/%s.ppm" % (work, name)) for name in ("before", "on", "off")}
w, h, _ = shots["on"]
scale = min(w / lw, h / lh)
ox, oy = (w - lw * scale) / 2, (h - lh * scale) / 2

def box(x0, y0, x1, y1):  # logical rectangle -> window pixels strictly inside it
    return (int(ox + x0 * scale) + 1, int(oy + y0 * scale) + 1, int(ox + x1 * scale) - 1, int(oy + y1 * scale) - 1)

def pixel(shot, x, y):
    data = shots[shot][2]
    i = 3 * (y * w + x)
    return data[i], data[i + 1], data[i + 2]

def share(a, b, r):  # share of the pixels of r that differ between two shots
    x0, y0, x1, y1 = r
    n = sum(pixel(a, x, y) != pixel(b, x, y) for y in range(y0, y1) for x in range(x0, x1))
    return n / ((x1 - x0) * (y1 - y0))

def white(shot, r):
    x0, y0, x1, y1 = r
    return sum(min(pixel(shot, x, y)) >= 200 for y in range(y0, y1) for x in range(x0, x1))

panel = box(8, 8, 758, 116)
right = box(770, 8, 1500, 116)
first_line = box(11, 10, 86, 20)
problems = []
if share("on", "off", panel) < 0.9: problems.append("the panel does not cover its box while on")
if share("before", "off", panel) > 0.01: problems.append("the panel's box is not as before after the second F3")
if share("on", "off", right) > 0.01: problems.append("the overlay reached beyond its panel")
if white("on", first_line) < 20: problems.append("no white text on the first line while on")
if white("off", first_line) != 0: problems.append("white text left on the first line after the second F3")
print("; ".join(problems) if problems else "ok")
sys.exit(1 if problems else 0)
EOF
)"; then
    passes=$((passes + 1))
else
    fail "pictures: $out"
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
