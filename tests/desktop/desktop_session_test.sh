#!/usr/bin/env bash
# desktop_session_test.sh - the real program in a real X session: window manager, notification
# area, minimise to the tray icon, restore by a double click, a second start that raises the
# first window, and a close that saves default.dat.
#   desktop_session_test.sh <Pellimor> <libsondel.so>
# Exits 77 (skipped) only when the X session tools are not installed.
set -euo pipefail
program=$1
library=$2

for tool in Xvfb openbox trayer xdotool xwininfo wmctrl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Debian packages xvfb openbox trayer xdotool x11-utils wmctrl)"
        exit 77
    fi
done

work=$(mktemp -d /tmp/pellimor-desktop.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1; shift
    for ((i = 0; i < tenths; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# The program keeps default.dat and loads the engine beside itself: a copy of both in a folder
# of the test's own.
cp "$program" "$work/Pellimor"
cp "$library" "$work/$(basename "$library")"

# Xvfb picks a free display number itself and writes it to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display_written() { [ -s "$work/display" ]; }
wait_for 300 display_written || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
display=:$(head -n 1 "$work/display")
export DISPLAY=$display
wait_for 300 xwininfo -root || fail "Xvfb did not answer"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 300 wmctrl -m || { cat "$work/openbox.log"; fail "openbox did not start"; }
trayer --edge top --align right --widthtype request --height 32 --transparent false >"$work/trayer.log" 2>&1 &
pids+=($!)
wait_for 300 xdotool search --class trayer || { cat "$work/trayer.log"; fail "trayer did not start"; }

export QT_QPA_PLATFORM=xcb
# A runtime folder of the test's own, so that the single-instance lock meets no other run.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$work/Pellimor" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")

wait_for 300 xdotool search --onlyvisible --name '^Quorrane$' || fail "no window titled Quorrane"
win=$(xdotool search --onlyvisible --name '^Quorrane$' | head -n 1)
[ -f "$work/default.dat" ] || fail "the first start made no default.dat"
[ "$(stat -c %s "$work/default.dat")" -eq 194404 ] || fail "default.dat is not 194404 bytes"
inode_before=$(stat -c %i "$work/default.dat")

viewable() { xwininfo -id "$win" | grep -q 'Map State: IsViewable'; }
hidden() { ! viewable; }

# The tray icon: the program's window embedded in trayer's panel ("Pellimor" "Pellimor" class).
icon_geometry() {
    xwininfo -root -tree | awk '/\("Pellimor" "Pellimor"\)/ && / \+[0-9]+\+[0-9]+$/ {print $(NF-1), $NF; exit}'
}
icon_in_tray() { [ -n "$(icon_geometry)" ]; }
wait_for 200 icon_in_tray || fail "no icon in the notification area"
read -r size origin <<<"$(icon_geometry)"
width=${size%%x*}; rest=${size#*x}; height=${rest%%+*}
origin=${origin#+}; icon_x=$(( ${origin%%+*} + width / 2 )); icon_y=$(( ${origin#*+} + height / 2 ))

# Minimise: the window leaves the screen and the taskbar; only the icon is left.
xdotool windowminimize "$win"
wait_for 150 hidden || fail "minimising did not hide the window"

# A double click on the icon brings it back.
xdotool mousemove --sync "$icon_x" "$icon_y" click --repeat 2 --delay 60 1
wait_for 150 viewable || fail "a double click on the tray icon did not restore the window"

# A second start ends at once and raises the first window, restoring it when it was hidden.
xdotool windowminimize "$win"
wait_for 150 hidden || fail "the second minimise did not hide the window"
timeout 20 "$work/Pellimor" >"$work/second.log" 2>&1 || fail "the second start did not end by itself"
wait_for 150 viewable || fail "the second start did not restore the first window"
active() { [ "$(xdotool getactivewindow)" = "$win" ]; }
wait_for 150 active || fail "the second start did not bring the first window to the front"
kill -0 "$first" || fail "the first instance ended"

# Closing the window ends the program and saves default.dat (a new file renamed over the old).
wmctrl -i -c "$win"
wait_for 200 bash -c "! kill -0 $first" || fail "closing the window did not end the program"
wait "$first" || fail "the program ended with an error"
[ "$(stat -c %s "$work/default.dat")" -eq 194404 ] || fail "default.dat is not 194404 bytes after the save"
[ "$(stat -c %i "$work/default.dat")" != "$inode_before" ] || fail "closing did not save default.dat"
echo "PASS: icon, minimise to the tray, restore, raise by a second start, save at close"
