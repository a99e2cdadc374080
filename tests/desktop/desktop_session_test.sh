#!/usr/bin/env bash
# desktop_session_test.sh - the real program in a real X session: window manager, notification
# area, minimise to the tray icon, restore by a double click, a second start that raises the
# first window, and a close that saves default.dat.
#   desktop_session_test.sh <Pellimor> <libsondel.so>
# Exits 77 (skipped) only when the X session tools are not installed.
set -euo pipefail
program=$1
library=$2

source "$(dirname "$0")/x_session.sh"
x_session_tools Xvfb openbox trayer xdotool xwininfo wmctrl
work=$(mktemp -d /tmp/pellimor-desktop.XXXXXX)

# The program keeps default.dat and loads the engine beside itself: a copy of both in a folder
# of the test's own.
cp "$program" "$work/Pellimor"
cp "$library" "$work/$(basename "$library")"

x_session_start
x_session_tray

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
