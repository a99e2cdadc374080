#!/usr/bin/env bash
# desktop_session_test.sh - the real program in a real X session: window manager, a notification
# area that starts after the program, minimise to the tray icon, restore by a double click, a
# second start that raises the first window, a close that saves default.dat, and the rows of the
# list read through the accessibility tree as the checks of two items come in.
#   desktop_session_test.sh <Pellimor> <libsondel.so> <desktop_make_config>
# Exits 77 (skipped) only when the X session tools are not installed.
set -euo pipefail
program=$1
library=$2
make_config=$3
here=$(dirname "$0")

source "$here/x_session.sh"
x_session_tools Xvfb openbox trayer xdotool xwininfo xprop wmctrl
work=$(mktemp -d /tmp/pellimor-desktop.XXXXXX)
# The test's timeout is 180 s: every wait ends within this, so a slow step fails by its own message.
x_session_budget 150

# The program keeps default.dat and loads the engine beside itself: a copy of both in a folder
# of the test's own.
cp "$program" "$work/Pellimor"
cp "$library" "$work/$(basename "$library")"

x_session_start
x_session_accessibility

export QT_QPA_PLATFORM=xcb
# A runtime folder of the test's own, so that the single-instance lock meets no other run.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The first start comes before the notification area, as when the panel starts after the program.
"$work/Pellimor" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")

wait_for 300 xdotool search --onlyvisible --name '^Quorrane$' || fail "no window titled Quorrane"
win=$(xdotool search --onlyvisible --name '^Quorrane$' | head -n 1)
[ -f "$work/default.dat" ] || fail "the first start made no default.dat"
[ "$(stat -c %s "$work/default.dat")" -eq 194404 ] || fail "default.dat is not 194404 bytes"
inode_before=$(stat -c %i "$work/default.dat")

# The window as the X server and the window manager see it. Hidden to the tray, it is unmapped
# and withdrawn: no WM_STATE and not in the manager's client list. Iconified, it is unmapped but
# stays managed, its WM_STATE Iconic.
viewable() { xwininfo -id "$win" | grep -q 'Map State: IsViewable'; }
wm_state() { xprop -id "$win" WM_STATE | sed -n 's/.*window state: //p'; }
listed() { xprop -root _NET_CLIENT_LIST | grep -qw "$(printf '0x%x' "$win")"; }
shown() { viewable && [ "$(wm_state)" = Normal ] && listed; }
iconified() { ! viewable && [ "$(wm_state)" = Iconic ] && listed; }
withdrawn() { ! viewable && [ -z "$(wm_state)" ] && ! listed; }
describe() { echo "window $win: $(xwininfo -id "$win" | grep 'Map State'), WM_STATE '$(wm_state)', listed: $(listed && echo yes || echo no)"; }

# The tray icon: the program's own window (class "Pellimor") embedded somewhere in trayer's window tree.
icon_geometry() {
    local panel
    for panel in $(xdotool search --class trayer); do
        xwininfo -tree -id "$panel" | awk '/\("Pellimor" "Pellimor"\)/ && / \+-?[0-9]+\+-?[0-9]+$/ {print $(NF-1), $NF; exit}'
    done | head -n 1
}
icon_in_tray() { [ -n "$(icon_geometry)" ]; }

# Without a notification area a minimise only iconifies: the window stays where it can be found.
xdotool windowminimize "$win"
wait_for 150 iconified || { describe; fail "without a notification area, minimising did not iconify the window"; }
wmctrl -i -a "$win"
wait_for 150 shown || { describe; fail "the iconified window did not come back"; }

# The notification area starts now; the icon comes into it by itself.
x_session_tray
wait_for 150 icon_in_tray || fail "no icon in the notification area that started after the program"
read -r size origin <<<"$(icon_geometry)"
width=${size%%x*}; rest=${size#*x}; height=${rest%%+*}
origin=${origin#+}; icon_x=$(( ${origin%%+*} + width / 2 )); icon_y=$(( ${origin#*+} + height / 2 ))

# Minimise: the window leaves the screen and the window manager; only the icon is left.
xdotool windowminimize "$win"
wait_for 150 withdrawn || { describe; fail "minimising did not hide the window to the tray"; }
icon_in_tray || fail "the icon left the notification area when the window was hidden"

# A double click on the icon brings it back.
xdotool mousemove --sync "$icon_x" "$icon_y" click --repeat 2 --delay 60 1
wait_for 150 shown || { describe; fail "a double click on the tray icon did not restore the window"; }

# A second start ends at once and raises the first window, restoring it when it was hidden.
xdotool windowminimize "$win"
wait_for 150 withdrawn || { describe; fail "the second minimise did not hide the window to the tray"; }
timeout "$(budget_left 20)" "$work/Pellimor" >"$work/second.log" 2>&1 || fail "the second start did not end by itself"
wait_for 150 shown || { describe; fail "the second start did not restore the first window"; }
active() { [ "$(xdotool getactivewindow)" = "$win" ]; }
wait_for 150 active || fail "the second start did not bring the first window to the front"
kill -0 "$first" || fail "the first instance ended"

# Closing the window ends the program and saves default.dat (a new file renamed over the old).
wmctrl -i -c "$win"
ended() { ! kill -0 "$1"; }
wait_for 200 ended "$first" || fail "closing the window did not end the program"
wait "$first" || fail "the program ended with an error"
[ "$(stat -c %s "$work/default.dat")" -eq 194404 ] || fail "default.dat is not 194404 bytes after the save"
[ "$(stat -c %i "$work/default.dat")" != "$inode_before" ] || fail "closing did not save default.dat"

# Two items on loopback: a port that listens shows "OK", a closed one "Error!" (the list has no
# text for the port check's result code, so the message stays empty).
listen_on 0 "$work/open.port"
open_port=$(head -n 1 "$work/open.port")
closed_port=$(free_ports 1)
"$make_config" "$work" "port:Open port:127.0.0.1:$open_port:" "port:Closed port:127.0.0.1:$closed_port:" ||
    fail "desktop_make_config could not write the two items"

"$work/Pellimor" >"$work/rows.log" 2>&1 &
third=$!
pids+=("$third")
rows() { /usr/bin/python3 "$here/rows.py" --pid "$third" >"$work/rows" 2>"$work/rows.err"; }
checked() {
    rows && grep -qx $'Open port\tOK\t' "$work/rows" && grep -qx $'Closed port\tError!\t' "$work/rows" &&
        [ "$(wc -l <"$work/rows")" -eq 2 ]
}
wait_for 300 checked || { cat "$work/rows" "$work/rows.err"; fail "the rows do not show the open port OK and the closed one Error!"; }
win=$(xdotool search --onlyvisible --name '^Quorrane$' | head -n 1)
wmctrl -i -c "$win"
wait_for 200 ended "$third" || fail "closing the window did not end the program with two items"
echo "PASS: late tray icon, minimise to the tray (withdrawn), restore, raise by a second start, save at close, rows OK and Error!"
