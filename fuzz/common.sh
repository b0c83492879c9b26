# Shared by run-seeds.sh and run.sh: builds the fuzz preset and knows each target's options.
# Sourced, not run.
set -euo pipefail
GS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GS_FUZZ_TARGETS=(store scene script model)
GS_FUZZ_BIN="$GS_ROOT/build/fuzz/fuzz"

gs_fuzz_build() {
  bash "$GS_ROOT/scripts/setup.sh" fuzz
  (cd "$GS_ROOT" && cmake --preset fuzz >/dev/null &&
   cmake --build --preset fuzz -j "$(nproc)" --target "${GS_FUZZ_TARGETS[@]/#/fuzz_}")
}

# The dictionary of a target, assembled in the build folder.
gs_fuzz_dict() {
  local t=$1 out="$GS_ROOT/build/fuzz/$1.dict"
  case "$t" in
    store | model) cat "$GS_ROOT/fuzz/json.dict" >"$out" ;;
    scene) cat "$GS_ROOT/fuzz/json.dict" "$GS_ROOT/fuzz/types.dict" >"$out" ;;
    script) cat "$GS_ROOT/fuzz/script.dict" "$GS_ROOT/fuzz/types.dict" >"$out" ;;
    *) echo "fuzz: unknown target '$t' (one of: ${GS_FUZZ_TARGETS[*]})" >&2; return 2 ;;
  esac
  echo "$out"
}

# Options every run uses: inputs a little larger than the biggest seed, a per-input time
# limit that catches hangs, and a memory ceiling that catches unbounded allocation.
gs_fuzz_options() {
  local t=$1 len
  case "$t" in
    store) len=8192 ;;
    scene) len=32768 ;;
    script) len=4096 ;;
    model) len=32768 ;;
  esac
  echo "-max_len=$len -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -dict=$(gs_fuzz_dict "$t")"
}

# Sanitizer settings: leaks count as faults, UB stops the run with a stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
