#!/usr/bin/env bash
# Checks the committed scenes: every scene in scenes/ that tools/scenegen makes is byte for byte
# what it makes now (a hand edit to a generated scene would be lost at the next generation, and
# a changed level file or generator must come with its scenes). Also runs the level-file
# loader's own tests.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m unittest discover -s tools/scenegen -p 'test_*.py' 2>"$work/unittest.log" || {
  cat "$work/unittest.log" >&2
  exit 1
}
python3 tools/scenegen/make_scenes.py --out "$work/made" >/dev/null
status=0
for made in "$work"/made/*.json; do
  name=$(basename "$made")
  if [ ! -f "scenes/$name" ]; then
    echo "check-scenes: scenes/$name is not committed, but tools/scenegen makes it" >&2
    status=1
  elif ! cmp -s "scenes/$name" "$made"; then
    echo "check-scenes: scenes/$name differs from what tools/scenegen makes; the first lines of the difference:" >&2
    { diff -u "scenes/$name" "$made" --label "scenes/$name (committed)" --label "scenes/$name (made)" |
        head -n 16; } >&2 || true
    status=1
  fi
done
if [ "$status" != 0 ]; then
  echo "check-scenes: make the scenes again with 'python3 tools/scenegen/make_scenes.py' and commit scenes/" >&2
  echo "  (change a level in tools/scenegen/levels/ or its generator, never the scene file: docs/scene-format.md)" >&2
fi
[ "$status" != 0 ] || echo "check-scenes: the $(ls "$work"/made | wc -l) generated scenes are as committed"
exit "$status"
