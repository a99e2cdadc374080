#!/usr/bin/env bash
# startup_exit.sh - times the real program with 64 items: start to a shown window, Exit to the end.
#   bench/console/startup_exit.sh BUILD_DIR [RUNS]
# Runs under its own Xvfb with openbox; prints one JSON line per figure (medians over RUNS).
set -euo pipefail
build=$1
runs=${2:-5}
work=$(mktemp -d /tmp/pellimor-startup.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

cp "$build/bin/Pellimor" "$build/bin/libsondel.so" "$work/"
"$build/bin/console_load_bench" --write-config "$work"
display=:$((100 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

now_ms() { date +%s%3N; }
starts=()
exits=()
for _ in $(seq "$runs"); do
    t0=$(now_ms)
    "$work/Pellimor" >/dev/null 2>&1 &
    pid=$!
    xdotool search --sync --onlyvisible --name '^Quorrane$' >/dev/null
    t1=$(now_ms)
    sleep 3
    win=$(xdotool search --onlyvisible --name '^Quorrane$' | head -n 1)
    t2=$(now_ms)
    wmctrl -i -c "$win"
    wait "$pid"
    t3=$(now_ms)
    starts+=($((t1 - t0)))
    exits+=($((t3 - t2)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
echo "{\"name\": \"start_to_shown_window_64_items\", \"median_ms\": $(median "${starts[@]}"), \"runs\": $runs}"
echo "{\"name\": \"exit_to_process_end_64_items\", \"median_ms\": $(median "${exits[@]}"), \"runs\": $runs}"
