#!/usr/bin/env bash
# How long a key typed into the keyword box takes to show on screen, with the window idle and while
# a result page's download stalls. Runs the program in a real X window under Xvfb against a local
# search engine that accepts and never answers, types keys one at a time with xdotool and polls
# screenshots of the box until its pixels change.
#
# Usage: bench/typing-latency.sh [--program PATH] [--port PORT] [--keys N] [--screenshot FILE]
#   --program  a vellmark binary built with -DVELLMARK_SEARCH_HOST=127.0.0.1:PORT and an update folder
#              on loopback (the poll's silent update check runs 2 s after start); without it the
#              script configures and builds one in build/typing-latency (BUILD_DIR overrides)
#   --port     the engine's port (default 47831); must match the binary's search host
#   --keys     keys measured per phase (default 6)
#   --screenshot  saves the screen as PNG at the end, to check what was measured
# Needs xvfb-run, xdotool, ImageMagick (import, convert) and python3.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PROGRAM=""
PORT=47831
KEYS=6
SHOT=""
INNER=0
while [ $# -gt 0 ]; do
    case "$1" in
    --program) PROGRAM=$2; shift 2 ;;
    --port) PORT=$2; shift 2 ;;
    --keys) KEYS=$2; shift 2 ;;
    --screenshot) SHOT=$2; shift 2 ;;
    --inner) INNER=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
case "$PORT" in *[!0-9]* | "") echo "bad port: $PORT" >&2; exit 2 ;; esac
case "$KEYS" in *[!0-9]* | "") echo "bad key count: $KEYS" >&2; exit 2 ;; esac
if [ "$KEYS" -lt 1 ] || [ "$KEYS" -gt 8 ]; then
    echo "--keys must be 1 to 8 (the box is 163 px wide)" >&2
    exit 2
fi

if [ "$INNER" = 0 ]; then
    for tool in xvfb-run xdotool import convert python3; do
        command -v "$tool" >/dev/null || { echo "missing $tool (make bench-deps installs it)" >&2; exit 1; }
    done
    if [ -z "$PROGRAM" ]; then
        BUILD_DIR=${BUILD_DIR:-$ROOT/build/typing-latency}
        cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVELLMARK_SEARCH_HOST="127.0.0.1:$PORT" \
            -DVELLMARK_UPDATE_BASE_URL="http://127.0.0.1:1/liveupdate/vellmark/" >/dev/null
        cmake --build "$BUILD_DIR" -j "$(nproc)" --target vellmark >/dev/null
        PROGRAM=$BUILD_DIR/app/vellmark
    fi
    [ -x "$PROGRAM" ] || { echo "no program at $PROGRAM" >&2; exit 1; }
    PROGRAM=$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")
    [ -z "$SHOT" ] || SHOT=$(cd "$(dirname "$SHOT")" && pwd)/$(basename "$SHOT")
    # No window manager: the window keeps the place the program gives it, and focus follows the
    # pointer.
    exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        "$0" --inner --program "$PROGRAM" --port "$PORT" --keys "$KEYS" --screenshot "$SHOT"
fi

# ---- Inside the X server ----------------------------------------------------------------------

WORK=$(mktemp -d)
APP_PID=""
SERVER_PID=""
cleanup() {
    if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; fi
    if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }
sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }
# The raw pixels of a screen region WxH+X+Y, for byte comparison (no file metadata).
grab() { import -window root -crop "$1" +repage rgb:"$2" 2>/dev/null; }
# The bounding box WxH+X+Y of the pixels that differ between two screenshots, or "" when none.
changed_box() {
    local box
    box=$(convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 0 \
        -format '%@' info: 2>/dev/null)
    case "$box" in 0x0* | "") echo "" ;; *) echo "$box" ;; esac
}
box_x() { local b=${1#*+}; echo "${b%%+*}"; }
box_y() { echo "${1##*+}"; }
box_w() { echo "${1%%x*}"; }
box_h() { local b=${1#*x}; echo "${b%%+*}"; }

# The text cursor's column: the only thing that changes while the box waits is its blinking.
cursor_box() {
    local shot=$WORK/blink0.png box
    import -window root "$shot"
    for _ in 1 2 3 4 5 6 7 8; do
        sleep_ms 180
        import -window root "$WORK/blink.png"
        box=$(changed_box "$shot" "$WORK/blink.png")
        if [ -n "$box" ] && [ "$(box_w "$box")" -le 3 ]; then
            echo "$box"
            return
        fi
    done
    echo "no blinking cursor found" >&2
    return 1
}

# Types one key and returns the milliseconds until the screen region right of the cursor changes.
# The region leaves out the cursor's own column, so its blinking is not taken for the key.
measure_key() {
    local x=$1 top=$2 height=$3 region start now
    region="40x${height}+$((x + 3))+${top}"
    grab "$region" "$WORK/before.rgb"
    start=$(now_ms)
    xdotool key --clearmodifiers W
    while :; do
        grab "$region" "$WORK/after.rgb"
        now=$(now_ms)
        if ! cmp -s "$WORK/before.rgb" "$WORK/after.rgb"; then
            echo $((now - start))
            return
        fi
        if [ $((now - start)) -gt 3000 ]; then
            echo timeout
            return
        fi
    done
}

summary() {
    python3 -c '
import statistics, sys
v = [int(x) for x in sys.argv[2:] if x != "timeout"]
lost = len(sys.argv) - 2 - len(v)
text = "%-8s ms per key: %s" % (sys.argv[1], " ".join(sys.argv[2:]))
if v:
    text += "  | median %d, mean %d, max %d" % (statistics.median(v), statistics.mean(v), max(v))
if lost:
    text += "  | %d timed out" % lost
print(text)' "$@"
}

LOG=$WORK/server.log
: >"$LOG"
python3 "$ROOT/bench/stall-server.py" "$PORT" 120 "$LOG" &
SERVER_PID=$!
for _ in $(seq 50); do grep -q listening "$LOG" && break; sleep 0.1; done
grep -q listening "$LOG" || { echo "the stalling server did not start on port $PORT" >&2; exit 1; }

# The program in a folder of its own: no branding files, and its download file lands there.
mkdir "$WORK/app"
cp "$PROGRAM" "$WORK/app/vellmark"
"$WORK/app/vellmark" >"$WORK/app.log" 2>&1 &
APP_PID=$!
WINDOW=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vellmark$' | head -1)
[ -n "$WINDOW" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus "$WINDOW" 2>/dev/null || true
sleep 0.3

# The keyword box has the focus when the window opens. Find its cursor, then the width of a W.
xdotool type --delay 40 forum
sleep 0.6
first=$(cursor_box)
xdotool key W
sleep 0.6
second=$(cursor_box)
TOP=$(box_y "$first")
HEIGHT=$(box_h "$first")
CURSOR=$(box_x "$second")
ADVANCE=$((CURSOR - $(box_x "$first")))
[ "$ADVANCE" -gt 3 ] || { echo "could not find where the keyword box draws its text" >&2; exit 1; }

idle=()
for _ in $(seq "$KEYS"); do
    sleep_ms $((300 + RANDOM % 250))
    idle+=("$(measure_key "$((CURSOR + ${#idle[@]} * ADVANCE))" "$TOP" "$HEIGHT")")
done
for _ in $(seq "$KEYS"); do xdotool key BackSpace; done
sleep 0.6

# Search: Tab to the Search button past the two lists, Space presses it. The program waits up to
# five seconds before asking the engine for the page.
xdotool key Tab Tab Tab
sleep 0.3
xdotool key space
for _ in $(seq 150); do grep -q '^request' "$LOG" && break; sleep 0.1; done
grep -q '^request' "$LOG" || { echo "the program never asked for a result page" >&2; exit 1; }
sleep 0.5
# Back into the keyword box, right of its text: the cursor goes to the end.
xdotool mousemove $((CURSOR + 60)) $((TOP + HEIGHT / 2)) click 1
sleep 1.2
check=$(cursor_box)
if [ "$(box_x "$check")" != "$CURSOR" ]; then
    echo "the cursor is at x=$(box_x "$check"), not at the end of the keyword (x=$CURSOR)" >&2
    exit 1
fi

stalled=()
for _ in $(seq "$KEYS"); do
    # A random moment against the program's own waits.
    sleep_ms $((300 + RANDOM % 250))
    stalled+=("$(measure_key "$((CURSOR + ${#stalled[@]} * ADVANCE))" "$TOP" "$HEIGHT")")
done
[ -z "$SHOT" ] || import -window root "$SHOT"
requests=$(grep -c '^request' "$LOG" || true)
[ "$requests" = 1 ] || echo "note: $requests page requests during the run" >&2

echo "program: $PROGRAM"
echo "screen polling: import of a 40x$HEIGHT region, about $(
    s=$(now_ms); for _ in 1 2 3 4 5 6 7 8 9 10; do grab "40x${HEIGHT}+0+0" "$WORK/x.rgb"; done
    echo $((($(now_ms) - s) / 10))) ms per shot"
summary idle "${idle[@]}"
summary stalled "${stalled[@]}"
