#!/usr/bin/env bash
# Sets up, builds (release) and runs the game. Extra arguments go to the game.
# ./run.sh --web builds the browser version and serves it on 127.0.0.1 (docs/web.md);
# GS_PORT picks the port (default: any free one).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  bash scripts/web-build.sh
  exec node tools/web/serve.mjs build/web/page
fi
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target gearshift
exec build/release/app/gearshift "$@"
