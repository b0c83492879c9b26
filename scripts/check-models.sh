#!/usr/bin/env bash
# Checks the committed models: they are what tools/models/make_models.py makes, and every one
# passes the glTF validator (npm package gltf-validator, installed into build/node on first use).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r assets/models "$work/committed"
python3 tools/models/make_models.py >/dev/null
if ! diff -r -q "$work/committed" assets/models >/dev/null; then
  echo "check-models: assets/models differs from what tools/models/make_models.py makes:" >&2
  diff -r -q "$work/committed" assets/models >&2 || true
  exit 1
fi
if [ ! -d build/node/node_modules/gltf-validator ]; then
  mkdir -p build/node
  npm install --silent --prefix build/node gltf-validator >/dev/null
fi
NODE_PATH=build/node/node_modules node tools/models/validate.js assets/models
