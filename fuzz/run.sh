#!/usr/bin/env bash
# Fuzzes one target for as long as asked:
#   bash fuzz/run.sh TARGET SECONDS [more libFuzzer options]      TARGET: store, scene or script
# Starts from the checked-in seeds plus whatever earlier runs found (build/fuzz/corpus/TARGET).
# Inputs that crash, hang or leak are written to build/fuzz/artifacts/TARGET/; see docs/fuzzing.md
# for what to do with them.
source "$(dirname "$0")/common.sh"
if [ $# -lt 2 ]; then
  echo "usage: bash fuzz/run.sh TARGET SECONDS [libFuzzer options]" >&2
  exit 2
fi
t=$1 seconds=$2
shift 2
gs_fuzz_dict "$t" >/dev/null
gs_fuzz_build
work="$GS_ROOT/build/fuzz/corpus/$t" artifacts="$GS_ROOT/build/fuzz/artifacts/$t"
mkdir -p "$work" "$artifacts"
# shellcheck disable=SC2046
exec "$GS_FUZZ_BIN/fuzz_$t" $(gs_fuzz_options "$t") -max_total_time="$seconds" \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$work" "$GS_ROOT/fuzz/corpus/$t"
