#!/usr/bin/env bash
# The browser build's headless demo under node against the native demo, both pinned to the
# same cores: medians of a few runs of the whole demo, of its start-up (the demo stopped at
# once: the program loaded and the first scene built) and of the loop between them, in wall
# time and in CPU time (user + system, which a loaded machine disturbs less), with the load
# average before and after. The outputs are compared once first (tools/web/demo_compare.sh).
# Usage: bench/web_demo.sh [NATIVE_GEARSHIFT] [NODE_GEARSHIFT_JS]
#   GS_RUNS   runs of each kind (default 5)
#   GS_CORES  the cores both are pinned to (default 0,1); pick two idle ones on a shared machine
set -euo pipefail
cd "$(dirname "$0")/.."
native="${1:-build/release/app/gearshift}"
js="${2:-build/web/app/gearshift.js}"
runs="${GS_RUNS:-5}"
cores="${GS_CORES:-0,1}"
export NODE_PATH=/usr/share/nodejs
node_run=(node --no-experimental-fetch --single-threaded "$js")

bash tools/web/demo_compare.sh "$native" "$js" >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); pinned to cores $cores; $runs runs each"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One timed run: appends "wall cpu" to the file named first.
timed() {
  local into="$1"
  shift
  local TIMEFORMAT='%R %U %S'
  { time taskset -c "$cores" "$@" >/dev/null 2>&1; } 2>"$out/t"
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$out/t" >>"$into"
}
for _ in $(seq "$runs"); do  # interleaved, so a change in the load falls on both
  timed "$out/native" "$native" --demo
  timed "$out/node" "${node_run[@]}" --demo
  timed "$out/native0" "$native" --demo --demo-seconds 0
  timed "$out/node0" "${node_run[@]}" --demo --demo-seconds 0
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { cut -d' ' -f"$2" "$out/$1" | median; }
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
for c in 1 2; do
  what=$([ "$c" = 1 ] && echo "wall" || echo "CPU ")
  awk -v w="$what" -v n="$(col native $c)" -v j="$(col node $c)" -v n0="$(col native0 $c)" \
    -v j0="$(col node0 $c)" 'BEGIN {
    printf "%s  whole demo: native %.3f s, node %.3f s (%.2fx)\n", w, n, j, j / n
    printf "%s  start-up:   native %.3f s, node %.3f s\n", w, n0, j0
    printf "%s  demo loop:  native %.3f s, node %.3f s (%.2fx)\n", w, n - n0, j - j0, (j - j0) / (n - n0) }'
done
