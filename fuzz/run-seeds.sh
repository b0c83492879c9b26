#!/usr/bin/env bash
# CI: builds the fuzz targets and runs each once over its checked-in seed corpus (seconds).
# Any crash, hang, leak or sanitizer report fails the run. No new inputs are searched for.
source "$(dirname "$0")/common.sh"
gs_fuzz_build
log="$GS_ROOT/build/fuzz/run-seeds.log"
for t in "${GS_FUZZ_TARGETS[@]}"; do
  # shellcheck disable=SC2046
  if "$GS_FUZZ_BIN/fuzz_$t" $(gs_fuzz_options "$t") -runs=0 "$GS_ROOT/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz: $t: $(ls "$GS_ROOT/fuzz/corpus/$t" | wc -l) seeds, no fault"
  else
    cat "$log" >&2
    echo "fuzz: $t: a seed input fails (report above)" >&2
    exit 1
  fi
done
