#!/usr/bin/env bash
# Sets up, builds (release) and runs the game. Extra arguments go to the game.
# What the set-up and the build say goes to standard error (nothing at all when the build is
# up to date), so standard output is the game's own: `./run.sh --demo > flow.jsonl` is JSON.
# GS_RUN_PRESET=debug (or asan) runs that build instead.
# ./run.sh --web builds the browser version and serves it on 127.0.0.1 (docs/web.md);
# GS_PORT picks the port (default: any free one).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  bash scripts/web-build.sh >&2
  exec node tools/web/serve.mjs build/web/page
fi
preset="${GS_RUN_PRESET:-release}"
case "$preset" in
  release|debug|asan) ;;
  *) echo "run.sh: GS_RUN_PRESET is release, debug or asan, not '$preset'" >&2; exit 2 ;;
esac
bash scripts/setup.sh >&2
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target gearshift > >(grep -Ev '^(ninja: no work to do\.|\[0/[0-9]+\] Re-checking globbed directories\.\.\.)$' >&2 || true)
exec "build/$preset/app/gearshift" "$@"
