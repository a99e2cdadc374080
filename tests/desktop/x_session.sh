# x_session.sh - sourced by the desktop tests: a private X session (Xvfb, openbox, optionally
# trayer) and the helpers the tests share. The caller sets `work` (its own folder) first.
#   x_session_tools <tool>...   exits 77 (skipped) when one of the tools is missing
#   x_session_start             Xvfb and openbox; exports DISPLAY
#   x_session_tray              starts trayer, the notification area
#   wait_for <tenths> <cmd>...  polls the command until it succeeds, at most <tenths>/10 s
#   fail <text>                 prints FAIL and exits 1
pids=()
x_session_cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap x_session_cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

wait_for() {
    local tenths=$1; shift
    for ((i = 0; i < tenths; i++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

x_session_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (Debian packages xvfb openbox trayer xdotool x11-utils wmctrl)"
            exit 77
        fi
    done
}

# Xvfb picks a free display number itself and writes it to the descriptor it is given.
x_session_start() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    display_written() { [ -s "$work/display" ]; }
    wait_for 300 display_written || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    wait_for 300 xwininfo -root || fail "Xvfb did not answer"
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 300 wmctrl -m || { cat "$work/openbox.log"; fail "openbox did not start"; }
}

x_session_tray() {
    trayer --edge top --align right --widthtype request --height 32 --transparent false >"$work/trayer.log" 2>&1 &
    pids+=($!)
    wait_for 300 xdotool search --class trayer || { cat "$work/trayer.log"; fail "trayer did not start"; }
}
