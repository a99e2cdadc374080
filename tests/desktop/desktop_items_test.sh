#!/usr/bin/env bash
# desktop_items_test.sh - the item commands and the warning boxes of the real program in a real
# X session, driven with keys and clicks through the X server and read through the
# accessibility tree. One case a run:
#   enter_on_cancel  Enter on a focused Cancel closes the editor and changes nothing, in New
#                    and in Edit; Enter on Browse or Send Test Mail presses that button; Enter
#                    in a text box presses OK
#   rows_behind_box  several items fail together: while the first warning box is open every
#                    row shows the failure, and a further failure opens no second box
#   lost_display_new, lost_display_edit, lost_display_delete
#                    what New, Edit or Delete changed is in default.dat when the X server dies
#                    under the program
#   desktop_items_test.sh <case> <Pellimor> <libsondel.so> <desktop_make_config> <desktop_read_config>
# Exits 77 (skipped) only when the X session or accessibility tools are not installed.
# With PELLIMOR_SHOT_DIR set, screenshots of the editor and the boxes are left there.
set -euo pipefail
case_name=$1
program=$2
library=$3
make_config=$4
read_config=$5
here=$(cd "$(dirname "$0")" && pwd)

source "$here/x_session.sh"
x_session_tools Xvfb openbox xdotool xwininfo wmctrl
work=$(mktemp -d /tmp/pellimor-items.XXXXXX)
x_session_budget 200

cp "$program" "$work/Pellimor"
cp "$library" "$work/$(basename "$library")"
# A runtime folder of the test's own: the single-instance lock and the accessibility bus meet
# no other run.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
x_session_start
x_session_accessibility
export QT_QPA_PLATFORM=xcb

rows() { /usr/bin/python3 "$here/rows.py" --pid "$app"; }
names() { rows | cut -f 1; }
widgets() { /usr/bin/python3 "$here/widgets.py" "$@"; }
items() { "$read_config" "$work"; }
# ImageMagick's import reads windows of every depth; xwd shows those of 32 bits black.
shot() {
    local to=${PELLIMOR_SHOT_DIR:-}/$case_name-$1
    [ -n "${PELLIMOR_SHOT_DIR:-}" ] || return 0
    if command -v import >/dev/null 2>&1; then import -window root "$to.png" || true; else xwd -root -silent >"$to.xwd" || true; fi
}

start_program() {
    "$work/Pellimor" >"$work/program.log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for 300 xdotool search --onlyvisible --name '^Quorrane$' || { cat "$work/program.log"; fail "no window titled Quorrane"; }
    win=$(xdotool search --onlyvisible --name '^Quorrane$' | head -n 1)
    wait_for 300 rows || fail "the list is not on the accessibility bus"
}

expect_names() {
    local want=$1 what=$2 got
    got=$(names)
    [ "$got" = "$want" ] || fail "$what: the list holds [${got//$'\n'/, }], not [${want//$'\n'/, }]"
}

not() { ! "$@"; }
window_open() { xdotool search --onlyvisible --name "$1"; }
editor_open() { window_open '^Add Vigrel$'; }
editor_closed() { ! editor_open; }
file_dialog_open() { window_open '^Open$'; }
box_open() { [ -n "$(widgets boxes)" ]; }
# The focused widget: role<TAB>name<TAB>place; focus_is looks at role and name only.
focus_is() { [[ "$(widgets focus)" == "$1"$'\t'* ]]; }
focus_is_not() { [ "$(widgets focus)" != "$1" ]; }

# Keys go to the focused window, as a user's do.
focus_main() {
    xdotool windowactivate --sync "$win" || true
    wait_for 100 bash -c "[ \"\$(xdotool getactivewindow)\" = $win ]" || fail "the main window did not take the focus"
}

# A real click in the middle of the showing widget of that role and name.
click() {
    local where
    wait_for 100 widgets center "$1" "$2" || fail "no $1 \"$2\" on the screen"
    where=$(widgets center "$1" "$2")
    xdotool mousemove --sync ${where} click 1
}

wait_editor() {
    wait_for 150 editor_open || fail "$1 did not open the editor"
    wait_for 100 focus_is $'text\tName' || fail "the editor did not open with the focus in the name box ($(widgets focus))"
}

# Tab through the editor in its focus order until the widget (role<TAB>name) has the focus.
tab_to() {
    local now
    for ((n = 0; n < 30; n++)); do
        now=$(widgets focus)
        [[ "$now" == "$1"$'\t'* ]] && return 0
        xdotool key Tab
        wait_for 50 focus_is_not "$now" || fail "Tab did not move the focus from $now"
    done
    fail "Tab never reached ${1/$'\t'/ }"
}

close_program() {
    wmctrl -i -c "$win"
    wait_for 300 bash -c "! kill -0 $app" || fail "closing the window did not end the program"
    wait "$app" || fail "the program ended with an error"
}

case_enter_on_cancel() {
    local port before
    port=$(free_ports 1)
    "$make_config" "$work" "port:Kept:127.0.0.1:$port:" || fail "desktop_make_config failed"
    before=$(items)
    start_program
    expect_names "Kept" "at start"

    # New through its accelerator: a name typed, Tab to Cancel, Enter.
    focus_main
    xdotool key ctrl+n
    wait_editor "Ctrl+N"
    xdotool type --delay 20 "Cancelled"
    tab_to $'push button\tCancel'
    shot new
    xdotool key Return
    wait_for 100 editor_closed || fail "Enter on Cancel did not close the editor of New"
    expect_names "Kept" "Enter on a focused Cancel in New"

    # Edit through the tool bar, on the row chosen by a click: the name changed, then Cancel.
    click "table cell" "Kept"
    click "push button" "Edit"
    wait_editor "Edit on the tool bar"
    xdotool key ctrl+a
    xdotool type --delay 20 "Changed"
    tab_to $'push button\tCancel'
    shot edit
    xdotool key Return
    wait_for 100 editor_closed || fail "Enter on Cancel did not close the editor of Edit"
    expect_names "Kept" "Enter on a focused Cancel in Edit"

    # Enter on the other buttons presses them too, with the editor left open: the page, the
    # switch that enables the button, the button, what tells that the window it opens is open.
    local press page switch button opens
    for press in \
        " Action "$'\t'"run the  application or url when website failed"$'\t'"Browse"$'\t'file_dialog_open \
        " Email "$'\t'"Send mail when check failed"$'\t'"Send Test Mail"$'\t'box_open; do
        IFS=$'\t' read -r page switch button opens <<<"$press"
        focus_main
        xdotool key ctrl+n
        wait_editor "Ctrl+N"
        xdotool type --delay 20 "Pressed"
        click "page tab" "$page"
        tab_to "check box"$'\t'"$switch"
        xdotool key space
        tab_to "push button"$'\t'"$button"
        xdotool key Return
        wait_for 100 "$opens" || fail "Enter on a focused $button did not press it (the editor is $(editor_open >/dev/null && echo open || echo closed))"
        shot "$button"
        editor_open >/dev/null || fail "Enter on a focused $button closed the editor"
        xdotool key Escape
        wait_for 100 not "$opens" || fail "Escape did not close what $button opened"
        xdotool key Escape
        wait_for 100 editor_closed || fail "Escape did not close the editor"
        expect_names "Kept" "Enter on a focused $button"
    done

    # Enter in a text box presses OK.
    focus_main
    xdotool key ctrl+n
    wait_editor "Ctrl+N"
    xdotool type --delay 20 "Added"
    xdotool key Return
    wait_for 100 editor_closed || fail "Enter in the name box did not close the editor"
    expect_names $'Kept\nAdded' "Enter in the name box"

    close_program
    local after
    after=$(items)
    [ "$(head -n 1 <<<"$after")" = "$before" ] || fail "the record of Kept changed: [$before] became [$(head -n 1 <<<"$after")]"
    [ "$(cut -f 1 <<<"$after")" = $'Kept\nAdded' ] || fail "default.dat holds [${after//$'\n'/, }]"
    echo "PASS: Enter on Cancel in New and in Edit changes nothing; Enter in the name box adds the item"
}

# Items that all fail at start (nothing listens on their ports), each with the warning box on
# and a one-minute interval; the last one, the witness, is answered from its second check on,
# which tells the test when the second round of checks has been shown.
case_rows_behind_box() {
    local ports=() specs=() names_all="" n
    mapfile -t ports < <(free_ports 5)
    for ((n = 0; n < ${#ports[@]}; n++)); do
        local name="Down$n"
        ((n == ${#ports[@]} - 1)) && name="Witness"
        specs+=("port:$name:127.0.0.1:${ports[n]}:warn,every=1")
        names_all+="$name"$'\n'
    done
    "$make_config" "$work" "${specs[@]}" || fail "desktop_make_config failed"
    start_program

    wait_for 300 box_open || fail "no warning box opened for the failing items"
    all_failed() { [ "$(rows | cut -f 2 | sort -u)" = "Error!" ]; }
    local shown=0
    wait_for 100 all_failed && shown=1
    shot boxes
    ((shown)) || fail "rows held behind the warning box: [$(rows | tr '\t\n' ' ,')]"

    # Each item's first failure has its box, and none has two.
    one_box_each() {
        local texts
        texts=$(widgets boxes | sed 's/ *$//' | sort)
        [ "$texts" = "$(printf '%s' "$names_all" | sort)" ]
    }
    wait_for 100 one_box_each || fail "the open boxes are not one per item: [$(widgets boxes | tr '\n' ',')]"

    # The witness's port answers from now on: its row turns OK at the second round, in which
    # every other item fails once more.
    listen_on "${ports[-1]}" "$work/witness.port"
    witness_ok() { rows | grep -q $'^Witness\tOK\t'; }
    wait_for 1200 witness_ok || fail "the witness's second check did not show: [$(rows | tr '\t\n' ' ,')]"
    # The other items' second failures are delivered in the same batch or the next ones.
    sleep 2
    one_box_each || fail "a further failure opened another box: [$(widgets boxes | tr '\n' ',')]"
    shot second
    echo "PASS: every row shows the failure while a box is open, and each item has at most one box"
}

# One command, then the X server is killed under the program: default.dat holds its change.
case_lost_display() {
    local command=$1 port want
    port=$(free_ports 1)
    local kept="port:Kept:127.0.0.1:$port:"
    case "$command" in
        new | edit) "$make_config" "$work" "$kept" ;;
        delete) "$make_config" "$work" "$kept" "port:Doomed:127.0.0.1:$port:" ;;
    esac || fail "desktop_make_config failed"
    start_program
    case "$command" in
        new)
            focus_main
            xdotool key ctrl+n
            wait_editor "Ctrl+N"
            xdotool type --delay 20 "Survivor"
            xdotool key Return
            want=$'Kept\nSurvivor'
            ;;
        edit)
            click "table cell" "Kept"
            click "push button" "Edit"
            wait_editor "Edit on the tool bar"
            xdotool key ctrl+a
            xdotool type --delay 20 "Renamed"
            xdotool key Return
            want="Renamed"
            ;;
        delete)
            click "table cell" "Doomed"
            click "push button" "Delete"
            want="Kept"
            ;;
    esac
    wait_for 100 editor_closed || fail "Enter in the name box did not close the editor"
    list_is() { [ "$(names)" = "$1" ]; }
    wait_for 100 list_is "$want" || expect_names "$want" "after $command"

    { kill -KILL "$xvfb_pid" && wait "$xvfb_pid"; } 2>/dev/null || true
    wait_for 300 bash -c "! kill -0 $app" || fail "the program did not end when the X server died"
    wait "$app" || true # it ends with an error: its display is gone
    [ "$(items | cut -f 1)" = "$want" ] ||
        fail "after $command default.dat holds [$(items | cut -f 1 | tr '\n' ',')], not [${want//$'\n'/,}]"
    echo "PASS: $command before the X server died is in default.dat"
}

case "$case_name" in
    enter_on_cancel | rows_behind_box) "case_$case_name" ;;
    lost_display_new | lost_display_edit | lost_display_delete) case_lost_display "${case_name#lost_display_}" ;;
    *) fail "unknown case $case_name" ;;
esac
