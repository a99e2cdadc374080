# x_session.sh - sourced by the desktop tests: a private X session (Xvfb, openbox, optionally
# trayer) and the helpers the tests share. The caller sets `work` (its own folder) first.
#   x_session_tools <tool>...   exits 77 (skipped) when one of the tools is missing
#   x_session_start             Xvfb and openbox; exports DISPLAY
#   x_session_tray              starts trayer, the notification area
#   x_session_accessibility     a private session bus with the accessibility bus, so that the
#                               programs started after it show their windows to rows.py
#   x_session_budget <seconds>  every later wait ends by then (see wait_for)
#   budget_left <seconds>       prints the smaller of <seconds> and what is left of the budget
#   wait_for <tenths> <cmd>...  polls the command until it succeeds, at most <tenths>/10 s and
#                               never past the budget, so that a slow machine fails with the
#                               step's own message rather than by the test's timeout
#   fail <text>                 prints FAIL and exits 1
#   free_ports <n>              n free loopback ports, one a line; nothing listens on them
#   listen_on <port> <file>     a peer on 127.0.0.1:<port> (0: a free one) that accepts and
#                               closes connections for 600 s; its port goes to <file>
pids=()
budget_end_ms=0 # 0: no budget
x_session_cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap x_session_cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

x_session_budget() { budget_end_ms=$(($(now_ms) + $1 * 1000)); }

budget_left() {
    local left=$1
    if ((budget_end_ms)); then
        local budget=$(((budget_end_ms - $(now_ms)) / 1000))
        ((budget < left)) && left=$budget
        ((left < 1)) && left=1
    fi
    echo "$left"
}

wait_for() {
    local tenths=$1; shift
    local end=$(($(now_ms) + tenths * 100))
    ((budget_end_ms && budget_end_ms < end)) && end=$budget_end_ms
    while :; do
        if "$@" >/dev/null 2>&1; then return 0; fi
        if (($(now_ms) >= end)); then
            ((end != budget_end_ms)) || echo "the test's time budget is spent" >&2
            return 1
        fi
        sleep 0.1
    done
}

x_session_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed (Debian packages xvfb openbox trayer xdotool x11-utils wmctrl)"
            exit 77
        fi
    done
}

# Xvfb picks a free display number itself and writes it to the descriptor it is given. A display
# number that another test's server has just left can lose its socket to that server's exit after
# this one answered; the session is then started again on a new number, up to three times.
x_session_start() {
    local attempt openbox_pid
    for attempt in 1 2 3; do
        : >"$work/display"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        pids+=("$xvfb_pid")
        display_written() { [ -s "$work/display" ]; }
        wait_for 300 display_written || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
        DISPLAY=:$(head -n 1 "$work/display")
        export DISPLAY
        if wait_for 300 xwininfo -root; then
            openbox >"$work/openbox.log" 2>&1 &
            openbox_pid=$!
            pids+=("$openbox_pid")
            wait_for 100 wmctrl -m && return 0
            kill "$openbox_pid" 2>/dev/null || true
        fi
        echo "the X session on $DISPLAY did not come up (attempt $attempt):" >&2
        cat "$work/xvfb.log" "$work/openbox.log" >&2 2>/dev/null || true
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    fail "no X session with Xvfb and openbox came up"
}

x_session_tray() {
    trayer --edge top --align right --widthtype request --height 32 --transparent false >"$work/trayer.log" 2>&1 &
    pids+=($!)
    wait_for 300 xdotool search --class trayer || { cat "$work/trayer.log"; fail "trayer did not start"; }
}

x_session_accessibility() {
    if ! command -v dbus-daemon >/dev/null 2>&1 || [ ! -x /usr/libexec/at-spi-bus-launcher ] ||
        ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: the accessibility bus is not installed (Debian packages dbus-daemon at-spi2-core python3-pyatspi)"
        exit 77
    fi
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
    pids+=($!)
    bus_written() { [ -s "$work/bus" ]; }
    wait_for 100 bus_written || { cat "$work/dbus.log"; fail "the session bus did not start"; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
    # The accessibility bus's socket goes into a runtime folder of this session's own.
    mkdir -m 700 "$work/at-spi-run"
    XDG_RUNTIME_DIR="$work/at-spi-run" /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
    pids+=($!)
    wait_for 100 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress ||
        { cat "$work/at-spi.log"; fail "the accessibility bus did not start"; }
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

free_ports() {
    /usr/bin/python3 -c '
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held: s.bind(("127.0.0.1", 0))
print("\n".join(str(s.getsockname()[1]) for s in held))' "$1"
}

listen_on() {
    /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(16)
print(s.getsockname()[1], flush=True)
end = time.monotonic() + 600
while time.monotonic() < end:
    s.settimeout(max(end - time.monotonic(), 0.01))
    try:
        s.accept()[0].close()
    except socket.timeout:
        pass' "$1" >"$2" &
    pids+=($!)
    wait_for 100 test -s "$2" || fail "the listening peer on port $1 did not start"
}
