#!/usr/bin/env bash
# The browser build's headless demo under node against the native demo: the two outputs must
# be the same, byte for byte. Prints both run times (the node run's factor over native).
# Usage: tools/web/demo_compare.sh NATIVE_GEARSHIFT [NODE_GEARSHIFT_JS] [SECONDS]
# With SECONDS both runs stop after that much of the demo (--demo-seconds).
#
# Both builds simulate bit for bit alike (the float maths of platform/core/float_math.h, the
# physics library's calls included), so the whole demo, test drive and all, must match.
set -euo pipefail
native="$1"
js="${2:-build/web/app/gearshift.js}"
limit=()
[ -n "${3:-}" ] && limit=(--demo-seconds "$3")
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
t0=$(date +%s.%N)
"$native" --demo "${limit[@]}" >"$out/native.jsonl" 2>/dev/null
t1=$(date +%s.%N)
# --single-threaded: node's background compiler and GC threads otherwise compete with the
# game on a 2-core machine (about 10 % of the wall time there); the output is the same.
NODE_PATH=/usr/share/nodejs node --no-experimental-fetch --single-threaded "$js" --demo "${limit[@]}" >"$out/web.jsonl" 2>/dev/null
t2=$(date +%s.%N)
if ! cmp -s "$out/native.jsonl" "$out/web.jsonl"; then
  echo "demo: the browser build's demo differs from the native one:" >&2
  diff "$out/native.jsonl" "$out/web.jsonl" | head -20 >&2
  exit 1
fi
awk -v a="$t0" -v b="$t1" -v c="$t2" -v n="$(wc -l <"$out/native.jsonl")" 'BEGIN {
  printf "demo: %d lines, byte for byte the same; native %.2f s, node %.2f s (%.2fx)\n", n, b - a, c - b, (c - b) / (b - a) }'
