#!/usr/bin/env bash
# Takes the README's three screenshots of the demo copy in a real X window on a virtual screen:
#   docs/welcome.png  the branded welcome page
#   docs/news.png     the News window over the main window, the poll's balloon beside the News button
#   docs/results.png  the search page after a search filled the results table
# It builds the demo as `make demo` does (search engine, news service and update server are
# vellmark-devserver on DEMO_PORT) and lays the branded copy out afresh in its own folder, so a
# running `make demo` is left alone and the balloon shows again on every run (reading a news item
# records its id in the copy's settings).
#
# Usage: docs/make-screenshots.sh            (DEMO_PORT=N to use another port; JOBS=N for the build)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

DEMO_PORT=${DEMO_PORT:-8087}
JOBS=${JOBS:-$(nproc)}
DEMO_BUILD=build/demo-build
WORK=build/screenshots
COPY=$WORK/demo
OUT=docs
SCREEN_W=1280
SCREEN_H=800
KEYWORD="guitar amps"

PACKAGES="xvfb xdotool imagemagick x11-utils"
missing=()
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
fi

# ---- The demo build and a fresh branded copy ------------------------------------------------------
cmake -S . -B "$DEMO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMARK_WERROR=ON \
    -DVELLMARK_SEARCH_HOST=127.0.0.1:"$DEMO_PORT" -DVELLMARK_IMAGE_PREFIX=http://images.google \
    -DVELLMARK_UPDATE_BASE_URL=http://127.0.0.1:"$DEMO_PORT"/liveupdate/vellmark/ \
    -DVELLMARK_UPDATE_PUBLIC_KEY="$(cat demo/update-key.pub)" >/dev/null
cmake --build "$DEMO_BUILD" -j "$JOBS" --target vellmark vellmark-updater vellmark-tool vellmark-devserver

rm -rf "$WORK"
mkdir -p "$WORK"
cp -R demo/brand "$WORK/brand"
sed -i "s#http://127\.0\.0\.1:[0-9]*/#http://127.0.0.1:$DEMO_PORT/#g" "$WORK/brand/settings.txt"
"$DEMO_BUILD/tools/vellmark-tool" make-copy "$WORK/brand" "$COPY" >/dev/null

# ---- Processes: each one by its pid, all ended on the way out -------------------------------------
xvfb_pid=""
devserver_pid=""
app_pid=""
stop() {
    local pid
    for pid in "$app_pid" "$devserver_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop EXIT

log=$WORK/devserver.log
# The update server offers the running version: the silent check after the poll stays silent
# and no prompt covers the window.
"$DEMO_BUILD/tools/vellmark-devserver" --port "$DEMO_PORT" --idle-seconds 300 --update-version 2.0 \
    >"$log.port" 2>"$log" &
devserver_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$log.port" && break
    kill -0 "$devserver_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^listening on' "$log.port"; then
    cat "$log"
    echo "vellmark-devserver did not start on port $DEMO_PORT (is \`make demo\` running?); pick another with: DEMO_PORT=N $0" >&2
    exit 1
fi

# Xvfb picks a free display itself and names it on the descriptor given.
displayfile=$WORK/display
Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 3>"$displayfile" 2>"$WORK/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$displayfile" ]; then
    cat "$WORK/xvfb.log"
    echo "Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$(head -n1 "$displayfile")"
export DISPLAY
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

"$COPY/vellmark" >"$WORK/vellmark.log" 2>&1 &
app_pid=$!

# ---- Helpers ------------------------------------------------------------------------------------
# The first window of the program with this exact name, waited for up to 20 s.
find_window() {
    local wid
    wid=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$app_pid" --name "^$1\$" | head -n1) || true
    if [ -z "$wid" ]; then
        echo "no window named '$1' appeared; the program said:" >&2
        cat "$WORK/vellmark.log" >&2
        exit 1
    fi
    echo "$wid"
}

# X Y WIDTH HEIGHT of a window on the screen.
geometry() {
    xdotool getwindowgeometry --shell "$1" |
        awk -F= '$1 == "X" {x = $2} $1 == "Y" {y = $2} $1 == "WIDTH" {w = $2} $1 == "HEIGHT" {h = $2}
                 END {print x, y, w, h}'
}

# shot FILE X Y WIDTH HEIGHT: that part of the screen, metadata stripped. A flat skin keeps its
# look with a palette, at about half the size.
shot() {
    local file=$1 x=$2 y=$3 w=$4 h=$5
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$WORK/$file"
    convert "$WORK/$file" -strip -colors 255 "$OUT/$file"
    echo "wrote $ROOT/$OUT/$file"
}

# wait_request PATTERN COUNT LIMIT: until the devserver has answered COUNT requests whose log line
# matches PATTERN, at most LIMIT seconds.
wait_request() {
    local pattern=$1 count=$2 limit=$3 start=$SECONDS
    while [ "$(grep -c -- "$pattern" "$log" || true)" -lt "$count" ]; do
        if [ $((SECONDS - start)) -ge "$limit" ]; then
            echo "no $count request(s) matching '$pattern' within $limit s; the devserver saw:" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.2
    done
}

# Waits until the devserver's log has been quiet for QUIET seconds, at most LIMIT seconds.
wait_quiet() {
    local quiet=$1 limit=$2 size last start
    start=$SECONDS
    last=$SECONDS
    size=$(stat -c %s "$log")
    while [ $((SECONDS - start)) -lt "$limit" ]; do
        sleep 1
        if [ "$(stat -c %s "$log")" != "$size" ]; then
            size=$(stat -c %s "$log")
            last=$SECONDS
        elif [ $((SECONDS - last)) -ge "$quiet" ]; then
            return 0
        fi
    done
}

# ---- Welcome page -------------------------------------------------------------------------------
main=$(find_window "Forum Finder Demo v2.0")
sleep 2 # the welcome page and the skin paint
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
read -r mx my mw mh < <(geometry "$main")
shot welcome.png "$mx" "$my" "$mw" "$mh"

# ---- The poll's balloon and the News window -----------------------------------------------------
xdotool key Return # the welcome page's default button
# The poll ticks 2 s after the welcome page is left and shows its balloon when answered.
wait_request 'POST /news/getlastnews.php' 1 20
sleep 1
# Toolbar, right edge: News, Check Updates, Help, 41x34 each, 4 px apart, 6 px from the edge, in a
# 43 px band. The click lands in the News button's upper right quarter: the balloon hangs from
# its centre to the left and down.
news_x=$((mx + mw - 6 - 41 - 4 - 41 - 4 - 41 + 30))
news_y=$((my + (43 - 34) / 2 + 8))
xdotool mousemove --sync "$news_x" "$news_y" click 1
news=$(find_window "News")
sleep 1
read -r nx ny nw nh < <(geometry "$news")
# The first item of the list: just under the list's header.
xdotool mousemove --sync $((nx + 60)) $((ny + 30)) click 1
wait_request 'POST /news/getnewsdetails.php' 1 20
sleep 1
xdotool mousemove --sync $((nx + nw - 20)) $((ny + nh - 20)) # the pointer off the text
sleep 0.5
shot news.png "$mx" "$my" "$mw" "$mh"
xdotool windowfocus "$news" 2>/dev/null || true
xdotool key Escape
sleep 1

# ---- A search -----------------------------------------------------------------------------------
# The keyword box, first in the search bar under the toolbar (43 px) and the banner (65 px); a
# click puts the focus back there whatever the News window left focused.
xdotool mousemove --sync $((mx + 6 + 80)) $((my + 43 + 65 + 57 / 2)) click 1
sleep 0.3
xdotool type --delay 40 "$KEYWORD"
xdotool key Tab Tab Tab space # keyword, Search Deep, Type, Search
# Each result page comes after 0-5 s: the search has ended when the engine has been quiet a while.
wait_request 'GET /search?' 1 20
wait_quiet 8 60
sleep 1
shot results.png "$mx" "$my" "$mw" "$mh"

echo "Screenshots are in $ROOT/$OUT: welcome.png, news.png, results.png"
