#!/usr/bin/env bash
# Builds the browser version (release, wasm) into build/web: the page folder build/web/page
# (everything to publish) and the headless program build/web/app/gearshift.js (node).
# Installs the toolchain first (scripts/setup.sh web) and Bullet for wasm (scripts/web-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh web
export NODE_PATH=/usr/share/nodejs
GS_JOBS="${GS_JOBS:-$(nproc)}" bash scripts/web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "${GS_JOBS:-$(nproc)}" --target gearshift gearshift_page gearshift_page_files
