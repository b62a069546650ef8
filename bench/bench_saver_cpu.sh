#!/usr/bin/env bash
# What animating 1.dxf costs: the CPU time per wall-clock second of the main
# program and of the display mode, each alone on an X server of its own
# (1024x768, Mesa's software OpenGL), and how soon the display mode ends
# after SIGTERM (its goal: 100 ms).
#   bench/bench_saver_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
seconds=${2:-10}
ticks=$(getconf CLK_TCK)

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# An X server of our own: -displayfd names a free display, with no race.
# -noreset: a server that resets as its last client leaves refuses the next for a moment.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
# The main program remembers its drawing at exit: keep that away from the user's.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$work/config" "$work/run"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts the command, lets it settle, measures, ends it with SIGTERM.
measure() {
    local name=$1
    shift
    "$@" &
    local pid=$!
    sleep 1
    local before start
    before=$(cpu_ticks "$pid")
    start=$(now_ms)
    sleep "$seconds"
    local after end
    after=$(cpu_ticks "$pid")
    end=$(now_ms)
    local killed
    killed=$(now_ms)
    kill -TERM "$pid"
    wait "$pid" || true
    local ended
    ended=$(now_ms)
    awk -v n="$name" -v t=$((after - before)) -v hz="$ticks" -v ms=$((end - start)) \
        -v e=$((ended - killed)) \
        'BEGIN { printf "%-14s %.3f s of CPU per second over %.1f s; ended %d ms after SIGTERM\n",
                 n, t / hz / (ms / 1000), ms / 1000, e }'
}

measure Plimsek "$build/plimsek/Plimsek"
measure plimsek-saver "$build/saver/plimsek-saver" --root
